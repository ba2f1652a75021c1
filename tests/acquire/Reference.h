#pragma once
// What a download must produce from a memory image, computed here independently of the
// program's conversion: word i of the memory is bytes 2i (low) and 2i + 1 (high).

#include <cstdio>
#include <string>
#include <vector>

namespace tessaran::testing {

struct ExpectedFiles {
    std::string store1;
    std::string store2;
    std::string origData;
    std::string dataLine;  // the data file's third line, without its CR LF
};

// `words` is how many words the conversion takes from the front of `memory`.
inline ExpectedFiles expectedFiles(const std::string& memory, long long split, std::size_t words) {
    std::vector<std::string> fields;
    std::vector<std::string> bytes;
    for (std::size_t i = 0; i < words; ++i) {
        const int low = static_cast<unsigned char>(memory[2 * i]);
        const int high = static_cast<unsigned char>(memory[2 * i + 1]);
        const int value = high * 256 + low;
        char text[32];
        std::snprintf(text, sizeof text, "%4d,", value > 9999 ? 9999 : value);
        fields.emplace_back(text);
        std::snprintf(text, sizeof text, "%d %d,", high, low);
        bytes.emplace_back(text);
    }
    const bool cut = split > 0 && split % 2 == 0 && static_cast<std::size_t>(split / 2) <= words;
    const std::size_t at = cut ? static_cast<std::size_t>(split / 2) : words;
    auto join = [](const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
        std::string text;
        for (std::size_t i = from; i < to; ++i) {
            text += parts[i];
        }
        return text;
    };
    ExpectedFiles files;
    files.store1 = join(fields, 0, at) + "\r\n";
    files.store2 = cut ? join(fields, at, words) + "\r\n" : "";
    files.origData = join(bytes, 0, at) + "\r\n" + (cut ? join(bytes, at, words) + "\r\n" : "");
    files.dataLine = join(fields, at, words) + join(fields, 0, at);
    return files;
}

}  // namespace tessaran::testing

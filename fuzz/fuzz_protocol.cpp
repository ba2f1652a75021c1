// The logger's replies and the memory image: the identification after "G", the block check
// after "B" and the conversion of an image into the data line, for any split point and chip
// count.
//
// The input's first bytes are an identification reply; the rest is tiled into the image.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Property.h"
#include "acquire/Conversion.h"
#include "acquire/Protocol.h"
#include "datafile/DataFile.h"
#include "datafile/Records.h"
#include "platform/Files.h"

using namespace tessaran;
using namespace tessaran::acquire;
using fuzz::require;
using fuzz::shown;

namespace {

void checkIdentification(std::string_view reply, const Identification& id) {
    if (id.result == Identified::NotReady) {
        require(reply.size() < kIdentificationLength || reply.substr(0, 7) != "Tessara",
                "a whole reply from the logger is taken", shown(reply));
        return;
    }
    require(reply.size() >= kIdentificationLength && reply.substr(0, 7) == "Tessara",
            "only the logger's reply is taken", shown(reply));
    require(id.chipCount >= 0 && id.chipCount <= 9, "a chip count is a digit", shown(reply));
    require((id.result == Identified::NoChips) == (id.chipCount == 0),
            "no chips exactly when the count is 0", shown(reply));
    require(id.splitPoint >= 0 && id.splitPoint <= 65535 && id.price() >= 0 && id.price() <= 65535,
            "split point and price are two bytes each", shown(reply));
}

void checkBlockCheck(std::string_view bytes) {
    std::string reply(bytes.substr(0, kBlockReplyLength));
    for (const std::size_t length :
         {kBlockReplyLength - 1, kBlockReplyLength, kBlockReplyLength + 1}) {
        reply.resize(length, '\0');
        const BlockCheck check = checkBlock(reply);
        const bool endsRight = reply.substr(length - 2) == "\r\n";
        require(length == kBlockReplyLength
                    ? check == (endsRight ? BlockCheck::Whole : BlockCheck::BadEnd)
                    : check == BlockCheck::BadLength,
                "a block is whole only at 258 bytes ending in CR LF");
        reply.replace(length - 2, 2, "\r\n");
        require(checkBlock(reply) ==
                    (length == kBlockReplyLength ? BlockCheck::Whole : BlockCheck::BadLength),
                "a block of the right length ending in CR LF is whole");
    }
}

struct Converted {
    std::string store1, store2, origData;
};

Converted convert(std::string_view image, long long splitPoint) {
    Converted out;
    convertImage(
        image, splitPoint,
        {[&](std::string_view t) { out.store1 += t; }, [&](std::string_view t) { out.store2 += t; },
         [&](std::string_view t) { out.origData += t; }});
    return out;
}

// The words the conversion takes from an image of `length` bytes: 130 from each 260-byte
// chunk that starts at most 256 bytes before the end, never one past the end.
std::size_t expectedWords(std::size_t length) {
    std::size_t words = 0;
    for (std::size_t i = 1; i + 256 <= length; i += 260) {
        words += std::min<std::size_t>(130, (length - i + 1) / 2);
    }
    return words;
}

// A working file's lines hold whole fields, four characters right-justified and a comma, each
// the word of the same place in the raw data; returns the fields' values in order.
std::vector<long long> fieldsOf(const std::string& text, const char* file) {
    require(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n",
            "a working file ends its line", file);
    std::vector<long long> values;
    for (const std::string& line : files::splitLines(text)) {
        require(line.size() % 5 == 0, "a working file holds whole 5-character fields",
                std::string(file) + " " + shown(line.substr(0, 40)));
        for (std::size_t at = 0; at < line.size(); at += 5) {
            const std::string field = line.substr(at, 5);
            const std::size_t digits = field.find_first_not_of(' ');
            const bool whole = field[4] == ',' && digits < 4 &&
                               field.find_first_not_of("0123456789", digits) == 4 &&
                               (digits == 3 || field[digits] != '0');
            if (!whole) {
                fuzz::broken("a field is 4 right-justified digits and a comma", shown(field));
            }
            values.push_back(std::stoll(field.substr(0, 4)));
        }
    }
    return values;
}

void checkConversion(std::string_view image, long long splitPoint) {
    const Converted out = convert(image, splitPoint);
    std::vector<long long> fields = fieldsOf(out.store1, "store1");
    if (!out.store2.empty()) {
        const std::vector<long long> more = fieldsOf(out.store2, "store2");
        fields.insert(fields.end(), more.begin(), more.end());
    }
    const std::size_t words = expectedWords(image.size());
    require(fields.size() == words, "every word of each chunk is converted once",
            std::to_string(fields.size()) + " fields, " + std::to_string(words) + " words");
    const std::vector<std::string> orig = files::splitLines(out.origData);
    std::size_t word = 0;
    for (const std::string& line : orig) {
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t blank = line.find(' ', at), comma = line.find(',', at);
            require(blank < comma && comma != std::string::npos, "raw data is 'high low,'");
            const long long high = std::stoll(line.substr(at, blank - at));
            const long long low = std::stoll(line.substr(blank + 1, comma - blank - 1));
            require(word < words && high >= 0 && high < 256 && low >= 0 && low < 256,
                    "raw data holds one pair of bytes a word");
            require(static_cast<unsigned char>(image[2 * word]) == low &&
                        static_cast<unsigned char>(image[2 * word + 1]) == high,
                    "words are taken in order, low byte first");
            require(fields[word] == std::min(256 * high + low, 9999LL),
                    "a field is its word, 9999 at most");
            ++word;
            at = comma + 1;
        }
    }
    require(word == words, "raw data for every word");
    const bool splits =
        splitPoint > 0 && splitPoint % 2 == 0 && static_cast<std::size_t>(splitPoint) <= 2 * words;
    require(splits == !out.store2.empty(), "store2 is written exactly when the split is met");
}

// A complete transfer of the identified chips: 4095 records a chip, whatever the split.
void checkTransfer(std::string_view pattern, const Identification& id) {
    const std::size_t dataBytes = std::size_t{256} * kBlocksPerChip * id.chipCount;
    std::string image;
    image.reserve(dataBytes + 2);
    while (image.size() < dataBytes) {
        image += pattern.empty() ? std::string_view("\x01\x02") : pattern;
    }
    image.resize(dataBytes);
    image += "\r\n";
    const Converted out = convert(image, id.splitPoint);
    // The data line is store2's text, then store1's, without their line ends.
    std::string dataLine;
    for (const std::string* text : {&out.store2, &out.store1}) {
        for (const std::string& line : files::splitLines(*text)) {
            dataLine += line;
        }
    }
    const std::size_t records = std::size_t{4095} * static_cast<std::size_t>(id.chipCount);
    require(dataLine.size() == records * datafile::kRecordLength,
            "a complete transfer gives 4095 records a chip",
            std::to_string(id.chipCount) + " chips, " + std::to_string(dataLine.size()) +
                " characters");
    const std::vector<std::string> lines =
        files::splitLines(datafile::fileText(id.chipCount, id.price(), dataLine));
    require(lines.size() == 3 && lines[2] == dataLine, "the data file has three lines");
    require(datafile::Records(lines[2]).size() == records, "the data file reads back its records");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string reply = input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, 20));
    const long long splitPoint = input.ConsumeIntegral<std::int32_t>();
    const std::string image = input.ConsumeRemainingBytesAsString();

    const Identification id = parseIdentification(reply);
    checkIdentification(reply, id);
    checkBlockCheck(image);
    checkConversion(image, splitPoint);
    // A complete transfer of nine chips takes a tenth of a second here, and its record count
    // depends on the chip count and the split point only: each pair is converted once a run.
    static std::set<std::pair<int, int>> transfersChecked;
    if (id.result == Identified::Ready &&
        transfersChecked.emplace(id.chipCount, id.splitPoint).second) {
        checkTransfer(image.substr(0, 512), id);
    }
    return 0;
}

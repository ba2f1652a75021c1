#include "cli/DataInput.h"

#include <algorithm>

#include "cli/Run.h"
#include "datafile/DataFile.h"
#include "platform/Files.h"
#include "platform/LocalPath.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"

namespace tessaran::cli {

namespace {

bool isBinaryByte(unsigned char byte) {
    return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7f;
}

}  // namespace

std::string fileMessage(const QString& path, const std::string& description) {
    // A description that begins with the path ("PATH is a symbolic link; ...") names it once.
    const std::string native = path.toStdString();
    if (!native.empty() && description.starts_with(native + " ")) {
        return shownText(path) + ": " + description.substr(native.size() + 1);
    }
    return shownText(path) + ": " + description;
}

std::vector<std::string> readTextLines(const QString& path) {
    std::string bytes;
    try {
        bytes = files::readAll(LocalPath{path});
    } catch (const RunTimeError& error) {
        throw Failure(status::FileFailed, fileMessage(path, error.description()));
    }
    if (std::any_of(bytes.begin(), bytes.end(),
                    [](char c) { return isBinaryByte(static_cast<unsigned char>(c)); })) {
        throw Failure(status::FileFailed, fileMessage(path, "not a data file (binary data)"));
    }
    return files::splitLines(bytes);
}

LoadedFile loadDataFile(const QString& path) {
    const std::vector<std::string> lines = readTextLines(path);
    if (lines.size() < 2) {
        throw Failure(status::FileFailed,
                      fileMessage(path, errorDescription(err::PastEndOfFile) +
                                            " (a data file has a rate line, a price line and "
                                            "a data line)"));
    }
    LoadedFile loaded;
    try {
        loaded.price = datafile::priceValue(lines[1]);
    } catch (const RunTimeError& error) {
        throw Failure(status::FileFailed,
                      fileMessage(path, error.description() + " (the price line)"));
    }
    const auto dataLine = std::find_if(lines.begin() + 2, lines.end(), [](const std::string& line) {
        return line.size() >= datafile::kShortestDataLine;
    });
    if (dataLine == lines.end()) {
        throw Failure(status::FileFailed, fileMessage(path, "holds no records"));
    }
    loaded.dataLine = *dataLine;
    return loaded;
}

}  // namespace tessaran::cli

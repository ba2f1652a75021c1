/*
 * Reads a data file line by line for the subcommands and turns each RunTimeError met on the way
 * into a Failure that names the file. loadDataFile and runExport both go through forEachTextLine,
 * which rejects binary content before a line reaches their callbacks. The callback receives the
 * line as an rvalue and may move it out, so a kept line is not copied.
 */
#include "cli/DataInput.h"

#include <algorithm>
#include <optional>

#include "cli/Run.h"
#include "datafile/DataFile.h"
#include "platform/Files.h"
#include "platform/LocalPath.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"

namespace tessaran::cli {

namespace {

// The byte must be unsigned: where char is signed, 0xA3 would be negative, fall below 0x20 and
// count as binary. As it is, bytes from 0x80 up pass, so UTF-8 text is accepted.
bool isBinaryByte(unsigned char byte) {
    return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7f;
}

}  // namespace

std::string fileMessage(const QString& path, const std::string& description) {
    // A description that begins with the path ("PATH is a symbolic link; ...") names it once.
    const std::string native = path.toStdString();
    // The space after the path keeps "/tmp/a" from matching a description that begins with
    // "/tmp/a.txt".
    if (!native.empty() && description.starts_with(native + " ")) {
        return shownText(path) + ": " + description.substr(native.size() + 1);
    }
    return shownText(path) + ": " + description;
}

void forEachTextLine(const QString& path, const std::function<void(std::string&& line)>& each) {
    try {
        files::LineReader reader(LocalPath{path});
        while (!reader.atEnd()) {
            std::string line = reader.readLine();
            if (std::any_of(line.begin(), line.end(),
                            [](char c) { return isBinaryByte(static_cast<unsigned char>(c)); })) {
                throw Failure(status::FileFailed,
                              fileMessage(path, "not a data file (binary data)"));
            }
            each(std::move(line));
        }
    } catch (const RunTimeError& error) {
        throw Failure(status::FileFailed, fileMessage(path, error.description()));
    }
}

LoadedFile loadDataFile(const QString& path, datafile::LineForm form) {
    // Line by line, keeping only the lines the loader takes: a data line of hundreds of
    // megabytes is held once, never beside a copy of the whole file.
    std::size_t count = 0;
    std::optional<std::string> priceLine;
    std::optional<std::string> dataLine;
    forEachTextLine(path, [&](std::string&& line) {
        if (count == 1) {
            // Moving is enough, since the reader's loop does not use the line again.
            priceLine = std::move(line);
        } else if (count >= 2 && !dataLine && line.size() >= datafile::kShortestDataLine) {
            dataLine = std::move(line);
        }
        ++count;
    });
    // Past this check priceLine has a value, which its dereference below relies on.
    if (count < 2) {
        throw Failure(status::FileFailed,
                      fileMessage(path, errorDescription(err::PastEndOfFile) +
                                            " (a data file has a rate line, a price line and "
                                            "a data line)"));
    }
    LoadedFile loaded;
    try {
        loaded.price = datafile::priceValue(*priceLine);
    } catch (const RunTimeError& error) {
        throw Failure(status::FileFailed,
                      fileMessage(path, error.description() + " (the price line)"));
    }
    // Comes after the price is read, so a file with a bad price line and no records is reported
    // for its price line.
    if (!dataLine) {
        throw Failure(status::FileFailed, fileMessage(path, "holds no records"));
    }
    if (!datafile::isDataLine(*dataLine, form)) {
        throw Failure(status::FileFailed, fileMessage(path, "not a data file"));
    }
    loaded.dataLine = std::move(*dataLine);
    return loaded;
}

}  // namespace tessaran::cli

/*
 * Copies a data line record by record into comma-separated text with the two current fields
 * rewritten as amperes. writeExport cuts the line into pieces and passes each to exportLine, which
 * has ampsText convert the currents. exportText gathers the same output into one string.
 */
#include "export/SpreadsheetExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "datafile/DataFile.h"
#include "platform/Files.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"

namespace tessaran {

namespace {

// Lengths of a piece up to the end of each field: flag, volts, amps C1, amps C2.
constexpr std::size_t kFlagEnd = 4;
// Each field is four characters and a comma parts it from the next, so volts end at 4 + 1 + 4 = 9
// and channel 1 at 14.
constexpr std::size_t kVoltsEnd = 9;
constexpr std::size_t kAmpsC1End = 14;
constexpr std::size_t kPieceLength = datafile::kRecordLength - 1;  // 19: no final comma

}  // namespace

std::string exportPath(std::string_view dataPath) {
    std::size_t nameStart = dataPath.find_last_of("\\/");
    if (nameStart != std::string_view::npos) {
        ++nameStart;
    } else if (dataPath.size() >= 2 && dataPath[1] == ':') {
        nameStart = 2;  // "C:NAME" names a file in the drive's root
    } else {
        nameStart = 0;
    }
    // For "C:TESSARAN1.TXT" the name starts at 2, so the split is min(15, 10) = 10 and the path
    // becomes "C:TESSARANXCL1.TXT".
    const std::size_t split = std::min(dataPath.size(), nameStart + kExportNameSplit);
    std::string path(dataPath.substr(0, split));
    path += "XCL";
    path += dataPath.substr(split);
    return path;
}

std::string ampsText(std::string_view field) {
    double value = numericValue(field);
    // Four characters hold -999 to 9999; anything else comes from a damaged field, and a
    // stored 9999 already stands for 9999 or more.
    value = std::isnan(value) ? 0.0 : std::clamp(value, -999.0, 9999.0);
    // The limits just fill the five characters: 9999 gives "99.99" and -999 gives "-9.99".
    char text[16];
    std::snprintf(text, sizeof text, "%5s", datafile::amperesText(value).c_str());
    return text;
}

std::string exportLine(std::string_view piece) {
    const std::size_t size = piece.size();
    if (size < kFlagEnd) {
        return {};
    }
    if (size < kVoltsEnd) {
        return std::string(piece.substr(0, kFlagEnd));
    }
    if (size < kAmpsC1End) {
        return std::string(piece.substr(0, kVoltsEnd));
    }
    const std::size_t c1 = datafile::kAmpsC1Offset - 1;
    std::string line(piece.substr(0, c1));
    line += ampsText(piece.substr(c1, 4));
    // A piece of 14 to 18 characters ends after channel 1; the comma before channel 2 is copied
    // only with a whole channel 2 field.
    if (size >= kPieceLength) {
        const std::size_t c2 = datafile::kAmpsC2Offset - 1;
        line += piece.substr(kAmpsC1End, c2 - kAmpsC1End);
        line += ampsText(piece.substr(c2, 4));
    }
    return line;
}

std::string exportText(std::string_view dataLine) {
    std::string text;
    // A full record needs 23 characters: its 19, one more for each widened current, and CR LF. The
    // + 1 covers a cut-off last record.
    text.reserve(std::string_view(kExportHeader).size() + 2 +
                 (dataLine.size() / datafile::kRecordLength + 1) * 23);
    writeExport(dataLine, [&text](std::string_view piece) { text += piece; });
    return text;
}

void writeExport(std::string_view dataLine, const std::function<void(std::string_view)>& sink) {
    constexpr std::size_t kSinkPiece = 64 * 1024;
    std::string piece = kExportHeader;
    piece += "\r\n";
    for (std::size_t start = 0; start < dataLine.size(); start += datafile::kRecordLength) {
        const std::string line = exportLine(dataLine.substr(start, kPieceLength));
        if (!line.empty()) {
            piece += line;
            piece += "\r\n";
        }
        if (piece.size() >= kSinkPiece) {
            sink(piece);
            piece.clear();
        }
    }
    // Sent unconditionally, so an empty data line still gives the header; the piece is empty if
    // the loop has just flushed it.
    sink(piece);
}

}  // namespace tessaran

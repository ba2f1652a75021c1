/*
 * Turns the fixed-length records of a data line into CSV rows and derives the CSV's path from the
 * data file's. writeCsv walks the records once, counting sessions from the start flags, while
 * appendRow adds each row to a buffer that is handed to the sink when full. writeCsvFile runs the
 * same loop with a file as the sink.
 */
#include "export/CsvExport.h"

#include <cmath>
#include <cstdio>

#include "datafile/DataFile.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaran {

namespace {

constexpr std::size_t kPieceSize = 64 * 1024;

bool endsWithCsv(std::string_view name) {
    constexpr std::string_view kCsv = ".CSV";
    return name.size() >= kCsv.size() && upperCase(name.substr(name.size() - kCsv.size())) == kCsv;
}

void appendRow(std::string& out, std::string_view dataLine, const datafile::ClockTime& clock,
               std::size_t record, long long session) {
    using namespace datafile;
    if (const auto time = clock.localAt(record)) {
        out += isoLocalText(*time);
    }
    // The comma follows even an empty time, so each row keeps its six fields.
    out += ',';
    appendWholeText(out, static_cast<long long>(record));
    out += ',';
    appendWholeText(out, session);
    out += ',';
    const std::size_t base = record * kRecordLength;
    appendNumberText(out, valueAt(dataLine, base + kVoltsOffset));
    out += ',';
    appendAmperesText(out, valueAt(dataLine, base + kAmpsC1Offset));
    out += ',';
    appendAmperesText(out, valueAt(dataLine, base + kAmpsC2Offset));
    out += "\r\n";
}

}  // namespace

std::string csvPath(std::string_view dataPath) {
    const std::size_t slash = dataPath.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    // Only the name goes through csvName, so a dot in a folder is not taken for an extension:
    // "C:\DATA.1\LOG" gives "C:\DATA.1\LOG.csv".
    return std::string(dataPath.substr(0, nameStart)) + csvName(dataPath.substr(nameStart));
}

std::string csvName(std::string_view name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0 || endsWithCsv(name)) {
        return std::string(name) + ".csv";
    }
    return std::string(name.substr(0, dot)) + ".csv";
}

void writeCsv(std::string_view dataLine, const datafile::ClockTime& clock, const CsvSink& sink) {
    std::string piece;
    // Fullness is tested after a row is added, so the spare 128 bytes are for the row that carries
    // the piece past kPieceSize.
    piece.reserve(kPieceSize + 128);
    piece += kCsvHeader;
    piece += "\r\n";
    long long session = 0;
    const std::size_t records = datafile::recordCount(dataLine);
    for (std::size_t r = 0; r < records; ++r) {
        const double flag =
            datafile::valueAt(dataLine, r * datafile::kRecordLength + datafile::kFlagOffset);
        if (datafile::startsSession(r, flag)) {
            ++session;
        }
        appendRow(piece, dataLine, clock, r, session);
        if (piece.size() >= kPieceSize) {
            sink(piece);
            piece.clear();
        }
    }
    if (!piece.empty()) {
        sink(piece);
    }
}

void writeCsvFile(std::string_view path, std::string_view dataLine,
                  const datafile::ClockTime& clock) {
    files::AtomicWriter file(path);
    writeCsv(dataLine, clock, [&file](std::string_view piece) { file.write(piece); });
    // Reached only once the pieces are written: an exception from writeCsv leaves the function
    // before the commit.
    file.commit();
}

}  // namespace tessaran

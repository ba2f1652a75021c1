#pragma once
// A CSV of a data file's records for spreadsheets and scripts (RFC 4180: UTF-8, comma, point
// as the decimal sign, a header row, every row ended by CR LF), one row per record:
//
//   time      ISO 8601 local time with its offset ("2004-06-07T08:12:00+01:00"), empty where
//             the record has no clock time (see datafile/ClockTime.h)
//   minute    minutes since the first record (the record's index from 0)
//   session   the recording session, 1, 2, ... counting from the first record
//   volts     the volts field's value
//   amps_c1   channel 1 in amperes, two decimals ("4.35")
//   amps_c2   channel 2 in amperes, two decimals
//
// No field needs quotes: none holds a comma, a quote or a line break.

#include <functional>
#include <string>
#include <string_view>

#include "datafile/ClockTime.h"

namespace tessaran {

inline constexpr std::string_view kCsvHeader = "time,minute,session,volts,amps_c1,amps_c2";

// Where the CSV of a data file goes by default: beside it, the file name's extension (from its
// last '.', if that is not the name's first character) replaced by ".csv"; a name without one
// gets ".csv" added. A data file already named *.csv (any case) gets ".csv" added, so the CSV
// never takes the data file's place: "Tessaran 07Jun04 09-05-03.txt" gives
// "Tessaran 07Jun04 09-05-03.csv", "C:\DATA\LOG" gives "C:\DATA\LOG.csv".
std::string csvPath(std::string_view dataPath);
// The same rule on a file name alone (no folder), for paths whose folders are cut otherwise.
std::string csvName(std::string_view name);

// Receives the CSV piece by piece, in order. It may throw (a failed write) to stop the writing.
using CsvSink = std::function<void(std::string_view bytes)>;

// Writes the CSV of the records of `dataLine`, with the clock time of their file, to `sink`:
// the header row, then one row per record (datafile::recordCount of the line). The rows go out
// in pieces of about 64 KiB as they fill, so the CSV is never held whole, whatever the size of
// the data line; a line without records gives the header row alone.
void writeCsv(std::string_view dataLine, const datafile::ClockTime& clock, const CsvSink& sink);

// Writes the CSV to the file at `path` in the same pieces and then puts it in place atomically
// (files::AtomicWriter): a failure leaves an earlier file of that name whole. Throws RunTimeError.
void writeCsvFile(std::string_view path, std::string_view dataLine,
                  const datafile::ClockTime& clock);

}  // namespace tessaran

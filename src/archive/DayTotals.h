#pragma once
// A logger's day totals, kept beside its chunks so that what shows a day's or a month's figures
// reads a few rows a day instead of every record.
//
// The history is cut into pieces, in history order: each piece a run of records that lie on one
// local calendar day, one minute apart (dated), or in one block of 1440 of a run of undated
// records (counted from the run's first record, as a summary's undated rows are); of one price;
// and with no session starting after its first record. A piece keeps what the figures of any
// stretch need from its records: how many, the power summed, its highest currents and its
// lowest and highest volts. A day is the pieces of its date; a stretch's energy and cost are
// those of its pieces in order, by the one energy rule (energy/Energy.h).
//
// Every import, removal, move, re-dating and re-derivation of a history brings its totals up
// to date (refreshDayTotals); a logger's name is not in them.

#include <QDate>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class QSqlDatabase;

namespace tessaran::archive {

struct ChunkRow;
struct DayIndex;

struct DayPiece {
    // A field's value in the piece and the record (counted from the piece's first) where it is
    // first read.
    struct Reading {
        int value = 0;
        std::size_t at = 0;
        bool operator==(const Reading&) const = default;
    };

    std::size_t first = 0;  // its first record's place in the logger's history, from 0
    std::size_t count = 0;
    std::optional<QDate> date;   // the local calendar day of its records; none: undated
    std::size_t blockFirst = 0;  // undated: the first record of its block of 1440
    std::int64_t firstMs = 0;    // dated: its first record's clock time (UTC ms)
    long long price = 0;
    bool startsSession = false;  // its first record has the start flag
    // Each channel's amps x volts summed over its records: hundredths of a watt-minute.
    std::array<long long, 2> hundredths{};
    std::array<Reading, 2> peakAmps{};  // channel 1, channel 2
    Reading lowVolts;
    Reading highVolts;

    std::size_t end() const { return first + count; }
    bool operator==(const DayPiece&) const = default;
};

// The days of the pieces as Archive::days gives them.
std::vector<DayIndex> dayIndexOf(const std::vector<DayPiece>& pieces);

// Inside the archive.

// The statements of the schema step that adds the table.
const char* dayTotalsTable();
// Makes every logger's totals from its chunks (the schema step's work on the data).
void fillDayTotals(QSqlDatabase& database);

// Brings the logger's totals up to date from record `from` of its history on: the records
// before it are as they were when its totals were last brought up to date. Reads the chunks it
// needs (stored by then) from the last dated piece before `from` on.
void refreshDayTotals(QSqlDatabase& database, std::int64_t logger, std::size_t from);

// The first record whose chunk differs between the rows stored and those written in their
// place (by seq); none when they are the same.
std::optional<std::size_t> firstChangedRecord(const std::map<std::int64_t, ChunkRow>& stored,
                                              const std::map<std::int64_t, ChunkRow>& wanted);

// The logger's pieces, every value checked: ArchiveError (Database, "the archive holds damaged
// day totals") where one is out of its range or they disagree with the chunks. None where the
// local time zone cuts their days otherwise than the one they were made in: then only the
// records give the days.
std::optional<std::vector<DayPiece>> readDayTotals(QSqlDatabase& database, std::int64_t logger);

}  // namespace tessaran::archive

#pragma once
// The figures of a whole data file and of each of its days: what the command line's summary
// prints and the day-by-day report draws. No widgets; money and energy are whole numbers.
//
// Units: energy in whole watt-hours and cost in hundredths of the minor currency unit (the
// unit of the price per kWh), by the rules of Energy.h; volts as the field holds them; currents
// in hundredths of an ampere, as the field holds them. Record indices count from 0 and are the
// minutes since the first record.

#include <QDate>
#include <QDateTime>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/ClockTime.h"
#include "datafile/Records.h"
#include "energy/OwnPrices.h"

namespace tessaran::display {

// One record's field value, and when it was read: the highest current, the lowest volts...
// Ties go to the earliest record.
struct Reading {
    double value = 0.0;
    std::size_t record = 0;
    std::optional<QDateTime> time;  // the record's clock time, where known
};

struct ChannelFigures {
    long long wattHours = 0;
    long long cost = 0;  // energy::ChannelCost of wattHours at the price
    Reading peakAmps;    // the highest current
};

// Records first to first + count - 1.
struct RecordSpan {
    std::size_t first = 0;
    std::size_t count = 0;
    friend bool operator==(const RecordSpan&, const RecordSpan&) = default;
};

// The figures of a run of records (at least one).
struct RunFigures {
    std::size_t first = 0;  // the run's first record
    std::size_t count = 0;  // its records, each one minute
    // The spans of records it holds, oldest first: one, or for a calendar day that a restart
    // split (undated records between its parts) one a part. Its energy is cut once over all.
    std::vector<RecordSpan> parts;
    std::array<ChannelFigures, 2> channels;  // channel 1, channel 2
    Reading lowVolts;
    Reading highVolts;

    double hours() const { return static_cast<double>(count) / 60.0; }
};

// One row of the day table.
//
// Records with clock time (the last recording session of a file with a download name, the
// dated runs of a stretch) fall into calendar days of the local time zone. Records without
// (every record of a file named otherwise, the earlier sessions of a download-named file, the
// undated records of a stretch) fall into blocks of 1440 from the first record of their run,
// the last block ending where the run ends: such rows have no date and keep their place (in a
// file they come first), so no row mixes records with and without clock time. A calendar day
// that dated runs meet more than once (a restart, undated records between) is one row, in the
// place of its first records.
struct DayFigures : RunFigures {
    int number = 0;             // 1, 2, ... in table order: "Day 1" where there is no date
    std::optional<QDate> date;  // the calendar day, where the records have clock time
    // Fewer records than the day holds: a calendar day's length is the local day's (23 or 25
    // hours when the clocks change), a block's 1440 records.
    bool partial = false;
};

// A day row's name: its calendar day as "2004-06-07", or "Day 1" where there is no date.
std::string dayName(const DayFigures& day);

// A recording session: two numbers, as a file may hold millions (a session a minute); the
// clock time of its first record is Summary::startOf's.
struct SessionFigures {
    std::size_t first = 0;
    std::size_t count = 0;
};

struct Summary {
    std::size_t records = 0;  // the duration in minutes
    long long price = 0;      // per kWh, hundredths of the minor unit: a stretch's, its newest
    // The lowest and highest price its records were costed at: a file's one price twice; the
    // records of a stretch of the archive, each at its own download's, may hold several.
    std::array<long long, 2> priceRange{};
    std::optional<QDateTime> downloadMoment;  // from the file's name
    bool downloadTimeSkipped = false;         // a download name whose time the zone skips
    std::vector<SessionFigures> sessions;
    // The whole record. Its energy and cost are the main window's whole-record figures, the
    // same functions on the same records, so they agree on every file (they are not the sum
    // of the days: each day's watt-hours are cut to whole ones on their own). With no records
    // it holds zeros.
    RunFigures whole;
    std::vector<DayFigures> days;  // oldest first; none without records
    datafile::ClockTime clock;     // the clock times the figures were read with

    // The clock time of a session's first record, where known.
    std::optional<QDateTime> startOf(const SessionFigures& session) const {
        return clock.at(session.first);
    }
};

// The summary of the records of a file at `price`, with the clock time of its file
// (ClockTime::of the file's path and these records; a clock of another record count is taken
// as no clock time).
Summary summarize(const datafile::Records& records, long long price,
                  const datafile::ClockTime& clock);

// Costs the whole record and each day of `summary` (summarize's of these records) at each
// record's own price, as energy::OwnPriceCost costs them (a day's parts together), and sets
// its price range: the records of a stretch of the archive.
void costAtOwnPrices(Summary& summary, const datafile::Records& records,
                     const energy::PriceRuns& prices);

// The price line of records priced over `range`: "£0.15:00 per kWh", or where they hold
// several prices "£0.09:00 to £0.13:50 per kWh, each record at the price of its download".
std::string pricePerKwhText(const std::array<long long, 2>& range, std::string_view symbol);

}  // namespace tessaran::display

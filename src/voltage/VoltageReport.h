#pragma once
// The minute readings of the supply voltage against its limits, over the records of a data
// file or of an archive stretch and their clock time. No widgets.
//
// Every record is one reading. A reading of 0 is no supply (the logger saw no mains): it is
// neither below nor above the limits but an event of its own kind, and it takes no part in the
// lowest reading, the days' figures, the histogram or the 10-minute means. A reading of 9999,
// the field's ceiling ("9999 or more"), is always above. A reading exactly at a limit is within.
//
// Events are runs of consecutive readings outside the limits of one kind. Readings are
// consecutive when they are a minute apart: two dated records one minute apart in UTC (so an
// event runs on across midnight and across a clock change), or two undated records of one
// recording session. A restart of the logger, a gap in the clock time or the change from
// undated to dated records ends an event.
//
// A 10-minute mean is the mean of ten consecutive readings, all with supply. Dated records are
// grouped on the local clock's 10-minute marks (00:00, 00:10, ...; in the hour that repeats when
// the clocks go back, each pass of it apart); undated records in tens counted from the first
// record of each undated stretch. A group short of ten readings (at the record's ends, at a
// restart or a gap, or holding a reading of 0) gives no mean.
//
// Weeks are ISO weeks of the local date of each reading (a mean: of its first reading);
// undated records go in weeks of their own, 7 x 1440 records from the first record of each
// undated stretch, numbered "Week 1", "Week 2", ... A week meets the limits when at least 95 %
// of its means lie within them (for EN 50160 also all of them within 195.5-253.0 V); a week
// without a single mean has no verdict.

#include <QDate>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "datafile/ClockTime.h"
#include "datafile/Records.h"
#include "voltage/Limits.h"

namespace tessaran::voltage {

enum class Kind { Within, Below, Above, NoSupply };

// How a reading stands against the limits.
Kind kindOf(double volts, const Limits& limits);

// Where a reading lies: minutes from the first record, and its clock time where it has one.
struct Place {
    std::size_t record = 0;
    std::optional<datafile::LocalMoment> time;
};

struct Extreme {
    double volts = 0;
    Place at;
};

struct Event {
    Kind kind = Kind::Below;
    Place from;
    Place to;  // its last reading
    std::size_t minutes = 0;
    double extreme = 0;  // the lowest reading of a "below", the highest of an "above", 0
};

struct Week {
    std::string label;            // "2026-W47", or "Week 1" for undated records
    std::optional<QDate> monday;  // its first day, for dated weeks
    std::size_t readings = 0;
    std::size_t means = 0;
    std::size_t meansWithin = 0;       // within the limits
    std::size_t meansInWideRange = 0;  // within 195.5-253.0 V
    bool partial = false;              // the record begins after its start or ends before its end
    // Whether it meets the limits; none without a single mean.
    std::optional<bool> meets;
};

struct Day {
    std::string label;  // "2026-11-18", or "Day 3" for undated records (as the day report's)
    std::optional<QDate> date;
    std::size_t readings = 0;  // with supply
    std::size_t noSupply = 0;
    double lowest = 0;  // of the readings with supply; all 0 when there is none
    double mean = 0;
    double highest = 0;
    bool partial = false;
};

struct HistogramBar {
    long long volts = 0;  // the whole volt the readings are rounded down to
    std::size_t readings = 0;
};

struct VoltageReport {
    Limits limits;
    std::size_t readings = 0;  // every record
    std::size_t below = 0;
    std::size_t above = 0;
    std::size_t noSupply = 0;
    std::optional<Extreme> lowest;  // of the readings with supply
    std::optional<Extreme> highest;
    bool dated = false;  // some record has clock time
    std::vector<Event> events;
    std::vector<Week> weeks;
    std::vector<Day> days;
    std::vector<HistogramBar> histogram;  // by volts, only volts that have readings

    std::size_t within() const { return readings - below - above - noSupply; }
    // The readings with supply: what within, below and above are counted among.
    std::size_t withSupply() const { return readings - noSupply; }
};

VoltageReport analyse(const datafile::Records& records, const datafile::ClockTime& clock,
                      const Limits& limits);

// A share in percent with two decimals, cut, never rounded up: "94.99" is short of 95 %.
// "-" when `whole` is 0.
std::string percentText(std::size_t part, std::size_t whole);

// "below", "above", "no supply".
const char* kindName(Kind kind);

}  // namespace tessaran::voltage

/*
 * Turns minute readings and their clock time into the figures of the voltage report in one pass
 * over the records. The records are first cut into dated and undated segments; each reading then
 * updates the totals, its week, its day, the open event and the open ten-minute group. Day, event
 * and group are held open as state and written to the report when a later reading no longer
 * belongs to them, so the last ones must be closed after the walk. Verdicts and the histogram are
 * worked out at the end, from the complete counts.
 */
#include "voltage/VoltageReport.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tessaran::voltage {

namespace {

constexpr qint64 kMSecsPerMinute = 60'000;
constexpr qint64 kMinutesPerDay = 1440;
constexpr std::size_t kMeanReadings = 10;
constexpr std::size_t kDayRecords = 1440;
constexpr std::size_t kWeekRecords = 7 * kDayRecords;
constexpr qint64 kJulianDayOfEpoch = 2440588;  // 1970-01-01
constexpr double kCeiling = 9999;              // the field's most: "9999 or more"
constexpr std::size_t kHistogramVolts = 10000;
constexpr double kFarVolts = 1e15;  // beyond it a reading is counted at it

// Rounds toward minus infinity where C++ division cuts toward zero. Minute -1 thus falls on day
// -1, not on day 0 along with the first day of 1970: floorDiv(-1, 1440) is -1, while -1 / 1440 is
// 0.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// What the walk knows of one record's time.
struct Stamp {
    bool dated = false;
    qint64 utcMinute = 0;
    int offsetSeconds = 0;
    qint64 localMinute() const { return utcMinute + offsetSeconds / 60; }
};

// A stretch of records that are all dated (one dated run) or all undated.
struct Segment {
    std::size_t first = 0;
    std::size_t end = 0;
    const datafile::DatedRun* run = nullptr;  // none: undated
};

// Fills the spaces between the dated runs with undated segments, so that together they cover every
// record in order. With 100 records and one run of 50 from record 20, the result is 0-20 undated,
// 20-70 dated and 70-100 undated. This relies on the runs being sorted by first record and not
// overlapping.
std::vector<Segment> segmentsOf(const datafile::ClockTime& clock, std::size_t count) {
    std::vector<Segment> segments;
    std::size_t undatedFrom = 0;
    for (const datafile::DatedRun& run : clock.datedRuns()) {
        if (undatedFrom < run.first) {
            segments.push_back({undatedFrom, run.first, nullptr});
        }
        segments.push_back({run.first, run.first + run.count, &run});
        undatedFrom = run.first + run.count;
    }
    if (undatedFrom < count) {
        segments.push_back({undatedFrom, count, nullptr});
    }
    return segments;
}

class Analyser {
  public:
    // Holds references to the records and the clock, so both must live until run() has returned.
    // The zone offsets are prepared for the span from the earliest to the latest dated record;
    // every run is looked at because a clock that was set back makes a later run start earlier.
    // Without dated runs offsets_ stays empty, which is fine as walk() asks it about dated
    // segments alone.
    Analyser(const datafile::Records& records, const datafile::ClockTime& clock,
             const Limits& limits)
        : records_(records), clock_(clock), histogram_(kHistogramVolts, 0) {
        report_.limits = limits;
        report_.readings = records.size();
        report_.dated = clock.known();
        if (clock.known()) {
            qint64 from = clock.datedRuns().front().firstMSecs;
            qint64 to = from;
            for (const datafile::DatedRun& run : clock.datedRuns()) {
                from = std::min(from, run.firstMSecs);
                to = std::max(
                    to, run.firstMSecs + static_cast<qint64>(run.count - 1) * kMSecsPerMinute);
            }
            offsets_.emplace(from, to);
        }
    }

    // Meant for one call per object, since the report is moved out at the end. closeGroup() has to
    // come before finishWeeks(): the last group may still add a mean to its week, and the verdict
    // is taken from those counts.
    VoltageReport run() {
        for (const Segment& segment : segmentsOf(clock_, records_.size())) {
            walk(segment);
        }
        closeEvent();
        closeGroup();
        closeDay();
        finishWeeks();
        finishHistogram();
        return std::move(report_);
    }

  private:
    struct Group {
        bool open = false;
        qint64 key = 0;
        std::size_t first = 0;
        std::size_t count = 0;
        double sum = 0;
        bool broken = false;  // a gap, a restart or a reading without supply inside
        bool atCeiling = false;
        std::size_t week = 0;
    };

    // Feeds one segment through the counters, record by record. weekOf() must run before
    // groupReading(), which stores the week's index, and previous_ is replaced last because
    // continuesFrom() compares the new record with the one before it. previous_ also carries over
    // from one segment to the next, so two dated runs that meet exactly a minute apart still count
    // as continuous.
    void walk(const Segment& segment) {
        for (std::size_t r = segment.first; r < segment.end; ++r) {
            Stamp stamp;
            if (segment.run != nullptr) {
                const qint64 utc = segment.run->firstMSecs +
                                   static_cast<qint64>(r - segment.first) * kMSecsPerMinute;
                stamp = {true, floorDiv(utc, kMSecsPerMinute), offsets_->at(utc)};
            }
            const bool continuous = r > 0 && continuesFrom(stamp, r);
            const double volts = records_.volts(r);
            const Kind kind = kindOf(volts, report_.limits);
            count(r, volts, kind, stamp);
            const std::size_t week = weekOf(segment, r, stamp);
            dayReading(segment, r, volts, kind, stamp);
            eventReading(r, volts, kind, stamp, continuous);
            groupReading(segment, r, volts, kind, stamp, continuous, week);
            ++report_.weeks[week].readings;
            previous_ = stamp;
        }
    }

    // Whether record r is the minute after the record before it.
    bool continuesFrom(const Stamp& stamp, std::size_t r) const {
        if (stamp.dated != previous_.dated) {
            return false;
        }
        // Compared in UTC, so the local clock's jump from 01:59 to 03:00 in spring is still one
        // minute. A clock that was set back fails the test just as a gap does.
        if (stamp.dated) {
            return stamp.utcMinute == previous_.utcMinute + 1;
        }
        return !datafile::startsSession(r, records_.startFlag(r));
    }

    Place placeOf(std::size_t r, const Stamp& stamp) const {
        Place place{r, std::nullopt};
        if (stamp.dated) {
            place.time =
                datafile::LocalMoment{stamp.utcMinute * kMSecsPerMinute, stamp.offsetSeconds};
        }
        return place;
    }

    // A reading without supply returns before the extremes and the histogram; otherwise every
    // failure would make the lowest reading 0.
    void count(std::size_t r, double volts, Kind kind, const Stamp& stamp) {
        switch (kind) {
            case Kind::NoSupply:
                ++report_.noSupply;
                return;
            case Kind::Below:
                ++report_.below;
                break;
            case Kind::Above:
                ++report_.above;
                break;
            case Kind::Within:
                break;
        }
        // The strict comparison keeps the first of equal readings, so the place shown is where the
        // extreme was first reached.
        if (!report_.lowest || volts < report_.lowest->volts) {
            report_.lowest = Extreme{volts, placeOf(r, stamp)};
        }
        if (!report_.highest || volts > report_.highest->volts) {
            report_.highest = Extreme{volts, placeOf(r, stamp)};
        }
        // Rounded down, so 230.7 counts at 230 and -0.5 at -1. Whole volts from 0 to 9999 go to a
        // plain array, the rest to the map.
        const double whole = std::floor(volts);
        if (whole >= 0 && whole < static_cast<double>(kHistogramVolts)) {
            ++histogram_[static_cast<std::size_t>(whole)];
        } else {
            // A hand-edited field ("-99", "9e99"): whole volts as far as a count of them goes.
            ++otherVolts_[static_cast<long long>(std::clamp(whole, -kFarVolts, kFarVolts))];
        }
    }

    // The week of record r, opened at its first reading.
    std::size_t weekOf(const Segment& segment, std::size_t r, const Stamp& stamp) {
        std::string label;
        std::optional<QDate> monday;
        qint64 key = 0;
        if (stamp.dated) {
            const qint64 day = floorDiv(stamp.localMinute(), kMinutesPerDay);
            // Readings of the same local day share their week, so the calendar work is done once
            // per change of day and not for every minute.
            if (day == weekDay_ && weekOfDay_) {
                return *weekOfDay_;
            }
            weekDay_ = day;
            const QDate date = QDate::fromJulianDay(day + kJulianDayOfEpoch);
            int year = 0;
            const int number = date.weekNumber(&year);
            // The year here is the one the ISO week belongs to, not the calendar year: 2027-01-01
            // lies in week 53 of 2026, giving key 202653 and label "2026-W53".
            key = year * 100LL + number;
            monday = date.addDays(1 - date.dayOfWeek());
            label = std::to_string(year) + (number < 10 ? "-W0" : "-W") + std::to_string(number);
        } else {
            // An undated stretch drops the remembered day, so the next dated reading looks its
            // week up afresh.
            weekDay_.reset();
            weekOfDay_.reset();
            // Blocks count from the segment's first record: in a segment that starts at record
            // 500, record 10580 opens block 1. The segment's start is part of the comparison, so
            // block 0 of a later undated stretch gets a week of its own.
            const std::size_t block = (r - segment.first) / kWeekRecords;
            if (undatedWeek_ && undatedWeek_->first == segment.first &&
                undatedWeek_->second == block) {
                return undatedWeekIndex_;
            }
            undatedWeek_ = {segment.first, block};
            ++undatedWeeks_;
            label = "Week " + std::to_string(undatedWeeks_);
            key = -static_cast<qint64>(undatedWeeks_);  // never an ISO week's key
        }
        const auto found = weekIndex_.find(key);
        std::size_t index = 0;
        if (found != weekIndex_.end()) {
            index = found->second;
        } else {
            index = report_.weeks.size();
            weekIndex_.emplace(key, index);
            Week week;
            week.label = label;
            week.monday = monday;
            report_.weeks.push_back(week);
        }
        if (stamp.dated) {
            weekOfDay_ = index;
        } else {
            undatedWeekIndex_ = index;
        }
        return index;
    }

    // Adds the reading to the open day, or closes that day and opens another. Dated days change
    // with the local date, undated ones after every 1440 records of their segment. Days are not
    // looked up by date as weeks are: a clock set back to an earlier date gives a second entry for
    // it.
    void dayReading(const Segment& segment, std::size_t r, double volts, Kind kind,
                    const Stamp& stamp) {
        const qint64 dayKey = stamp.dated ? floorDiv(stamp.localMinute(), kMinutesPerDay) : 0;
        const bool sameDay = day_ && day_->end == r &&
                             (stamp.dated ? day_->dated && day_->key == dayKey
                                          : !day_->dated && (r - segment.first) % kDayRecords != 0);
        if (!sameDay) {
            closeDay();
            day_ = OpenDay{};
            day_->dated = stamp.dated;
            day_->key = dayKey;
            if (stamp.dated) {
                day_->day.date = QDate::fromJulianDay(dayKey + kJulianDayOfEpoch);
            }
        }
        OpenDay& day = *day_;
        day.end = r + 1;
        ++day.records;
        // The record already counts toward the length of the day, so an outage does not make the
        // day partial; it just stays out of lowest, mean and highest.
        if (kind == Kind::NoSupply) {
            ++day.day.noSupply;
            return;
        }
        // The fields start at 0, so the first reading with supply has to be taken as it is; 0
        // would otherwise remain the lowest.
        if (day.day.readings == 0 || volts < day.day.lowest) {
            day.day.lowest = volts;
        }
        if (day.day.readings == 0 || volts > day.day.highest) {
            day.day.highest = volts;
        }
        day.sum += volts;
        ++day.day.readings;
    }

    void closeDay() {
        if (!day_) {
            return;
        }
        Day& day = day_->day;
        if (day.readings > 0) {
            day.mean = day_->sum / static_cast<double>(day.readings);
        }
        if (day.date) {
            day.label = day.date->toString(Qt::ISODate).toStdString();
            // Measured between two local midnights, as a day on which the clocks change has 1380
            // or 1500 minutes instead of 1440.
            const qint64 minutes =
                day.date->startOfDay().secsTo(day.date->addDays(1).startOfDay()) / 60;
            day.partial = static_cast<qint64>(day_->records) < minutes;
        } else {
            // The number is the position among all days of the report: an undated day after two
            // dated ones is "Day 3".
            day.label = "Day " + std::to_string(report_.days.size() + 1);
            day.partial = day_->records < kDayRecords;
        }
        report_.days.push_back(std::move(day));
        day_.reset();
    }

    // Ends the open event when the kind changes or the readings stop being consecutive, then
    // starts or extends one. A drop from "below" straight to 0 volts therefore gives two events,
    // and a restart splits an outage in two.
    void eventReading(std::size_t r, double volts, Kind kind, const Stamp& stamp, bool continuous) {
        if (event_ && (kind != event_->kind || !continuous)) {
            closeEvent();
        }
        if (kind == Kind::Within) {
            return;
        }
        if (!event_) {
            // Starts with 0 minutes because the lines below count this reading too, as they do for
            // each later one.
            event_ = Event{kind, placeOf(r, stamp), placeOf(r, stamp), 0, volts};
        }
        event_->to = placeOf(r, stamp);
        ++event_->minutes;
        if (kind == Kind::Below) {
            event_->extreme = std::min(event_->extreme, volts);
        } else if (kind == Kind::Above) {
            event_->extreme = std::max(event_->extreme, volts);
        }
    }

    void closeEvent() {
        if (event_) {
            report_.events.push_back(*event_);
            event_.reset();
        }
    }

    // Collects readings that share a ten-minute mark. A group that begins partway through its ten
    // minutes needs no flag: it ends with fewer than ten readings and closeGroup() drops it.
    void groupReading(const Segment& segment, std::size_t r, double volts, Kind kind,
                      const Stamp& stamp, bool continuous, std::size_t week) {
        qint64 key = 0;
        if (stamp.dated) {
            // At local 14:37 the reading is 7 minutes into its mark, so the key is the UTC minute
            // of 14:30. In the hour that repeats in autumn, the two passes of 02:30 have keys 60
            // apart and do not mix.
            const qint64 intoMark = stamp.localMinute() - floorDiv(stamp.localMinute(), 10) * 10;
            key = stamp.utcMinute - intoMark;  // the mark's own moment, apart in a repeated hour
        } else {
            // The key is -1 minus the record that starts the ten: in a segment from record 25,
            // records 35 to 44 share the key -36. Starting from the segment's own first record
            // keeps tens of different stretches apart.
            key = -1 - static_cast<qint64>(segment.first +
                                           (r - segment.first) / kMeanReadings * kMeanReadings);
        }
        if (!group_.open || key != group_.key) {
            closeGroup();
            // The week is fixed by the group's first reading, and so is the week that receives its
            // mean.
            group_ = Group{true, key, r, 0, 0.0, false, false, week};
        } else if (!continuous) {
            group_.broken = true;
        }
        ++group_.count;
        group_.sum += volts;
        group_.broken = group_.broken || kind == Kind::NoSupply;
        // 9999 stands for "9999 or more", so the true mean of such a group is unknown.
        group_.atCeiling = group_.atCeiling || volts >= kCeiling;
    }

    void closeGroup() {
        if (!group_.open) {
            return;
        }
        // Ten readings alone are not enough: with a gap, restart or outage among them the group
        // gives no mean. A mean with a reading at the ceiling does count toward week.means but not
        // as within either range, so it weighs against the week.
        if (group_.count == kMeanReadings && !group_.broken) {
            const double mean = group_.sum / static_cast<double>(kMeanReadings);
            Week& week = report_.weeks[group_.week];
            ++week.means;
            const Limits& limits = report_.limits;
            if (!group_.atCeiling && mean >= limits.low && mean <= limits.high) {
                ++week.meansWithin;
            }
            if (!group_.atCeiling && mean >= kWideLow && mean <= kWideHigh) {
                ++week.meansInWideRange;
            }
        }
        group_.open = false;
    }

    // Needs every group closed first. A week without means keeps meets empty, which readers of the
    // report must tell apart from false.
    void finishWeeks() {
        for (Week& week : report_.weeks) {
            if (week.monday) {
                // Seven local days, so a week with a clock change has 10020 or 10140 minutes
                // rather than 10080.
                const qint64 minutes =
                    week.monday->startOfDay().secsTo(week.monday->addDays(7).startOfDay()) / 60;
                week.partial = static_cast<qint64>(week.readings) < minutes;
            } else {
                week.partial = week.readings < kWeekRecords;
            }
            if (week.means == 0) {
                continue;
            }
            // Multiplied out in whole numbers, so rounding cannot tip a week that is exactly at
            // the mark. At 95 percent a full week of 1008 means needs 958 within: 95800 reaches
            // 95760, while 957 gives 95700 and misses.
            bool meets = week.meansWithin * 100 >= week.means * kWeekPercent;
            if (report_.limits.everyMeanInWideRange) {
                meets = meets && week.meansInWideRange == week.means;
            }
            week.meets = meets;
        }
    }

    // Writes the bars in rising order of volts: the map's negative keys, then the array for 0 to
    // 9999, then the map's keys from 10000 up. The map is sorted, so no further sorting is needed.
    void finishHistogram() {
        for (const auto& [volts, readings] : otherVolts_) {
            if (volts < 0) {
                report_.histogram.push_back({volts, readings});
            }
        }
        for (std::size_t v = 0; v < kHistogramVolts; ++v) {
            if (histogram_[v] != 0) {
                report_.histogram.push_back({static_cast<long long>(v), histogram_[v]});
            }
        }
        for (const auto& [volts, readings] : otherVolts_) {
            if (volts >= 0) {
                report_.histogram.push_back({volts, readings});
            }
        }
    }

    struct OpenDay {
        Day day;
        bool dated = false;
        qint64 key = 0;
        std::size_t end = 0;
        std::size_t records = 0;
        double sum = 0;
    };

    const datafile::Records& records_;
    const datafile::ClockTime& clock_;
    std::optional<datafile::ZoneOffsets> offsets_;
    VoltageReport report_;
    Stamp previous_;
    std::optional<Event> event_;
    Group group_;
    std::optional<OpenDay> day_;
    std::map<qint64, std::size_t> weekIndex_;
    // Both remember the last dated reading's local day and week index for weekOf() and are valid
    // as a pair.
    std::optional<qint64> weekDay_;
    std::optional<std::size_t> weekOfDay_;
    std::optional<std::pair<std::size_t, std::size_t>> undatedWeek_;
    std::size_t undatedWeekIndex_ = 0;
    std::size_t undatedWeeks_ = 0;
    std::vector<std::size_t> histogram_;
    std::map<long long, std::size_t> otherVolts_;
};

}  // namespace

// The order of the tests matters. Zero is taken out first, as it would otherwise be "below", and a
// reading at the ceiling is "above" even when the upper limit itself lies higher.
Kind kindOf(double volts, const Limits& limits) {
    if (volts == 0) {
        return Kind::NoSupply;
    }
    if (volts >= kCeiling || volts > limits.high) {
        return Kind::Above;
    }
    return volts < limits.low ? Kind::Below : Kind::Within;
}

VoltageReport analyse(const datafile::Records& records, const datafile::ClockTime& fileClock,
                      const Limits& limits) {
    // A clock counted for other records would place these wrongly: then none has clock time.
    const datafile::ClockTime clock =
        fileClock.recordCount() == records.size() ? fileClock : datafile::ClockTime();
    // The analyser refers to the local clock, which lives until this statement is done.
    return Analyser(records, clock, limits).run();
}

std::string percentText(std::size_t part, std::size_t whole) {
    if (whole == 0) {
        return "-";
    }
    // In whole numbers: hundredths of a percent, cut.
    const unsigned long long hundredths =
        static_cast<unsigned long long>(part) * 10000ULL / static_cast<unsigned long long>(whole);
    const unsigned long long cents = hundredths % 100;
    return std::to_string(hundredths / 100) + (cents < 10 ? ".0" : ".") + std::to_string(cents);
}

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Below:
            return "below";
        case Kind::Above:
            return "above";
        case Kind::NoSupply:
            return "no supply";
        case Kind::Within:
            break;
    }
    return "within";
}

}  // namespace tessaran::voltage

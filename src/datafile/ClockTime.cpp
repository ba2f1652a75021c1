/*
 * Turns a download's file name and its records' start flags into a UTC moment for each record of
 * the last session, and serves the archive's runs by the same lookups. The name is parsed to a
 * wall time, which the local zone makes a moment; whichever way a ClockTime is filled, its runs
 * end up sorted, disjoint and non-empty, and spanOffsets() then builds the offset table that
 * copies share. The remaining functions write moments as text and split records into local days,
 * counting in elapsed time so that clock changes do not shift them.
 */
#include "datafile/ClockTime.h"

#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "datafile/DataFile.h"
#include "platform/Text.h"

namespace tessaran::datafile {

namespace {

// "Tessaran 07Jun04 09-05-03.txt": where each piece of a download name starts.
constexpr std::string_view kPrefix = "Tessaran ";
constexpr std::string_view kExtension = ".txt";
constexpr std::size_t kNameLength = 29;
constexpr qint64 kMSecsPerMinute = 60'000;
constexpr qint64 kMSecsPerWeek = 7 * 24 * 60 * kMSecsPerMinute;
constexpr std::size_t kDayAt = 9, kMonthAt = 11, kYearAt = 14, kHourAt = 17, kMinuteAt = 20,
                      kSecondAt = 23, kExtensionAt = 25;

// The program's own upper case maps no other letter onto a plain ASCII one, so this is the
// ASCII comparison for the plain names it is used with.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return upperCase(a) == upperCase(b);
}

// The two digits at `at`, or -1 when they are not two digits.
int twoDigits(std::string_view name, std::size_t at) {
    // Both characters are read without a length test, so the caller must first have made sure that
    // at + 1 lies inside the name.
    const char tens = name[at];
    const char units = name[at + 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') {
        return -1;
    }
    return (tens - '0') * 10 + (units - '0');
}

int monthNumber(std::string_view letters) {
    // Entry 0 of the table is passed over so that the index is the month's number, which leaves 0
    // free to mean no match.
    for (int m = 1; m <= 12; ++m) {
        if (sameIgnoringCase(letters, kMonthNames[static_cast<std::size_t>(m)])) {
            return m;
        }
    }
    return 0;
}

std::string_view fileNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

template <typename FlagOf>
std::vector<Session> sessionsOf(std::size_t count, FlagOf flagOf) {
    std::vector<Session> sessions;
    for (std::size_t r = 0; r < count; ++r) {
        if (startsSession(r, flagOf(r))) {
            sessions.push_back({r, 0});
        }
        // There is a session to count into even at the first record, because startsSession()
        // accepts record 0 whatever its flag.
        ++sessions.back().count;
    }
    return sessions;
}

// The first record of the last session, found from the end: a file of a session a minute
// would otherwise list millions of sessions to keep one.
template <typename FlagOf>
std::size_t lastSessionFirst(std::size_t count, FlagOf flagOf) {
    for (std::size_t r = count; r > 0; --r) {
        if (startsSession(r - 1, flagOf(r - 1))) {
            return r - 1;
        }
    }
    // Reached only when there are no records, as record 0 starts a session by itself. The
    // constructor then sees 0 < 0 fail and dates nothing.
    return 0;
}

}  // namespace

namespace {

struct WallTime {
    QDate date;
    QTime time;
};

// The wall time a download name carries, whether or not the local zone has it.
std::optional<WallTime> wallTimeOf(std::string_view path) {
    const std::string_view name = fileNameOf(path);
    // The length must be tested first: the fixed positions read below all lie inside exactly 29
    // characters. The last three tests cover the separators, a blank at 16 and hyphens at 19 and
    // 22.
    if (name.size() != kNameLength || !sameIgnoringCase(name.substr(0, kPrefix.size()), kPrefix) ||
        !sameIgnoringCase(name.substr(kExtensionAt), kExtension) || name[kYearAt + 2] != ' ' ||
        name[kMinuteAt - 1] != '-' || name[kSecondAt - 1] != '-') {
        return std::nullopt;
    }
    const int day = twoDigits(name, kDayAt);
    const int month = monthNumber(name.substr(kMonthAt, 3));
    const int year = twoDigits(name, kYearAt);
    const int hour = twoDigits(name, kHourAt);
    const int minute = twoDigits(name, kMinuteAt);
    const int second = twoDigits(name, kSecondAt);
    if (day < 0 || month == 0 || year < 0 || hour < 0 || minute < 0 || second < 0) {
        return std::nullopt;
    }
    const WallTime wall{QDate(2000 + year, month, day), QTime(hour, minute, second)};
    // Two digits can still name no real day or time: 31Jun passes the checks above and fails here,
    // as does an hour of 24 or a second of 60.
    if (!wall.date.isValid() || !wall.time.isValid()) {
        return std::nullopt;
    }
    return wall;
}

}  // namespace

std::optional<QDateTime> downloadMoment(std::string_view path) {
    const std::optional<WallTime> wall = wallTimeOf(path);
    if (!wall) {
        return std::nullopt;
    }
    const QDateTime moment(wall->date, wall->time, Qt::LocalTime);
    // Date and time were each found valid already, so a failure here comes from the zone, not from
    // the name. namesASkippedTime() relies on the same split.
    if (!moment.isValid()) {
        return std::nullopt;
    }
    return moment;
}

bool namesASkippedTime(std::string_view path) {
    const std::optional<WallTime> wall = wallTimeOf(path);
    return wall && !QDateTime(wall->date, wall->time, Qt::LocalTime).isValid();
}

std::vector<Session> recordingSessions(const Records& records) {
    return sessionsOf(records.size(), [&](std::size_t r) { return records.startFlag(r); });
}

std::vector<Session> recordingSessions(std::string_view dataLine) {
    return sessionsOf(recordCount(dataLine), [&](std::size_t r) {
        return valueAt(dataLine, r * kRecordLength + kFlagOffset);
    });
}

namespace {

// The reference for every offset here: the table in ZoneOffsets is used only while it gives the
// same answers as this.
int localOffsetAt(qint64 utcMSecs) {
    return QDateTime::fromMSecsSinceEpoch(utcMSecs, Qt::LocalTime).offsetFromUtc();
}

}  // namespace

ZoneOffsets::ZoneOffsets(qint64 fromUtcMSecs, qint64 toUtcMSecs) {
    // A reversed span shrinks to its start, so the table always covers at least one moment.
    toUtcMSecs = std::max(toUtcMSecs, fromUtcMSecs);
    changes_.push_back({fromUtcMSecs, localOffsetAt(fromUtcMSecs)});
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (zone.isValid()) {
        const auto transitions =
            zone.transitions(QDateTime::fromMSecsSinceEpoch(fromUtcMSecs, Qt::UTC),
                             QDateTime::fromMSecsSinceEpoch(toUtcMSecs, Qt::UTC));
        for (const QTimeZone::OffsetData& transition : transitions) {
            const qint64 at = transition.atUtc.toMSecsSinceEpoch();
            // The first entry already holds the offset at the span's start, so a transition at
            // that very moment adds nothing. One that keeps the offset, such as a mere change of
            // abbreviation, is dropped too; each entry therefore differs from the one before it.
            if (at > changes_.back().fromUtcMSecs &&
                transition.offsetFromUtc != changes_.back().offsetSeconds) {
                changes_.push_back({at, transition.offsetFromUtc});
            }
        }
    }
    // The order matters: the check looks offsets up in changes_, so it has to run after the table
    // is filled.
    askEach_ = !zone.isValid() || !agreesWithLocalTime(fromUtcMSecs, toUtcMSecs);
}

bool ZoneOffsets::agreesWithLocalTime(qint64 fromUtcMSecs, qint64 toUtcMSecs) const {
    for (std::size_t i = 1; i < changes_.size(); ++i) {
        const Change& change = changes_[i];
        // Looking at the change and one millisecond before it pins the moment exactly; a table
        // whose change came an hour early or late would fail one of the two.
        if (localOffsetAt(change.fromUtcMSecs) != change.offsetSeconds ||
            localOffsetAt(change.fromUtcMSecs - 1) != changes_[i - 1].offsetSeconds) {
            return false;
        }
    }
    // The start needs no check, since its offset was itself taken from Qt's local time. The weekly
    // steps catch a change that the zone's transitions do not list.
    for (qint64 at = fromUtcMSecs + kMSecsPerWeek; at < toUtcMSecs; at += kMSecsPerWeek) {
        if (localOffsetAt(at) != offsetIn(at)) {
            return false;
        }
    }
    return localOffsetAt(toUtcMSecs) == offsetIn(toUtcMSecs);
}

int ZoneOffsets::offsetIn(qint64 utcMSecs) const {
    // Finds the first change later than the moment, so the entry before it applies. A moment
    // exactly at a change takes the new offset, and one before the span takes the first entry's.
    const auto after =
        std::upper_bound(changes_.begin(), changes_.end(), utcMSecs,
                         [](qint64 at, const Change& change) { return at < change.fromUtcMSecs; });
    return after == changes_.begin() ? changes_.front().offsetSeconds
                                     : std::prev(after)->offsetSeconds;
}

int ZoneOffsets::at(qint64 utcMSecs) const {
    return askEach_ ? localOffsetAt(utcMSecs) : offsetIn(utcMSecs);
}

ClockTime::ClockTime(std::optional<QDateTime> moment, std::size_t recordCount,
                     std::size_t lastSessionFirst)
    : moment_(std::move(moment)), recordCount_(recordCount) {
    if (moment_ && lastSessionFirst < recordCount) {
        // Record k of n at T - (n - k) minutes: the run's first record lies n - first before T.
        const auto minutesBefore = static_cast<qint64>(recordCount - lastSessionFirst);
        // With 100 records, the last session from record 40 and T at 09:05:03, the run has 60
        // records and starts 60 minutes earlier at 08:05:03; record 99 falls at 09:04:03.
        runs_.push_back({lastSessionFirst, recordCount - lastSessionFirst,
                         moment_->toMSecsSinceEpoch() - minutesBefore * kMSecsPerMinute});
    }
    spanOffsets();
}

void ClockTime::spanOffsets() {
    if (runs_.empty()) {
        return;
    }
    qint64 from = runs_.front().firstMSecs;
    qint64 to = from;
    // Runs are ordered by record, not by time, so both ends are searched for. The count - 1 cannot
    // wrap because only runs of at least one record are kept.
    for (const DatedRun& run : runs_) {
        from = std::min(from, run.firstMSecs);
        to = std::max(to, run.firstMSecs + static_cast<qint64>(run.count - 1) * kMSecsPerMinute);
    }
    offsets_ = std::make_shared<const ZoneOffsets>(from, to);
}

ClockTime ClockTime::of(std::string_view path, const Records& records) {
    // The datafile:: prefix is needed in here: the bare names would find the class's own members
    // instead of the free functions.
    ClockTime clock(
        datafile::downloadMoment(path), records.size(),
        lastSessionFirst(records.size(), [&](std::size_t r) { return records.startFlag(r); }));
    clock.skippedTime_ = datafile::namesASkippedTime(path);
    return clock;
}

ClockTime ClockTime::of(std::string_view path, std::string_view dataLine) {
    ClockTime clock(datafile::downloadMoment(path), datafile::recordCount(dataLine),
                    lastSessionFirst(datafile::recordCount(dataLine), [&](std::size_t r) {
                        return valueAt(dataLine, r * kRecordLength + kFlagOffset);
                    }));
    clock.skippedTime_ = datafile::namesASkippedTime(path);
    return clock;
}

std::string ClockTime::whyNoDownloadMoment() const {
    if (moment_) {
        return {};
    }
    return skippedTime_ ? kSkippedTimeText : kNotADownloadNameText;
}

ClockTime ClockTime::ofRuns(std::size_t recordCount, std::vector<DatedRun> runs) {
    // Later runs give way to earlier ones, and a stable sort lets the caller's order decide
    // between runs with the same first record.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const DatedRun& a, const DatedRun& b) { return a.first < b.first; });
    ClockTime clock;
    clock.origin_ = Origin::Stretch;
    clock.recordCount_ = recordCount;
    std::size_t free = 0;  // the first record no kept run holds
    for (DatedRun run : runs) {
        if (run.first < free) {
            // Cutting the front moves the start time along with it, so the remaining records keep
            // their moments. If records 0 to 9 are held, a run of 5 from record 7 loses 3, leaving
            // 2 from record 10 that start 3 minutes later. A run wholly inside the held records
            // drops to 0 and is skipped.
            const std::size_t overlap = std::min(run.count, free - run.first);
            run.firstMSecs += static_cast<qint64>(overlap) * kMSecsPerMinute;
            run.first += overlap;
            run.count -= overlap;
        }
        // The inner min keeps the unsigned subtraction from wrapping when a run starts past the
        // last record; such a run gets a count of 0.
        run.count = std::min(run.count, recordCount - std::min(run.first, recordCount));
        if (run.count == 0) {
            continue;
        }
        clock.runs_.push_back(run);
        free = run.first + run.count;
    }
    clock.spanOffsets();
    return clock;
}

std::optional<qint64> ClockTime::utcAt(std::size_t k) const {
    // The run with the last first record at or before k.
    auto after = std::upper_bound(runs_.begin(), runs_.end(), k,
                                  [](std::size_t r, const DatedRun& run) { return r < run.first; });
    if (after == runs_.begin()) {
        return std::nullopt;
    }
    const DatedRun& run = *(after - 1);
    // Since the runs are disjoint and sorted, no other run can hold k: if this one ends before it,
    // k lies in a gap or past the end.
    if (k - run.first >= run.count) {
        return std::nullopt;
    }
    return run.firstMSecs + static_cast<qint64>(k - run.first) * kMSecsPerMinute;
}

std::optional<QDateTime> ClockTime::at(std::size_t k) const {
    const std::optional<qint64> utc = utcAt(k);
    if (!utc) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(*utc, Qt::LocalTime);
}

std::optional<LocalMoment> ClockTime::localAt(std::size_t k) const {
    const std::optional<qint64> utc = utcAt(k);
    if (!utc) {
        return std::nullopt;
    }
    // offsets_ is set whenever there are runs, and utcAt() has just found one, so the pointer is
    // not null here.
    return LocalMoment{*utc, offsets_->at(*utc)};
}

std::string isoLocalText(const QDateTime& time) {
    return isoLocalText(LocalMoment{time.toMSecsSinceEpoch(), time.offsetFromUtc()});
}

std::string isoLocalText(const LocalMoment& moment) {
    using namespace std::chrono;
    // The offset is added to the UTC count so that plain calendar arithmetic yields the local date
    // and time.
    const sys_time<milliseconds> local{milliseconds(moment.utcMSecs) +
                                       seconds(moment.offsetSeconds)};
    // Floor, not truncation, puts a moment before 1970 on the right day and leaves a time of day
    // that is not negative.
    const sys_days day = floor<days>(local);
    const year_month_day date(day);
    const hh_mm_ss clock(floor<seconds>(local - day));
    // The sign is written apart from the digits, so -1800 gives "-00:30" although its hours are 0;
    // -12600 gives "-03:30".
    const int offset = moment.offsetSeconds;
    const int magnitude = offset < 0 ? -offset : offset;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d%c%02d:%02d",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), offset < 0 ? '-' : '+',
                  magnitude / 3600, magnitude / 60 % 60);
    return text;
}

std::size_t recordsOnItsDay(const ClockTime& clock, std::size_t first, std::size_t end) {
    constexpr qint64 kSecondsPerMinute = 60;
    // Record `first` must have clock time, and `end` must be greater than `first`, or the clamp's
    // upper limit would fall below its lower one.
    const QDateTime start = *clock.at(first);
    // Elapsed seconds to the next day's first moment, so a day with a clock change counts its true
    // 23 or 25 hours.
    const qint64 toMidnight = start.secsTo(start.date().addDays(1).startOfDay());
    // Rounded up: from 23:58:30 there are 90 seconds left, which makes 2 records, 23:58:30 and
    // 23:59:30; the third falls on the next day.
    const auto minutesLeft =
        static_cast<std::size_t>((toMidnight + kSecondsPerMinute - 1) / kSecondsPerMinute);
    return std::clamp<std::size_t>(minutesLeft, 1, end - first);
}

bool inRepeatedHour(const QDateTime& time) {
    // A change back of up to three hours, either side: the wall time also stands under the
    // other offset when that moment really has that offset.
    constexpr qint64 kReach = 3 * 3600;
    const int before = time.addSecs(-kReach).offsetFromUtc();
    const int after = time.addSecs(kReach).offsetFromUtc();
    if (before <= after) {
        return false;
    }
    const int offset = time.offsetFromUtc();
    const int other = offset == before ? after : before;
    // For 01:30 at +01:00 with +00:00 to follow, the twin is 3600 seconds later and really has
    // +00:00, so the time is ambiguous. For 02:30 at +00:00 the twin is an hour earlier, still at
    // +00:00 and not +01:00, so it is not.
    const QDateTime twin = time.addSecs(offset - other);
    return twin != time && twin.offsetFromUtc() == other;
}

std::string zoneMark(const QDateTime& time, bool always) {
    if (!always && !inRepeatedHour(time)) {
        return {};
    }
    // Appended, not "literal" + temporary, which GCC 12 at -O3 warns of falsely (-Wrestrict).
    std::string mark = " ";
    mark += time.timeZoneAbbreviation().toStdString();
    return mark;
}

}  // namespace tessaran::datafile

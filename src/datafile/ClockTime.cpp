#include "datafile/ClockTime.h"

#include <algorithm>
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
constexpr std::size_t kDayAt = 9, kMonthAt = 11, kYearAt = 14, kHourAt = 17, kMinuteAt = 20,
                      kSecondAt = 23, kExtensionAt = 25;

// The program's own upper case maps no other letter onto a plain ASCII one, so this is the
// ASCII comparison for the plain names it is used with.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return upperCase(a) == upperCase(b);
}

// The two digits at `at`, or -1 when they are not two digits.
int twoDigits(std::string_view name, std::size_t at) {
    const char tens = name[at];
    const char units = name[at + 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') {
        return -1;
    }
    return (tens - '0') * 10 + (units - '0');
}

int monthNumber(std::string_view letters) {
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
        ++sessions.back().count;
    }
    return sessions;
}

std::size_t lastSessionFirst(const std::vector<Session>& sessions) {
    return sessions.empty() ? 0 : sessions.back().first;
}

}  // namespace

std::optional<QDateTime> downloadMoment(std::string_view path) {
    const std::string_view name = fileNameOf(path);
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
    const QDate date(2000 + year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    const QDateTime moment(date, time, Qt::LocalTime);
    if (!moment.isValid()) {
        return std::nullopt;
    }
    return moment;
}

std::vector<Session> recordingSessions(const Records& records) {
    return sessionsOf(records.size(), [&](std::size_t r) { return records.startFlag(r); });
}

std::vector<Session> recordingSessions(std::string_view dataLine) {
    return sessionsOf(recordCount(dataLine), [&](std::size_t r) {
        return valueAt(dataLine, r * kRecordLength + kFlagOffset);
    });
}

ClockTime::ClockTime(std::optional<QDateTime> moment, std::size_t recordCount,
                     std::size_t lastSessionFirst)
    : moment_(std::move(moment)), recordCount_(recordCount) {
    if (moment_ && lastSessionFirst < recordCount) {
        // Record k of n at T - (n - k) minutes: the run's first record lies n - first before T.
        const auto minutesBefore = static_cast<qint64>(recordCount - lastSessionFirst);
        runs_.push_back({lastSessionFirst, recordCount - lastSessionFirst,
                         moment_->toMSecsSinceEpoch() - minutesBefore * kMSecsPerMinute});
    }
}

ClockTime ClockTime::of(std::string_view path, const Records& records) {
    return ClockTime(datafile::downloadMoment(path), records.size(),
                     lastSessionFirst(recordingSessions(records)));
}

ClockTime ClockTime::of(std::string_view path, std::string_view dataLine) {
    return ClockTime(datafile::downloadMoment(path), datafile::recordCount(dataLine),
                     lastSessionFirst(recordingSessions(dataLine)));
}

ClockTime ClockTime::ofRuns(std::size_t recordCount, std::vector<DatedRun> runs) {
    std::stable_sort(runs.begin(), runs.end(),
                     [](const DatedRun& a, const DatedRun& b) { return a.first < b.first; });
    ClockTime clock;
    clock.origin_ = Origin::Stretch;
    clock.recordCount_ = recordCount;
    std::size_t free = 0;  // the first record no kept run holds
    for (DatedRun run : runs) {
        if (run.first < free) {
            const std::size_t overlap = std::min(run.count, free - run.first);
            run.firstMSecs += static_cast<qint64>(overlap) * kMSecsPerMinute;
            run.first += overlap;
            run.count -= overlap;
        }
        run.count = std::min(run.count, recordCount - std::min(run.first, recordCount));
        if (run.count == 0) {
            continue;
        }
        clock.runs_.push_back(run);
        free = run.first + run.count;
    }
    return clock;
}

std::optional<QDateTime> ClockTime::at(std::size_t k) const {
    // The run with the last first record at or before k.
    auto after = std::upper_bound(runs_.begin(), runs_.end(), k,
                                  [](std::size_t r, const DatedRun& run) { return r < run.first; });
    if (after == runs_.begin()) {
        return std::nullopt;
    }
    const DatedRun& run = *(after - 1);
    if (k - run.first >= run.count) {
        return std::nullopt;
    }
    const auto minutesAfter = static_cast<qint64>(k - run.first);
    return QDateTime::fromMSecsSinceEpoch(run.firstMSecs + minutesAfter * kMSecsPerMinute,
                                          Qt::LocalTime);
}

std::string isoLocalText(const QDateTime& time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    const int offset = time.offsetFromUtc();
    const int magnitude = offset < 0 ? -offset : offset;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", date.year(),
                  date.month(), date.day(), clock.hour(), clock.minute(), clock.second(),
                  offset < 0 ? '-' : '+', magnitude / 3600, magnitude / 60 % 60);
    return text;
}

}  // namespace tessaran::datafile

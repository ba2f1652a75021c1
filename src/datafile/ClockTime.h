#pragma once
// Clock time of the records of a data file. A data file only knows minutes since its first
// record; the one clock moment it may carry is in its name: a download names its file after the
// moment T of the download, and the newest record was taken in the minute before T. So record k
// of n lies at T - (n - k) minutes. That holds for the last recording session only: before a
// restart the logger may have been off for any time, so earlier sessions have no clock time.
// Files without a download name have no clock time at all.
//
// A stretch of records put together from several downloads (the archive's) knows the clock
// time of many runs of its records, each run a minute a record; the same ClockTime carries
// those runs, so every reader of clock time reads both kinds alike.
//
// Local time is the system's time zone (Qt's local time, which follows the TZ variable), so a
// record's offset from UTC follows daylight-saving changes inside the record.

#include <QDateTime>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/Records.h"

namespace tessaran::datafile {

// The moment of the download that a data file's name carries, as local time: the file name
// (the part after the last '/' or '\', so any folder) must be a download name such as
// "Tessaran 07Jun04 09-05-03.txt", matched without regard to letter case (the file selection
// screen gives upper-case paths), with a real date (years 00 to 99 are 2000 to 2099) and time
// of day. Anything else gives none, and so does a wall time the local zone skips (the hour lost
// when clocks go forward: no download in this zone can carry it). A wall time the zone repeats
// (the hour when clocks go back) is read as Qt reads it (Qt 6.4: the later, in standard time); the
// name holds no offset, so a download in the earlier of the two hours then reads an hour late.
std::optional<QDateTime> downloadMoment(std::string_view path);

// Whether the file's name is a download name whose wall time the local zone skips, so that it
// gives no download moment for that reason alone.
bool namesASkippedTime(std::string_view path);

// Why a file gives no clock time, in the words every screen and the command line use.
inline constexpr const char* kNotADownloadNameText = "the file's name is not a download name";
inline constexpr const char* kSkippedTimeText =
    "the time in the file's name does not exist in this time zone";

// A recording session of the logger: a run of records from a record whose start flag is 1 (or
// from the first record) up to the next such record.
struct Session {
    std::size_t first = 0;  // record index, from 0
    std::size_t count = 0;  // records, at least 1
};

// Whether record `record` (from 0) with this start flag value begins a session.
inline bool startsSession(std::size_t record, double startFlag) {
    return record == 0 || startFlag == 1.0;
}

// The sessions of the records, oldest first: the first record and every record whose start flag
// reads exactly 1 begin one. No records give no sessions.
std::vector<Session> recordingSessions(const Records& records);
// The same for the records of a data line, without reading the other fields.
std::vector<Session> recordingSessions(std::string_view dataLine);

// A moment and the local zone's offset from UTC at it: all a clock time's text needs, without
// asking the system's zone again.
struct LocalMoment {
    qint64 utcMSecs = 0;
    int offsetSeconds = 0;  // east of UTC
};

// The local zone's offset from UTC over a span of UTC time, worked out once from the zone's
// transitions in the span (QTimeZone), so that dating a million records costs no call to the C
// library each. It reads what Qt's local time reads: where the system zone Qt names disagrees
// with Qt's local time at any transition, at either end or at a weekly check in between, every
// offset is asked of Qt's local time instead.
class ZoneOffsets {
  public:
    ZoneOffsets(qint64 fromUtcMSecs, qint64 toUtcMSecs);
    // The offset at a moment of the span, in seconds east of UTC.
    int at(qint64 utcMSecs) const;

  private:
    struct Change {
        qint64 fromUtcMSecs;
        int offsetSeconds;
    };
    bool agreesWithLocalTime(qint64 fromUtcMSecs, qint64 toUtcMSecs) const;
    int offsetIn(qint64 utcMSecs) const;

    std::vector<Change> changes_;  // by time; the first from the span's start
    bool askEach_ = false;
};

// A run of consecutive records with clock time, one minute apart: `count` records from record
// `first`, the first of them at `firstMSecs` (milliseconds since the epoch, UTC).
struct DatedRun {
    std::size_t first = 0;
    std::size_t count = 0;
    qint64 firstMSecs = 0;
    friend bool operator==(const DatedRun&, const DatedRun&) = default;
};

// The clock time of each record of one data file, or of a stretch of records whose clock
// times come from elsewhere. Cheap to copy; keeps no records.
class ClockTime {
  public:
    // Where the clock times come from, and so why a record may have none.
    enum class Origin {
        FileName,  // a data file's download name: none before the last restart, or none at all
        Stretch,   // runs known from elsewhere: a record outside them was never dated
    };

    // No clock time for any record.
    ClockTime() = default;
    // `moment` is the download moment (none: no clock time); the records are `recordCount` in
    // all, and those from `lastSessionFirst` on have clock time.
    ClockTime(std::optional<QDateTime> moment, std::size_t recordCount,
              std::size_t lastSessionFirst);

    // The clock time of the records of the file at `path` (only its name is used).
    static ClockTime of(std::string_view path, const Records& records);
    static ClockTime of(std::string_view path, std::string_view dataLine);
    // `recordCount` records of which the runs are dated. Runs that are empty, overlap an
    // earlier run or reach past the records are cut to what is left; the rest are kept in
    // order of their first record.
    static ClockTime ofRuns(std::size_t recordCount, std::vector<DatedRun> runs);

    Origin origin() const { return origin_; }
    // The download moment of the file's name, even when the file holds no records; none for
    // a stretch.
    const std::optional<QDateTime>& downloadMoment() const { return moment_; }
    // Why a file has no download moment: its name is no download name, or names a wall time
    // the local zone skips (kNotADownloadNameText or kSkippedTimeText). Empty where there is one.
    std::string whyNoDownloadMoment() const;
    // Whether the file's name is a download name whose wall time the local zone skips.
    bool namesASkippedTime() const { return skippedTime_; }
    // Whether any record has clock time.
    bool known() const { return !runs_.empty(); }
    // The first record that has clock time; recordCount when no record has.
    std::size_t firstTimed() const { return known() ? runs_.front().first : recordCount_; }
    std::size_t recordCount() const { return recordCount_; }
    // The dated runs, oldest record first; records between them have no clock time.
    const std::vector<DatedRun>& datedRuns() const { return runs_; }

    // Record k's local time, or none for a record outside every dated run (before the last
    // restart of a file, undated in a stretch), past the end, or of a file without a download
    // name.
    std::optional<QDateTime> at(std::size_t k) const;
    // The same moment with its offset, from the zone's offsets over the dated runs' span: what
    // a text of many records' clock times (the CSV) reads.
    std::optional<LocalMoment> localAt(std::size_t k) const;

    // The same clock time for every record.
    friend bool operator==(const ClockTime& a, const ClockTime& b) {
        return a.origin_ == b.origin_ && a.moment_ == b.moment_ &&
               a.recordCount_ == b.recordCount_ && a.runs_ == b.runs_;
    }

  private:
    std::optional<QDateTime> moment_;
    bool skippedTime_ = false;  // the name's wall time does not exist in the local zone
    std::size_t recordCount_ = 0;
    // Record k's moment as UTC milliseconds, or none.
    std::optional<qint64> utcAt(std::size_t k) const;
    void spanOffsets();

    std::vector<DatedRun> runs_;
    Origin origin_ = Origin::FileName;
    std::shared_ptr<const ZoneOffsets> offsets_;  // over the dated runs' span
};

// How many of the records [first, end) lie on the local calendar day of record `first`, which
// has clock time: records are a minute apart, so those up to the first one at or after the next
// local midnight; at least one. The one rule by which every figure splits records into days.
std::size_t recordsOnItsDay(const ClockTime& clock, std::size_t first, std::size_t end);

// Whether a local time lies in the hour that repeats when the clocks go back, where its wall
// time alone names two moments ("01:30" once in summer time and again in standard time).
bool inRepeatedHour(const QDateTime& time);
// The zone's abbreviation of a local time, after a blank (" BST", " GMT"), where the wall time
// alone is ambiguous, or always with `always`; empty otherwise.
std::string zoneMark(const QDateTime& time, bool always = false);

// A local time as ISO 8601 with its offset from UTC: "2004-06-07T08:12:00+01:00" (and "+00:00",
// never "Z", at UTC), as spreadsheets and scripts read it.
std::string isoLocalText(const QDateTime& time);
std::string isoLocalText(const LocalMoment& moment);

}  // namespace tessaran::datafile

#include <gtest/gtest.h>

#include "datafile/ClockTime.h"
#include "datafile/DataFile.h"
#include "support/TimeZone.h"

namespace tessaran::datafile {
namespace {

using testing::kLondon;
using testing::LocalTimeZone;

// British time: GMT in winter, BST (+01:00) from the last Sunday of March to the last of October.

// A data line of records with these start flags (volts 230, no current).
std::string lineOfFlags(const std::vector<int>& flags) {
    std::string line;
    for (int flag : flags) {
        line += recordText({flag, 230, 0, 0});
    }
    return line;
}

std::string iso(const std::optional<QDateTime>& time) {
    return time ? isoLocalText(*time) : std::string("none");
}

TEST(DownloadMoment, OnlyADownloadNameInAnyFolderAndCaseCarriesIt) {
    const LocalTimeZone zone(kLondon);
    const struct {
        const char* path;
        const char* moment;    // local time, or "none"
        bool skipped = false;  // a download name whose time the zone skips
    } cases[] = {
        {"Tessaran 07Jun04 09-05-03.txt", "2004-06-07T09:05:03+01:00"},
        {"C:\\DATA\\TESSARAN 07JUN04 09-05-03.TXT", "2004-06-07T09:05:03+01:00"},
        {"/home/ann/Tessaran/tessaran 01jan04 00-00-00.Txt", "2004-01-01T00:00:00+00:00"},
        {"Tessaran 29Feb04 23-59-59.txt", "2004-02-29T23:59:59+00:00"},
        {"Tessaran 29Feb05 12-00-00.txt", "none"},        // no such day
        {"Tessaran 28Mar04 01-30-00.txt", "none", true},  // the hour lost to summer time
        {"Tessaran 07Jux04 09-05-03.txt", "none"},
        {"Tessaran 07Jun04 24-05-03.txt", "none"},
        {"Tessaran 07Jun04 09-60-03.txt", "none"},
        {"Tessaran 7Jun04 09-05-03.txt", "none"},
        {"Tessaran 07Jun04 09-05-03.txt.bak", "none"},
        {"Tessaran 07Jun04 09:05:03.txt", "none"},
        {"TessaranXCL 07Jun04 09-05-03.txt", "none"},  // the spreadsheet copy
        {"Tessaran 07Jun04 09-05-03.csv", "none"},
        {"Tessaran 07Jun04 09-05-03.txt/", "none"},
        {"notes.txt", "none"},
        {"", "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(iso(downloadMoment(c.path)), c.moment) << c.path;
        const std::string why = std::string(c.moment) != "none" ? ""
                                : c.skipped                     ? kSkippedTimeText
                                                                : kNotADownloadNameText;
        EXPECT_EQ(ClockTime::of(c.path, Records()).whyNoDownloadMoment(), why) << c.path;
    }
}

TEST(RecordingSessions, StartAtTheFirstRecordAndAtEveryFlagOfOne) {
    const struct {
        std::vector<int> flags;
        std::vector<std::pair<std::size_t, std::size_t>> sessions;  // first, count
    } cases[] = {
        {{}, {}},
        {{0}, {{0, 1}}},
        {{1, 0, 0}, {{0, 3}}},
        {{0, 0, 1, 0}, {{0, 2}, {2, 2}}},
        {{1, 0, 1, 7, 1}, {{0, 2}, {2, 2}, {4, 1}}},  // 7 is no start
        {{1, 1}, {{0, 1}, {1, 1}}},
    };
    for (const auto& c : cases) {
        const std::string line = lineOfFlags(c.flags);
        for (const auto& sessions : {recordingSessions(line), recordingSessions(Records(line))}) {
            std::vector<std::pair<std::size_t, std::size_t>> got;
            for (const Session& s : sessions) {
                got.emplace_back(s.first, s.count);
            }
            EXPECT_EQ(got, c.sessions) << line;
        }
    }
}

// 200 records downloaded at 03:00:00 on the night the clocks went back (02:00 BST became
// 01:00 GMT), with a restart at record 20: the last session spans the change.
TEST(ClockTime, LastSessionCountsBackFromTheDownloadAcrossADaylightSavingChange) {
    const LocalTimeZone zone(kLondon);
    std::vector<int> flags(200, 0);
    flags[0] = flags[20] = 1;
    const std::string line = lineOfFlags(flags);
    const ClockTime clock = ClockTime::of("logs/Tessaran 31Oct04 03-00-00.txt", Records(line));

    ASSERT_TRUE(clock.known());
    EXPECT_EQ(clock.firstTimed(), 20u);
    EXPECT_EQ(iso(clock.downloadMoment()), "2004-10-31T03:00:00+00:00");
    const struct {
        std::size_t record;
        const char* time;
    } cases[] = {
        {199, "2004-10-31T02:59:00+00:00"},  // the minute before the download
        {80, "2004-10-31T01:00:00+00:00"},   // the second 01:00, in GMT
        {79, "2004-10-31T01:59:00+01:00"},   // the last minute of BST
        {20, "2004-10-31T01:00:00+01:00"},   // the first 01:00, in BST
        {19, "none"},                        // before the restart
        {0, "none"},
        {200, "none"},  // past the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(iso(clock.at(c.record)), c.time) << c.record;
    }
    // The data line gives the same clock as its records.
    const ClockTime fromLine = ClockTime::of("Tessaran 31Oct04 03-00-00.txt", line);
    EXPECT_EQ(fromLine.firstTimed(), 20u);
    EXPECT_EQ(iso(fromLine.at(80)), "2004-10-31T01:00:00+00:00");
}

// The hour that repeats when the clocks go back is the only one whose wall time needs its zone.
TEST(ClockTime, OnlyTheRepeatedHourNamesItsZone) {
    const LocalTimeZone zone(kLondon);
    const struct {
        const char* utc;
        const char* mark;  // what zoneMark adds
    } cases[] = {
        {"2004-10-30T23:59:00Z", ""},                                        // 00:59 BST
        {"2004-10-31T00:00:00Z", " BST"},                                    // the first 01:00
        {"2004-10-31T00:38:00Z", " BST"}, {"2004-10-31T01:04:00Z", " GMT"},  // the second 01:04
        {"2004-10-31T01:59:00Z", " GMT"}, {"2004-10-31T02:00:00Z", ""},      // 02:00 GMT comes once
        {"2004-03-28T01:30:00Z", ""},  // 02:30 BST, after the hour that was skipped
        {"2004-06-07T11:00:00Z", ""},
    };
    for (const auto& c : cases) {
        const QDateTime local = QDateTime::fromString(c.utc, Qt::ISODate).toLocalTime();
        EXPECT_EQ(zoneMark(local), c.mark) << c.utc;
        EXPECT_EQ(inRepeatedHour(local), *c.mark != '\0') << c.utc;
    }
    const QDateTime summer = QDateTime::fromString("2004-06-07T11:00:00Z", Qt::ISODate);
    EXPECT_EQ(zoneMark(summer.toLocalTime(), true), " BST");
    const LocalTimeZone utc("UTC");
    EXPECT_FALSE(inRepeatedHour(QDateTime::fromString("2004-10-31T01:30:00Z", Qt::ISODate)));
}

// The offsets worked out once over the dated records' span read as Qt's local time reads each
// record, across every change of a year in zones of whole, half-hour and negative offsets: for a
// file's last session and for a stretch whose later records were dated earlier.
TEST(ClockTime, OffsetsOverTheSpanAgreeWithLocalTimeAtEveryChange) {
    constexpr std::size_t kRecords = 400 * 24 * 60;
    constexpr qint64 kMinute = 60'000;
    for (const char* name : {kLondon, "Australia/Lord_Howe", "America/St_Johns", "UTC"}) {
        const LocalTimeZone zone(name);
        const auto moment = downloadMoment("Tessaran 07Jun05 09-05-03.txt");
        ASSERT_TRUE(moment);
        const qint64 t = moment->toMSecsSinceEpoch();
        const ClockTime file(moment, kRecords, 10);
        const ClockTime stretch = ClockTime::ofRuns(
            kRecords,
            {{0, kRecords / 2, t}, {kRecords / 2 + 5, kRecords / 2 - 5, t - 500'000 * kMinute}});
        for (const ClockTime* clock : {&file, &stretch}) {
            auto agree = [&](std::size_t k) {
                const auto local = clock->localAt(k);
                EXPECT_EQ(local ? isoLocalText(*local) : "none", iso(clock->at(k)))
                    << name << " " << k;
            };
            // Every 97th minute, and each minute between two samples that differ in offset.
            constexpr std::size_t kStep = 97;
            int previous = 0;
            for (std::size_t k = 0; k < kRecords; k += kStep) {
                agree(k);
                const auto time = clock->at(k);
                const int offset = time ? time->offsetFromUtc() : previous;
                for (std::size_t j = k - std::min(k, kStep); offset != previous && j < k; ++j) {
                    agree(j);
                }
                previous = offset;
            }
            agree(kRecords - 1);
        }
        EXPECT_FALSE(file.localAt(9));
        EXPECT_FALSE(stretch.localAt(kRecords / 2 + 2));
    }
}

TEST(ClockTime, NoneWithoutADownloadNameOrWithoutRecords) {
    const std::string line = lineOfFlags({1, 0, 0});
    const ClockTime other = ClockTime::of("survey.txt", Records(line));
    EXPECT_FALSE(other.known());
    EXPECT_FALSE(other.downloadMoment());
    EXPECT_EQ(other.firstTimed(), 3u);
    EXPECT_FALSE(other.at(2));

    const ClockTime empty = ClockTime::of("Tessaran 07Jun04 09-05-03.txt", Records());
    EXPECT_FALSE(empty.known());
    EXPECT_TRUE(empty.downloadMoment());
    EXPECT_FALSE(empty.at(0));
    EXPECT_FALSE(ClockTime().at(0));
}

TEST(ClockTime, TheSameNameReadsInTheZoneOfTheSystem) {
    const std::string line = lineOfFlags({1, 0});
    std::string tokyo;
    {
        const LocalTimeZone zone("JST-9");
        tokyo = iso(ClockTime::of("Tessaran 07Jun04 09-05-03.txt", line).at(0));
    }
    const LocalTimeZone zone("EST5EDT,M4.1.0,M10.5.0");
    EXPECT_EQ(tokyo, "2004-06-07T09:03:03+09:00");
    EXPECT_EQ(iso(ClockTime::of("Tessaran 07Jun04 09-05-03.txt", line).at(0)),
              "2004-06-07T09:03:03-04:00");
}

// A stretch of 10 records dated in two runs, with undated records before, between and after
// them; runs that overlap or reach past the end are cut to what is left.
TEST(ClockTime, AStretchDatesTheRecordsOfItsRunsAndNoOthers) {
    const LocalTimeZone zone(kLondon);
    auto msecs = [](int day, int hour, int minute) {
        return QDateTime(QDate(2004, 10, 1).addDays(day - 1), QTime(hour, minute), Qt::LocalTime)
            .toMSecsSinceEpoch();
    };
    const qint64 first = msecs(31, 0, 58);  // BST: the clocks go back at 02:00
    const qint64 later = msecs(32, 0, 58);  // 1 November, GMT
    const ClockTime clock =
        ClockTime::ofRuns(10, {{6, 5, later}, {1, 3, first}, {2, 2, 0}, {4, 0, 0}, {20, 3, 0}});

    EXPECT_EQ(clock.origin(), ClockTime::Origin::Stretch);
    EXPECT_FALSE(clock.downloadMoment());
    EXPECT_TRUE(clock.known());
    EXPECT_EQ(clock.firstTimed(), 1u);
    EXPECT_EQ(clock.datedRuns(),
              (std::vector<DatedRun>{{1, 3, first}, {6, 4, later}}));  // {2, 2} lay inside
    const char* const expected[] = {
        "none",
        "2004-10-31T00:58:00+01:00",
        "2004-10-31T00:59:00+01:00",
        "2004-10-31T01:00:00+01:00",
        "none",
        "none",
        "2004-11-01T00:58:00+00:00",
        "2004-11-01T00:59:00+00:00",
        "2004-11-01T01:00:00+00:00",
        "2004-11-01T01:01:00+00:00",
        "none",  // past the end
    };
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_EQ(iso(clock.at(k)), expected[k]) << k;
    }
    EXPECT_FALSE(ClockTime::ofRuns(3, {}).known());
    EXPECT_EQ(ClockTime::ofRuns(3, {}).firstTimed(), 3u);
    // A file's clock is one run, its last session.
    const ClockTime file =
        ClockTime::of("Tessaran 07Jun04 09-05-03.txt", lineOfFlags({1, 0, 1, 0}));
    EXPECT_EQ(file.origin(), ClockTime::Origin::FileName);
    EXPECT_EQ(
        file.datedRuns(),
        (std::vector<DatedRun>{{2, 2, file.downloadMoment()->toMSecsSinceEpoch() - 120'000}}));
}

}  // namespace
}  // namespace tessaran::datafile

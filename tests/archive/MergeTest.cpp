// The merge of downloads into one history, checked against a simulated logger's truth: each
// record once, dated where any download knew its time, and the same history whatever the
// order of the imports.

#include <gtest/gtest.h>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "ArchiveFixture.h"
#include "ArchiveTruth.h"
#include "archive/Merge.h"
#include "datafile/DataFile.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"

namespace tessaran::testing {
namespace {

using archive::Archive;
using archive::ArchiveError;

// The logger takes one record a minute, so this is both the minutes and the records of a day of
// running.
constexpr std::size_t kDay = 1440;

// The time is local, so call this just where the zone is already London's. The simulated logger
// fills its ring from this moment on: with one chip that is 4095 minutes, to early on 28 March,
// and the day after is the 23-hour one.
QDateTime startOfTest() {
    // The week the clocks go forward, so days of 23 hours are among them.
    return QDateTime(QDate(2026, 3, 25), QTime(6, 0), Qt::LocalTime);
}

class MergeTest : public ArchiveFixture {
  protected:
    // startOfTest() and london() build their moments in local time, so the zone has to be set
    // before a test's body runs and stay until it ends. A fixture member does both, as GoogleTest
    // makes a new fixture for each test.
    LocalTimeZone zone_{kLondon};
};

// One way of using a logger, as a row of the table below. The test makes the ring and play drives
// it, so a row can set the number of chips but not the start of the clock.
struct Scenario {
    const char* name;
    int chips;
    // Runs the logger and downloads it at the moments that make the case.
    std::function<std::vector<RingDownload>(RingLogger&, const QString&)> play;
};

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"daily downloads overlapping by two days", 1,
         [](RingLogger& ring, const QString& folder) {
             std::vector<RingDownload> downloads;
             // The number given to download() is the seconds in the file's name, here 5, 16, 27,
             // 38 and 49, so the names don't fall on one point of the minute. A one-chip ring
             // holds 4095 records, so neighbours share 4095 - 1440 = 2655.
             for (int day = 0; day < 5; ++day) {
                 ring.run(kDay);
                 downloads.push_back(ring.download(folder, 5 + day * 11));
             }
             return downloads;
         }},
        {"a restart after a download: the earlier session is dated by that download", 1,
         [](RingLogger& ring, const QString& folder) {
             std::vector<RingDownload> downloads;
             downloads.push_back(ring.download(folder, 40));
             // These 100 records come after one download and before the restart, so no download
             // has them in its last session. The next download holds 1000 records of the new
             // session and 3095 of the earlier one, of which 2995 are shared with the first
             // download and get their time from it.
             ring.run(100);
             ring.restart();
             ring.run(1000);
             downloads.push_back(ring.download(folder, 3));
             ring.run(1500);
             downloads.push_back(ring.download(folder, 59));
             return downloads;
         }},
        {"switched off and restarted between downloads", 1,
         [](RingLogger& ring, const QString& folder) {
             std::vector<RingDownload> downloads;
             downloads.push_back(ring.download(folder, 12));
             ring.run(500);
             // No records are taken while it is off, so clock time moves on by 300 minutes but the
             // ring does not. The second download has 500 + 800 + 600 = 1900 new records and the
             // third 2000 more, which leaves 195 shared by the first and the third.
             ring.switchOff(300);
             ring.run(800);
             ring.restart();
             ring.run(600);
             downloads.push_back(ring.download(folder, 30));
             ring.run(2000);
             downloads.push_back(ring.download(folder, 1));
             return downloads;
         }},
        {"a gap longer than the ring", 1,
         [](RingLogger& ring, const QString& folder) {
             std::vector<RingDownload> downloads;
             downloads.push_back(ring.download(folder, 20));
             // With 4095 places in the ring, 905 records are overwritten before the next download.
             // The first two downloads share nothing and only their clock times can order them,
             // while the third overlaps the second as usual.
             ring.run(5000);
             downloads.push_back(ring.download(folder, 21));
             ring.run(kDay);
             downloads.push_back(ring.download(folder, 22));
             return downloads;
         }},
        {"two chips, the price changed between downloads", 2,
         [](RingLogger& ring, const QString& folder) {
             std::vector<RingDownload> downloads;
             downloads.push_back(ring.download(folder, 8));
             ring.setPrice(812);
             ring.run(2000);
             downloads.push_back(ring.download(folder, 9));
             ring.run(3000);
             downloads.push_back(ring.download(folder, 10));
             return downloads;
         }},
        {"the price falls between downloads: each record keeps the earliest one's", 1,
         [](RingLogger& ring, const QString& folder) {
             std::vector<RingDownload> downloads;
             downloads.push_back(ring.download(folder, 14));
             // A falling price tells the earliest download's price from the lowest. Records first
             // seen in the second download have to keep 640 though the third, which holds most of
             // them again, says 590.
             ring.setPrice(640);
             ring.run(kDay);
             downloads.push_back(ring.download(folder, 15));
             ring.setPrice(590);
             ring.run(kDay);
             downloads.push_back(ring.download(folder, 16));
             return downloads;
         }},
        {"a restart right after a download", 1,
         [](RingLogger& ring, const QString& folder) {
             std::vector<RingDownload> downloads;
             downloads.push_back(ring.download(folder, 50));
             // No record falls between the download and the restart, so the earlier session's 2655
             // records in the next file are all in the first one too, and none needs to stay
             // undated.
             ring.restart();
             ring.run(kDay);
             downloads.push_back(ring.download(folder, 5));
             ring.run(kDay);
             downloads.push_back(ring.download(folder, 25));
             return downloads;
         }},
        {"a file named otherwise between two downloads", 1,
         [](RingLogger& ring, const QString& folder) {
             std::vector<RingDownload> downloads;
             downloads.push_back(ring.download(folder, 33));
             ring.run(kDay);
             // This name tells no time, so the file has to be placed by its content: it shares
             // 2655 records with the download before it and 2655 with the one after.
             downloads.push_back(ring.download(folder, 34, QStringLiteral("kitchen.txt")));
             ring.run(kDay);
             downloads.push_back(ring.download(folder, 35));
             return downloads;
         }},
    };
    return all;
}

// The orders each scenario is imported in: as downloaded, newest first, shuffled, and twice.
std::vector<std::vector<std::size_t>> ordersOf(std::size_t count) {
    std::vector<std::size_t> inOrder(count);
    for (std::size_t i = 0; i < count; ++i) {
        inOrder[i] = i;
    }
    std::vector<std::size_t> reversed(inOrder.rbegin(), inOrder.rend());
    std::vector<std::size_t> shuffled = inOrder;
    // The fixed seed gives the same shuffle on each run, so a failure in this order can be
    // repeated.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    std::vector<std::size_t> twice = inOrder;
    // The second round goes backwards: three downloads give 0, 1, 2, 2, 1, 0. Each file of that
    // round is a repeat, and repeats must change nothing.
    twice.insert(twice.end(), reversed.begin(), reversed.end());
    return {inOrder, reversed, shuffled, twice};
}

TEST_F(MergeTest, EveryOrderOfImportsGivesTheLoggersTruth) {
    for (const Scenario& scenario : scenarios()) {
        SCOPED_TRACE(scenario.name);
        RingLogger ring(scenario.chips, 11, startOfTest());
        // The logger runs once, before the loop over the orders. Every order then imports the same
        // files, and the ring has reached its final state when it is used as the truth.
        const std::vector<RingDownload> downloads = scenario.play(ring, folder());
        std::optional<std::vector<std::string>> first;
        for (const auto& order : ordersOf(downloads.size())) {
            // Each order needs an empty archive of its own. The variable has the namespace's name,
            // but archive:: still means the namespace, because lookup before :: passes over
            // variables.
            auto archive = freshArchive();
            for (std::size_t i : order) {
                archive->import(archive::kDefaultLoggerName, contentOf(downloads[i]));
            }
            expectHistoryIsTheTruth(*archive, archive::kDefaultLoggerName, ring, downloads);
            const auto text = historyText(archive->history(archive::kDefaultLoggerName));
            if (!first) {
                first = text;
            } else {
                // The truth check above allows for what the downloads could know; this one asks
                // that the orders agree line by line. Comparing inside EXPECT_TRUE keeps a failure
                // short, where EXPECT_EQ would print elements of both histories.
                EXPECT_TRUE(text == *first) << "another order gave another history";
            }
        }
    }
}

// Follows the counts of one import after another. With n places in the ring, the newer file holds
// 200 records of its last session and n - 200 of the earlier one. The last 300 of those were taken
// after the older download, so the two files share n - 500.
TEST_F(MergeTest, EachImportSaysWhatItAddedAndDated) {
    RingLogger ring(1, 5, startOfTest());
    const RingDownload before = ring.download(folder(), 30);
    ring.run(300);
    ring.restart();
    ring.run(200);
    const RingDownload after = ring.download(folder(), 31);
    const std::size_t n = ring.capacity();

    auto archive = freshArchive();
    // The newer file first: its earlier session has no clock time yet.
    const auto newer = archive->import("Shed", contentOf(after));
    EXPECT_EQ(newer.newRecords, n);
    // The file's own last session is dated, but as new records. newlyDated counts records the
    // archive already held without a time, and here it held none.
    EXPECT_EQ(newer.newlyDated, 0u);
    const auto older = archive->import("Shed", contentOf(before));
    // 300 + 200 records were taken between the downloads, so the 500 oldest of the older file had
    // been overwritten by the time of the newer one.
    EXPECT_EQ(older.newRecords, 500u);
    EXPECT_EQ(older.already, n - 500);
    EXPECT_EQ(older.newlyDated, n - 500) << "its last session is the newer file's earlier one";
    const auto again = archive->import("Shed", contentOf(before));
    EXPECT_TRUE(again.repeated);
    EXPECT_EQ(again.newRecords, 0u);

    const auto loggers = archive->loggers();
    // An assertion rather than an expectation, as the lines below index the first element.
    ASSERT_EQ(loggers.size(), 1u);
    EXPECT_EQ(loggers[0].name, "Shed");
    EXPECT_EQ(loggers[0].records, n + 500);
    // The 300 records taken after the older download and before the restart were never in a
    // last session: they stay undated.
    EXPECT_EQ(loggers[0].undated, 300u);
    EXPECT_EQ(loggers[0].sessions, 2u);
    // Three imports but two downloads: the repeated file is not listed again.
    EXPECT_EQ(loggers[0].downloads, 2u);
    const auto downloads = archive->downloads("Shed");
    ASSERT_EQ(downloads.size(), 2u);
    // The older file was imported second and still comes first, since the list goes by when the
    // downloads were taken. Its count below stays 500, so the repeat did not overwrite it with its
    // own 0.
    EXPECT_EQ(downloads[0].name, before.name) << "by moment";
    EXPECT_EQ(downloads[0].newRecords, 500u);
}

// Both loggers start at the same moment and run equally long, so their files cover the same
// minutes with different records. That contradiction is what an import can refuse by.
TEST_F(MergeTest, AnotherLoggersFileIsRefusedAndChangesNothing) {
    RingLogger kitchen(1, 1, startOfTest());
    RingLogger garage(1, 2, startOfTest());
    kitchen.run(kDay);
    garage.run(kDay);
    auto archive = freshArchive();
    archive->import(archive::kDefaultLoggerName, contentOf(kitchen.download(folder(), 10)));
    const auto before = historyText(archive->history(archive::kDefaultLoggerName));

    const RingDownload other = garage.download(folder(), 12);
    try {
        archive->import(archive::kDefaultLoggerName, contentOf(other));
        // Reached only if the import returns. An exception of another type isn't caught here and
        // fails the test as well.
        ADD_FAILURE() << "imported another logger's file";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.kind(), ArchiveError::Kind::Refused);
        EXPECT_NE(std::string(error.what()).find("\"Logger 1\""), std::string::npos)
            << error.what();
        // The message has to name the way out too: the option for giving another logger's name.
        EXPECT_NE(std::string(error.what()).find("--logger"), std::string::npos) << error.what();
    }
    EXPECT_EQ(historyText(archive->history(archive::kDefaultLoggerName)), before);
    EXPECT_EQ(archive->downloads(archive::kDefaultLoggerName).size(), 1u);

    // The very file just refused is accepted under another name, so the refusal left no trace that
    // would make it count as a repeat.
    archive->import("Garage", contentOf(other));
    EXPECT_EQ(archive->loggers().size(), 2u);
}

// Downloaded again while switched off, a logger's file dates its records as if it had run until
// then: the records are the same, so they are kept once, at the earlier download's times.
TEST_F(MergeTest, ADownloadOfASwitchedOffLoggerAddsNothingAndKeepsTheEarlierTimes) {
    RingLogger ring(1, 21, startOfTest());
    const RingDownload running = ring.download(folder(), 10);
    ring.switchOff(600);
    const RingDownload off = ring.download(folder(), 20);
    // Both orders matter: when the switched-off file comes first, its times are already in the
    // archive and the running one has to replace them with earlier ones.
    for (const auto& order : {std::vector{running, off}, std::vector{off, running}}) {
        auto archive = freshArchive();
        for (const RingDownload& d : order) {
            archive->import("L", contentOf(d));
        }
        // Only the running download is given as a source of the truth. The other one's name would
        // put the same records 600 minutes too late.
        expectHistoryIsTheTruth(*archive, "L", ring, {running});
    }
}

TEST_F(MergeTest, AFileNamedOtherwiseStaysUndatedUntilItAligns) {
    RingLogger ring(1, 9, startOfTest());
    const RingDownload copy = ring.download(folder(), 10, QStringLiteral("copy of monday.txt"));
    ring.run(kDay);
    const RingDownload dated = ring.download(folder(), 11);
    // More than the ring holds, so the last file shares nothing with the other two. The copy can
    // get its times only through the download taken a day after it, which shares 2655 records with
    // it.
    ring.run(5000);
    const RingDownload far = ring.download(folder(), 12);

    auto archive = freshArchive();
    archive->import("L", contentOf(copy));
    // The name gives no moment and there is nothing to align with yet, so the whole ring stays
    // undated.
    EXPECT_EQ(archive->loggers()[0].undated, ring.capacity());
    archive->import("L", contentOf(far));
    auto history = archive->history("L");
    // The two files are kept as separate stretches, with no record in common. The assertion also
    // guards front() and back() below.
    ASSERT_EQ(history.size(), 2 * ring.capacity());
    EXPECT_TRUE(history.front().dated()) << "dated stretches come before undated ones";
    EXPECT_FALSE(history.back().dated());

    // The file that links them: its content aligns with the copy's, and its name then dates the
    // session that both belong to.
    archive->import("L", contentOf(dated));
    expectHistoryIsTheTruth(*archive, "L", ring, {copy, dated, far});
}

// The history of each order of the downloads, checked to be one and the same; the first.
std::vector<std::string> sameInEveryOrder(ArchiveFixture& fixture,
                                          const std::vector<RingDownload>& downloads,
                                          std::vector<archive::ImportResult>* inOrder = nullptr) {
    std::optional<std::vector<std::string>> first;
    for (const auto& order : ordersOf(downloads.size())) {
        auto archive = std::make_unique<Archive>(fixture.freshLocationOf());
        for (std::size_t i : order) {
            const auto result = archive->import("L", contentOf(downloads[i]));
            // first is empty until the first order is done, so the results come from the imports
            // in downloaded order alone, one for each download.
            if (inOrder != nullptr && !first) {
                inOrder->push_back(result);
            }
        }
        const auto text = historyText(archive->history("L"));
        if (!first) {
            first = text;
        } else {
            EXPECT_TRUE(text == *first) << "another order gave another history";
        }
    }
    // ordersOf() gives four orders even for no downloads, so first has been set by now.
    return *first;
}

// Records that all hold one value give content nothing to align by: clock time places the
// dated ones, and a restart's earlier session, undated, is taken as the records it repeats
// rather than kept a second time.
TEST_F(MergeTest, RepeatedValuesAreKeptOnceInEveryOrder) {
    // One constant load. Currents are in hundredths of an ampere, so 100 is 1.00 A, while volts
    // are whole.
    struct Steady {
        const char* name;
        int volts, ampsC1, ampsC2;
    };
    for (const Steady& steady :
         {Steady{"240 V and no current", 240, 0, 0}, Steady{"1.00 A on channel 1", 240, 100, 0}}) {
        SCOPED_TRACE(steady.name);
        RingLogger ring(1, 3, startOfTest());
        ring.holdSteady(steady.volts, steady.ampsC1, steady.ampsC2);
        // A full turn of the ring overwrites the varied records it was made with. Without it the
        // first downloads would hold content to align by.
        ring.run(ring.capacity());
        std::vector<RingDownload> downloads;
        for (int day = 0; day < 10; ++day) {
            // The 300 records before this restart come after the download of day 3, so they are in
            // no download's last session.
            if (day == 4) {
                ring.run(300);
                ring.restart();
            }
            ring.run(kDay);
            downloads.push_back(ring.download(folder(), 7 + day * 5));
        }
        std::vector<archive::ImportResult> results;
        const auto history = sameInEveryOrder(*this, downloads, &results);
        // Neighbouring downloads overlap, so the set counts each record once: 4095 of the first, 9
        // x 1440 of the later days and the 300 before the restart make 17355.
        std::set<std::size_t> held;
        for (const RingDownload& d : downloads) {
            held.insert(d.taken.begin(), d.taken.end());
        }
        // Only an upper bound: records of one value can't be told apart, so a history may hold
        // fewer than were taken, but more would mean a duplicate.
        EXPECT_LE(history.size(), held.size()) << "a record kept twice";
        std::size_t undated = 0;
        for (const std::string& line : history) {
            undated += line.find(" - ") != std::string::npos ? 1 : 0;
        }
        // The download of day 4 holds 4095 - 1440 = 2655 records of the session before the
        // restart. Kept a second time as undated, they would go over this limit of 1740.
        EXPECT_LE(undated, 300u + kDay) << "an undated copy of dated records";
        std::size_t assumed = 0;
        for (const auto& result : results) {
            assumed += result.assumed;
        }
        EXPECT_GT(assumed, 0u) << "the import says what it placed by assumption";
    }
}

// Two names' seconds put one record in either of two minutes: a short overlap of dated
// downloads is found whichever side of the half minute each was named, and an undated file is
// found by its content from kShortestOverlap records on, whichever comes first.
TEST_F(MergeTest, ShortOverlapsAlignInEitherOrder) {
    // shared is the number of records both files hold, the newest of the first being the oldest of
    // the second. secondNamed false gives the second file a name without a time.
    struct Case {
        std::size_t shared;
        int firstSeconds, secondSeconds;
        bool secondNamed;
    };
    // Three shared records put the downloads 4092 minutes apart, but seconds 55 and 2 make the
    // names 53 seconds closer, which rounds to 4091. Seconds 5 and 50 err the other way, by 45,
    // and 31 and 1 fall on the half minute itself.
    for (const Case& c : {Case{3, 55, 2, true}, Case{8, 31, 1, true}, Case{11, 45, 14, true},
                          Case{6, 5, 50, true}, Case{archive::kShortestOverlap, 30, 10, false}}) {
        SCOPED_TRACE("shared " + std::to_string(c.shared) + ", seconds " +
                     std::to_string(c.firstSeconds) + " and " + std::to_string(c.secondSeconds));
        RingLogger ring(1, 17, startOfTest());
        const RingDownload first = ring.download(folder(), c.firstSeconds);
        // Leaves exactly c.shared records of the first download in the ring, since each new record
        // overwrites the oldest.
        ring.run(ring.capacity() - c.shared);
        const RingDownload second =
            c.secondNamed ? ring.download(folder(), c.secondSeconds)
                          : ring.download(folder(), c.secondSeconds, QStringLiteral("copy.txt"));
        for (const auto& order : {std::vector{first, second}, std::vector{second, first}}) {
            auto archive = freshArchive();
            for (const RingDownload& d : order) {
                archive->import("L", contentOf(d));
            }
            expectHistoryIsTheTruth(*archive, "L", ring, order);
        }
    }
}

// A time of October 2026 on the local clock. Between 01:00 and 02:00 on the 25th it would be
// ambiguous, so the test below builds that moment from UTC instead.
QDateTime london(int day, int hour, int minute) {
    return QDateTime(QDate(2026, 10, day), QTime(hour, minute), Qt::LocalTime);
}

// The night the clocks go back, 01:20:42 comes twice. A download named then is read as the
// session's other downloads agree, in every order; alone, as the earlier hour, and the import
// says so. The program's own download recorded its true moment and is never in doubt.
TEST_F(MergeTest, ANameInTheRepeatedHourIsReadAsTheSessionsOtherDownloadsAgree) {
    struct Case {
        const char* name;
        int extraMinutes;  // past the first 01:20
        int laterDownloads;
        bool recorded;
    };
    // The second 01:20 alone appears only as recorded: by its name it would be read as the first,
    // an hour early, and the history would not be the truth.
    for (const Case& c : {Case{"the first 01:20, six downloads after", 0, 6, false},
                          Case{"the second 01:20, six downloads after", 60, 6, false},
                          Case{"the first 01:20 alone", 0, 0, false},
                          Case{"the second 01:20 alone, recorded by the program", 60, 0, true}}) {
        SCOPED_TRACE(c.name);
        // Restarted at 20:10 on 24 October, downloaded at 01:20:42 (BST or GMT).
        const QDateTime restart = london(24, 20, 10);
        // Begins 4095 minutes early, so the ring is full and its clock stands at 20:10 when the
        // restart opens the session.
        RingLogger ring(1, 8, restart.addSecs(-60LL * 4095));
        ring.restart();
        // 00:20 UTC is 01:20 in summer time, the first of the two. Given in UTC, the moment has
        // one meaning.
        const QDateTime firstTwenty = QDateTime::fromMSecsSinceEpoch(
            QDateTime(QDate(2026, 10, 25), QTime(0, 20), Qt::UTC).toMSecsSinceEpoch());
        // From 20:10 to the first 01:20 is 310 minutes, and so 310 records; the second 01:20 takes
        // 370.
        ring.run(
            static_cast<std::size_t>((firstTwenty.toMSecsSinceEpoch() - ring.nowMs()) / 60'000) +
            static_cast<std::size_t>(c.extraMinutes));
        std::vector<RingDownload> downloads{ring.download(folder(), 42)};
        // Either hour has to give this same name, or the case would not be testing the ambiguity.
        ASSERT_NE(downloads[0].name.find("25Oct26 01-20-42"), std::string::npos);
        for (int d = 0; d < c.laterDownloads; ++d) {
            // There is no restart from here on, so the later downloads end in the same session and
            // their unambiguous names can settle its hour.
            ring.run(kDay);
            downloads.push_back(ring.download(folder(), 3 + d * 7));
        }
        for (const auto& order : ordersOf(downloads.size())) {
            auto archive = freshArchive();
            for (std::size_t i : order) {
                archive::DataFileContent content = contentOf(downloads[i]);
                if (c.recorded && i == 0) {
                    content.recordedMomentMs = downloads[0].momentMs;
                }
                const auto result = archive->import("L", content);
                // Tested only for a lone download on its first import: the last order brings the
                // file twice, and a repeat is left out. With other downloads, the answer may
                // depend on which came before.
                if (i == 0 && !result.repeated && c.laterDownloads == 0) {
                    EXPECT_EQ(result.earlierHour, !c.recorded) << "the import says so";
                }
            }
            expectHistoryIsTheTruth(*archive, "L", ring, downloads);
            const auto kept = archive->downloads("L");
            // The earliest download comes first in the list. Its dating is the one reached after
            // all imports, so it must be RepeatedHour even in the order where it was imported
            // before any other.
            EXPECT_EQ(kept.front().dating, c.recorded              ? archive::Dating::Recorded
                                           : c.laterDownloads == 0 ? archive::Dating::EarlierHour
                                                                   : archive::Dating::RepeatedHour);
        }
    }
}

// Every refusal leaves the archive as it was and says why, naming the logger.
TEST_F(MergeTest, RefusalsByReason) {
    // says is the part of the message that tells this refusal from the others; the logger's name
    // is checked for every case.
    struct Case {
        const char* reason;
        // The downloads the archive holds, then the one refused.
        std::function<std::pair<std::vector<RingDownload>, RingDownload>(const QString&)> play;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"another logger, overlapping in time",
         [](const QString& folder) {
             RingLogger kitchen(1, 1, startOfTest());
             RingLogger garage(1, 2, startOfTest());
             return std::pair{std::vector{kitchen.download(folder, 10)},
                              garage.download(folder, 20)};
         },
         "differ in content"},
        {"another logger, by the ring: taken an hour later, sharing nothing",
         [](const QString& folder) {
             RingLogger kitchen(1, 1, startOfTest());
             RingLogger garage(1, 2, startOfTest());
             const RingDownload held = kitchen.download(folder, 10);
             garage.restart();
             // An hour overwrites just 60 records, so the same logger's file would still share
             // 4035 with the kitchen's. Sharing none shows that it is another logger, though its
             // last session overlaps nothing in time.
             garage.run(30);  // its last session begins after the kitchen's download
             garage.run(30);
             return std::pair{std::vector{held}, garage.download(folder, 40)};
         },
         "cannot be logger \"L\"'s"},
        {"times out of order",
         [](const QString& folder) {
             RingLogger ring(1, 4, startOfTest());
             const RingDownload first = ring.download(folder, 10);
             ring.restart();
             ring.run(kDay);
             const RingDownload second = ring.download(folder, 11);
             // The same records, named two days earlier.
             const QDateTime early = QDateTime::fromMSecsSinceEpoch(*second.momentMs).addDays(-2);
             // The ring hasn't run since the second download, so the content is the same. The name
             // now says that the last session ended a day before the first download, yet that
             // session began after it.
             const RingDownload misnamed = ring.download(
                 folder, 11,
                 QString::fromStdString(datafile::fileName(early, datafile::monthNameTable())));
             return std::pair{std::vector{first, second}, misnamed};
         },
         "out of order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto [held, refused] = c.play(folder());
        auto archive = freshArchive();
        // These must all be accepted: an exception here is outside the try block and fails the
        // test.
        for (const RingDownload& d : held) {
            archive->import("L", contentOf(d));
        }
        const auto before = historyText(archive->history("L"));
        try {
            archive->import("L", contentOf(refused));
            ADD_FAILURE() << "imported";
        } catch (const ArchiveError& error) {
            EXPECT_EQ(error.kind(), ArchiveError::Kind::Refused);
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("\"L\""), std::string::npos) << error.what();
        }
        EXPECT_EQ(historyText(archive->history("L")), before);
        EXPECT_EQ(archive->downloads("L").size(), held.size());
    }
}

// Stretches that each agree with a download but not with each other cannot be joined by it.
TEST(MergeRules, ADownloadJoiningTwoStretchesThatDisagreeIsRefused) {
    // Record i has volts0 + from + i as its second value and the rest constant, so runs agree
    // where these sums do: run(80, 20, 100) gives 180 to 199, just as the last 20 records of
    // run(0, 100, 100).
    const auto run = [](std::uint16_t from, std::uint16_t count, std::uint16_t volts0) {
        std::vector<archive::Fields> records;
        for (std::uint16_t i = 0; i < count; ++i) {
            records.push_back({{0, static_cast<std::uint16_t>(volts0 + from + i), 1, 2}});
        }
        return records;
    };
    archive::Download x;
    x.records = run(0, 100, 100);  // s[0..100)
    archive::Download y;
    // The values 3070 to 3079 stand where x has 170 to 179, so y ends like x but contradicts it
    // just before. That keeps the two apart as separate islands.
    y.records = run(70, 10, 3000);  // r[0..10), then s[80..100)
    const auto tail = run(80, 20, 100);
    y.records.insert(y.records.end(), tail.begin(), tail.end());
    archive::Download z;
    z.records = run(80, 20, 100);  // s[80..100): both hold it
    archive::LoggerHistory history;
    ASSERT_FALSE(archive::merge(history, x).refused());
    ASSERT_FALSE(archive::merge(history, y).refused());
    // The case depends on this: with a single island there would be nothing for z to join.
    ASSERT_EQ(history.islands.size(), 2u);
    const auto before = history.islands;
    const auto result = archive::merge(history, z);
    EXPECT_EQ(result.refusal, archive::Refusal::JoinsDisagreeing);
    // The merge works on the caller's history directly, so a refusal must leave it exactly as it
    // was.
    EXPECT_EQ(history.islands, before);
}

}  // namespace
}  // namespace tessaran::testing

// The merge of downloads into one history, checked against a simulated logger's truth: each
// record once, dated where any download knew its time, and the same history whatever the
// order of the imports.

#include <gtest/gtest.h>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <functional>
#include <random>

#include "ArchiveFixture.h"
#include "ArchiveTruth.h"
#include "archive/Merge.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"

namespace tessaran::testing {
namespace {

using archive::Archive;
using archive::ArchiveError;

constexpr std::size_t kDay = 1440;

QDateTime startOfTest() {
    // The week the clocks go forward, so days of 23 hours are among them.
    return QDateTime(QDate(2026, 3, 25), QTime(6, 0), Qt::LocalTime);
}

archive::DataFileContent contentOf(const RingDownload& d) {
    return {d.path.toStdString(), d.price, d.dataLine};
}

class MergeTest : public ArchiveFixture {
  protected:
    LocalTimeZone zone_{kLondon};
};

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
        {"a file named otherwise between two downloads", 1,
         [](RingLogger& ring, const QString& folder) {
             std::vector<RingDownload> downloads;
             downloads.push_back(ring.download(folder, 33));
             ring.run(kDay);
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
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    std::vector<std::size_t> twice = inOrder;
    twice.insert(twice.end(), reversed.begin(), reversed.end());
    return {inOrder, reversed, shuffled, twice};
}

TEST_F(MergeTest, EveryOrderOfImportsGivesTheLoggersTruth) {
    for (const Scenario& scenario : scenarios()) {
        SCOPED_TRACE(scenario.name);
        RingLogger ring(scenario.chips, 11, startOfTest());
        const std::vector<RingDownload> downloads = scenario.play(ring, folder());
        std::optional<std::vector<std::string>> first;
        for (const auto& order : ordersOf(downloads.size())) {
            auto archive = freshArchive();
            for (std::size_t i : order) {
                archive->import(archive::kDefaultLoggerName, contentOf(downloads[i]));
            }
            expectHistoryIsTheTruth(*archive, archive::kDefaultLoggerName, ring, downloads);
            const auto text = historyText(archive->history(archive::kDefaultLoggerName));
            if (!first) {
                first = text;
            } else {
                EXPECT_TRUE(text == *first) << "another order gave another history";
            }
        }
    }
}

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
    EXPECT_EQ(newer.newlyDated, 0u);
    const auto older = archive->import("Shed", contentOf(before));
    EXPECT_EQ(older.newRecords, 500u);
    EXPECT_EQ(older.already, n - 500);
    EXPECT_EQ(older.newlyDated, n - 500) << "its last session is the newer file's earlier one";
    const auto again = archive->import("Shed", contentOf(before));
    EXPECT_TRUE(again.repeated);
    EXPECT_EQ(again.newRecords, 0u);

    const auto loggers = archive->loggers();
    ASSERT_EQ(loggers.size(), 1u);
    EXPECT_EQ(loggers[0].name, "Shed");
    EXPECT_EQ(loggers[0].records, n + 500);
    // The 300 records taken after the older download and before the restart were never in a
    // last session: they stay undated.
    EXPECT_EQ(loggers[0].undated, 300u);
    EXPECT_EQ(loggers[0].sessions, 2u);
    EXPECT_EQ(loggers[0].downloads, 2u);
    const auto downloads = archive->downloads("Shed");
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_EQ(downloads[0].name, before.name) << "by moment";
    EXPECT_EQ(downloads[0].newRecords, 500u);
}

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
        ADD_FAILURE() << "imported another logger's file";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.kind(), ArchiveError::Kind::Refused);
        EXPECT_NE(std::string(error.what()).find("\"Logger 1\""), std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find("--logger"), std::string::npos) << error.what();
    }
    EXPECT_EQ(historyText(archive->history(archive::kDefaultLoggerName)), before);
    EXPECT_EQ(archive->downloads(archive::kDefaultLoggerName).size(), 1u);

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
    for (const auto& order : {std::vector{running, off}, std::vector{off, running}}) {
        auto archive = freshArchive();
        for (const RingDownload& d : order) {
            archive->import("L", contentOf(d));
        }
        expectHistoryIsTheTruth(*archive, "L", ring, {running});
    }
}

TEST_F(MergeTest, AFileNamedOtherwiseStaysUndatedUntilItAligns) {
    RingLogger ring(1, 9, startOfTest());
    const RingDownload copy = ring.download(folder(), 10, QStringLiteral("copy of monday.txt"));
    ring.run(kDay);
    const RingDownload dated = ring.download(folder(), 11);
    ring.run(5000);
    const RingDownload far = ring.download(folder(), 12);

    auto archive = freshArchive();
    archive->import("L", contentOf(copy));
    EXPECT_EQ(archive->loggers()[0].undated, ring.capacity());
    archive->import("L", contentOf(far));
    auto history = archive->history("L");
    ASSERT_EQ(history.size(), 2 * ring.capacity());
    EXPECT_TRUE(history.front().dated()) << "dated stretches come before undated ones";
    EXPECT_FALSE(history.back().dated());

    archive->import("L", contentOf(dated));
    expectHistoryIsTheTruth(*archive, "L", ring, {copy, dated, far});
}

}  // namespace
}  // namespace tessaran::testing

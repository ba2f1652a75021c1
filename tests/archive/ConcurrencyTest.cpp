// Several programs importing into one archive at the same moment, none of which found it made:
// they end with the archive that importing the same files one after the other gives.

#include <gtest/gtest.h>
#include <QDateTime>
#include <QProcess>
#include <algorithm>
#include <random>
#include <set>
#include <thread>

#include "ArchiveContents.h"
#include "ArchiveFixture.h"
#include "ArchiveTruth.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"

namespace tessaran::testing {
namespace {

using archive::Archive;

class ConcurrencyTest : public ArchiveFixture {
  protected:
    LocalTimeZone zone_{kLondon};
};

TEST_F(ConcurrencyTest, ProgramsImportingAtOnceEndWithTheArchiveOfOneAfterTheOther) {
    const QDateTime start(QDate(2026, 5, 4), QTime(7, 0), Qt::LocalTime);
    // One logger downloaded daily, with a restart and a time switched off among the days, and
    // a second logger beside it, so that new loggers, new downloads and merges all meet.
    RingLogger first(1, 11, start);
    RingLogger second(1, 12, start, 812);
    std::vector<RingDownload> firstDownloads;
    std::vector<RingDownload> secondDownloads;
    for (int day = 0; day < 8; ++day) {
        first.run(day == 3 ? 700 : 1440);
        if (day == 3) {
            first.switchOff(300);
            first.run(440);
        }
        firstDownloads.push_back(first.download(folder(), 10 + day));
        second.run(1000);
        secondDownloads.push_back(second.download(folder(), 40 + day));
    }

    // Four programs, each with most of the first logger's files in an order of its own (so every
    // file is imported by several at once), and a fifth with the second logger's.
    const QString location = freshLocation();
    std::vector<QStringList> argumentLists;
    std::mt19937 random(5);
    for (std::size_t c = 0; c < 4; ++c) {
        std::vector<RingDownload> mine;
        for (std::size_t d = 0; d < firstDownloads.size(); ++d) {
            if (d % 4 != c) {
                mine.push_back(firstDownloads[d]);
            }
        }
        std::shuffle(mine.begin(), mine.end(), random);
        argumentLists.push_back({location, QString::fromUtf8(archive::kDefaultLoggerName)});
        for (const RingDownload& d : mine) {
            argumentLists.back() << d.path;
        }
    }
    argumentLists.push_back({location, QStringLiteral("Logger 2")});
    for (const RingDownload& d : secondDownloads) {
        argumentLists.back() << d.path;
    }
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QStringList& arguments : argumentLists) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->start(QStringLiteral(TESSARAN_IMPORT_CHILD), arguments);
    }
    for (auto& child : children) {
        ASSERT_TRUE(child->waitForReadyRead(30000)) << "a child did not start";
    }
    for (auto& child : children) {  // all at once: none has opened the archive yet
        child->write("go\n");
        child->waitForBytesWritten(10000);
    }
    for (auto& child : children) {
        ASSERT_TRUE(child->waitForFinished(120000));
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    }

    // One after the other, into an SQLite file.
    Archive sequential(folder() + QStringLiteral("/one-after-the-other.sqlite"));
    for (const RingDownload& d : firstDownloads) {
        sequential.import(archive::kDefaultLoggerName, {d.path.toStdString(), d.price, d.dataLine});
    }
    for (const RingDownload& d : secondDownloads) {
        sequential.import("Logger 2", {d.path.toStdString(), d.price, d.dataLine});
    }

    const auto shared = reopen(location);
    EXPECT_EQ(contentsOf(*shared), contentsOf(sequential));
    expectHistoryIsTheTruth(*shared, archive::kDefaultLoggerName, first, firstDownloads);
    expectHistoryIsTheTruth(*shared, "Logger 2", second, secondDownloads);
}

// A reader reads one state of the archive while another program imports: what its queries
// give one after the other agree, and are the archive after some number of those imports.
TEST_F(ConcurrencyTest, AReaderSeesOneStateTheArchiveHadWhileAnotherProgramImports) {
    RingLogger ring(3, 21, QDateTime(QDate(2026, 5, 4), QTime(7, 0), Qt::LocalTime));
    std::vector<RingDownload> downloads;
    for (int day = 0; day < 16; ++day) {
        ring.run(1440);
        downloads.push_back(ring.download(folder(), 10 + day));
    }
    std::set<std::size_t> states{0};  // the record counts the archive passes through
    {
        Archive sequential(folder() + QStringLiteral("/one-after-the-other.sqlite"));
        for (const RingDownload& d : downloads) {
            sequential.import(archive::kDefaultLoggerName,
                              {d.path.toStdString(), d.price, d.dataLine});
            states.insert(sequential.loggers().front().records);
        }
    }
    const QString location = freshLocation();
    { Archive made(location); }  // made, so the reader finds an archive from the start
    QStringList arguments{location, QString::fromUtf8(archive::kDefaultLoggerName)};
    for (const RingDownload& d : downloads) {
        arguments << d.path;
    }
    QProcess importer;
    importer.start(QStringLiteral(TESSARAN_IMPORT_CHILD), arguments);
    ASSERT_TRUE(importer.waitForReadyRead(30000));
    importer.write("go\n");
    importer.waitForBytesWritten(10000);
    std::set<std::size_t> seen;
    int reads = 0;
    while (importer.state() != QProcess::NotRunning || reads == 0) {
        Archive reader(location, archive::Access::ReadOnly);
        const auto loggers = reader.loggers();
        const std::size_t listed = loggers.empty() ? 0 : loggers.front().records;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));  // an import may end here
        std::size_t added = 0;
        std::size_t held = 0;
        if (!loggers.empty()) {
            for (const archive::DownloadInfo& d : reader.downloads(archive::kDefaultLoggerName)) {
                added += d.newRecords;
            }
            held = reader.history(archive::kDefaultLoggerName).size();
        }
        ASSERT_EQ(added, listed) << "read " << reads;
        ASSERT_EQ(held, listed) << "read " << reads;
        EXPECT_TRUE(states.contains(listed)) << listed;
        seen.insert(listed);
        ++reads;
        importer.waitForFinished(0);
    }
    EXPECT_EQ(importer.exitCode(), 0) << importer.readAllStandardError().toStdString();
    RecordProperty("states_seen", static_cast<int>(seen.size()));
}

}  // namespace
}  // namespace tessaran::testing

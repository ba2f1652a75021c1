// Several programs importing into one archive at the same moment, none of which found it made:
// they end with the archive that importing the same files one after the other gives.

#include <gtest/gtest.h>
#include <QDateTime>
#include <QProcess>
#include <algorithm>
#include <random>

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

}  // namespace
}  // namespace tessaran::testing

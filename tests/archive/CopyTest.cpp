// A machine's archive copied into another (on the server run: an SQLite file into the server):
// everything, once; a repeated copy changes nothing; a target with other records is refused.

#include <gtest/gtest.h>
#include <QDateTime>

#include "ArchiveContents.h"
#include "ArchiveFixture.h"
#include "archive/Copy.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"

namespace tessaran::testing {
namespace {

using archive::Archive;
using archive::ArchiveError;

class CopyTest : public ArchiveFixture {
  protected:
    // An SQLite archive of two loggers, with undated records and two sessions among them.
    QString machineArchive() {
        const QString location = folder() + QStringLiteral("/machine.sqlite");
        Archive archive(location);
        RingLogger workshop(1, 31, QDateTime(QDate(2026, 2, 2), QTime(8, 0), Qt::LocalTime));
        for (int day = 0; day < 3; ++day) {
            workshop.run(day == 1 ? 300 : 1440);
            if (day == 1) {
                workshop.restart();
                workshop.run(900);
            }
            importInto(archive, "Workshop", workshop.download(folder(), 7 + day));
        }
        RingLogger office(2, 32, QDateTime(QDate(2026, 2, 3), QTime(8, 0), Qt::LocalTime), 905);
        importInto(archive, "Office", office.download(folder(), 0, "office notes.txt"));
        return location;
    }
    static void importInto(Archive& archive, const std::string& logger, const RingDownload& d) {
        archive.import(logger, {d.path.toStdString(), d.price, d.dataLine});
    }
    LocalTimeZone zone_{kLondon};
};

TEST_F(CopyTest, EverythingArrivesOnceAndACopyRepeatedChangesNothing) {
    const QString from = machineArchive();
    const QString to = freshLocation();
    const archive::CopyResult copied = archive::copyArchive(from, to);
    EXPECT_FALSE(copied.alreadyThere);
    EXPECT_EQ(copied.loggers, 2u);
    EXPECT_EQ(copied.downloads, 4u);

    Archive source(from);
    const std::vector<std::string> expected = contentsOf(source);
    std::size_t records = 0;
    for (const auto& logger : source.loggers()) {
        records += logger.records;
    }
    EXPECT_EQ(copied.records, records);
    EXPECT_EQ(contentsOf(*reopen(to)), expected);
    EXPECT_TRUE(archive::copyArchive(from, to).alreadyThere);
    EXPECT_EQ(contentsOf(*reopen(to)), expected);

    // The copy goes on as an archive of its own: a later download merges into it.
    const auto target = reopen(to);
    RingLogger later(1, 99, QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::LocalTime));
    importInto(*target, "Workshop 2", later.download(folder(), 30));
    EXPECT_EQ(target->loggers().size(), 3u);
}

TEST_F(CopyTest, ATargetHoldingOtherRecordsIsRefusedAndKeptAsItWas) {
    const QString from = machineArchive();
    const QString to = freshLocation();
    std::vector<std::string> before;
    {
        const auto target = reopen(to);
        RingLogger other(1, 77, QDateTime(QDate(2026, 2, 2), QTime(8, 0), Qt::LocalTime));
        importInto(*target, "Workshop", other.download(folder(), 44, "other.txt"));
        before = contentsOf(*target);
    }
    try {
        archive::copyArchive(from, to);
        ADD_FAILURE() << "copied into an archive with other records";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.kind(), ArchiveError::Kind::Refused);
        EXPECT_NE(std::string(error.what()).find("already holds other records"), std::string::npos);
    }
    EXPECT_EQ(contentsOf(*reopen(to)), before);
}

}  // namespace
}  // namespace tessaran::testing

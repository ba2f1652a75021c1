// A machine's archive copied into another (on the server run: an SQLite file into the server):
// everything, once; a repeated copy changes nothing; a target with other records is refused.

#include <gtest/gtest.h>
#include <QDateTime>

#include "ArchiveContents.h"
#include "ArchiveFixture.h"
#include "archive/ArchiveConnection.h"
#include "archive/Copy.h"
#include "archive/Sql.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"

namespace tessaran::testing {
namespace {

using archive::Archive;
using archive::ArchiveError;

// Builds an SQLite archive of two loggers, copies it to another location with copyArchive(), and
// compares the two through contentsOf(), which reads an archive into a list of strings.
// machineArchive() supplies the source as a path, and a test opens archives on that path or on the
// target when it has something to read or import. One test copies into an empty target twice, one
// into a target that already has records, and one with a logger name written past the import
// checks.
class CopyTest : public ArchiveFixture {
  protected:
    // An SQLite archive of two loggers, with undated records and two sessions among them.
    QString machineArchive() {
        const QString location = folder() + QStringLiteral("/machine.sqlite");
        Archive archive(location);
        RingLogger workshop(1, 31, QDateTime(QDate(2026, 2, 2), QTime(8, 0), Qt::LocalTime));
        // Days 0 and 2 run 1440 straight through. Day 1 runs 300, restarts and runs 900 more, so
        // the second Workshop download has a session boundary inside it.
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
        // The local Archive is destroyed as the function returns, so the caller gets a path that
        // this helper no longer holds open.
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
    // Three Workshop downloads, one for each pass of the loop, and one from Office.
    EXPECT_EQ(copied.downloads, 4u);

    Archive source(from);
    const std::vector<std::string> expected = contentsOf(source);
    // Summed from the source's own listing, so the check still holds if the simulated loggers are
    // changed to give other record counts.
    std::size_t records = 0;
    for (const auto& logger : source.loggers()) {
        records += logger.records;
    }
    EXPECT_EQ(copied.records, records);
    EXPECT_EQ(contentsOf(*reopen(to)), expected);
    // The flag alone would not show that nothing was written, so the contents are compared once
    // more after the second copy.
    EXPECT_TRUE(archive::copyArchive(from, to).alreadyThere);
    EXPECT_EQ(contentsOf(*reopen(to)), expected);

    // The copy goes on as an archive of its own: a later download merges into it.
    const auto target = reopen(to);
    RingLogger later(1, 99, QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::LocalTime));
    // Filed under a name the copy did not bring, so the target goes from two loggers to three.
    // This needs the copied archive to accept writes like one made by imports.
    importInto(*target, "Workshop 2", later.download(folder(), 30));
    EXPECT_EQ(target->loggers().size(), 3u);
}

TEST_F(CopyTest, ATargetHoldingOtherRecordsIsRefusedAndKeptAsItWas) {
    const QString from = machineArchive();
    const QString to = freshLocation();
    std::vector<std::string> before;
    {
        const auto target = reopen(to);
        // The same logger name and start time as the Workshop of machineArchive(), but 77 in place
        // of 31 as the second argument. Name and time therefore agree while the records differ,
        // and the refusal has to come from the records.
        RingLogger other(1, 77, QDateTime(QDate(2026, 2, 2), QTime(8, 0), Qt::LocalTime));
        importInto(*target, "Workshop", other.download(folder(), 44, "other.txt"));
        // Read while the target is still open; the block then closes it before copyArchive() opens
        // the same location.
        before = contentsOf(*target);
    }
    try {
        archive::copyArchive(from, to);
        ADD_FAILURE() << "copied into an archive with other records";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.kind(), ArchiveError::Kind::Refused);
        EXPECT_NE(std::string(error.what()).find("already holds other records"), std::string::npos);
    }
    // Catches a copy that wrote some rows before it noticed the conflict.
    EXPECT_EQ(contentsOf(*reopen(to)), before);
}

TEST_F(CopyTest, NamesHaveOneLimitOnEitherEngineAndLongerOnesOfOlderArchivesStillCopy) {
    RingLogger ring(1, 41, QDateTime(QDate(2026, 4, 6), QTime(8, 0), Qt::LocalTime));
    const RingDownload d = ring.download(folder(), 3);
    const archive::DataFileContent file{d.path.toStdString(), d.price, d.dataLine};
    std::string longest;
    // The result has kLoggerNameMax characters but twice as many bytes. A limit counted in bytes
    // would refuse it at the import below, which has to succeed.
    for (std::size_t c = 0; c < archive::kLoggerNameMax; ++c) {
        longest += "\xc3\xa9";  // é: characters are counted, not bytes
    }
    const auto archive = freshArchive();
    archive->import(longest, file);
    // Each case breaks one limit and keeps to the other: a logger name one character too long with
    // an ordinary file name, then a short logger name with a file name one character too long.
    const struct {
        std::string logger;
        std::string fileName;
    } refused[] = {
        {longest + "e", d.name},
        {"Workshop", std::string(archive::kFileNameMax + 1, 'f')},
    };
    for (const auto& c : refused) {
        try {
            archive->import(c.logger, {c.fileName, d.price, d.dataLine});
            ADD_FAILURE() << "took a name of " << c.logger.size() << " and " << c.fileName.size();
        } catch (const ArchiveError& error) {
            EXPECT_EQ(error.kind(), ArchiveError::Kind::Usage);
            EXPECT_NE(std::string(error.what()).find("longer than the archive takes"),
                      std::string::npos)
                << error.what();
        }
    }
    EXPECT_THROW(archive->renameLogger(longest, longest + "e"), ArchiveError);
    // Still only the logger with the longest allowed name: the refused import for Workshop must
    // not leave an empty logger behind.
    EXPECT_EQ(archive->loggers().size(), 1u);

    // An SQLite file an earlier program wrote could hold any length; so may the target.
    const QString old = folder() + QStringLiteral("/old.sqlite");
    {
        Archive earlier(old);
        earlier.import("Workshop", file);
    }
    const std::string unlimited(500, 'w');
    QSqlDatabase database = archive::openConnection(old);
    {
        // Written in plain SQL because import() and renameLogger() both check the length. The
        // UPDATE needs no WHERE, as this archive has a single logger. The block ends the
        // statement's life before the connection is closed.
        archive::Statement rename(database, QStringLiteral("UPDATE loggers SET name = ?"));
        rename.bind(QString::fromStdString(unlimited));
        rename.run();
    }
    archive::closeConnection(database);
    const QString to = freshLocation();
    EXPECT_EQ(archive::copyArchive(old, to).loggers, 1u);
    EXPECT_EQ(reopen(to)->loggers().front().name, unlimited);
}

}  // namespace
}  // namespace tessaran::testing

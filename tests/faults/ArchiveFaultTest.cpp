// An import stopped part way leaves the archive as it was before that import: the program
// killed (SIGKILL) at moments through a run of imports, and a disk that fills during one.

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <thread>

#include "FaultDisk.h"
#include "archive/Archive.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"

namespace tessaran::testing {
namespace {

using archive::Archive;

// The history of every logger of an archive, as one digest.
QByteArray digestOf(Archive& archive) {
    // Names and records go into the hash in the order the archive returns them, so two archives
    // give the same digest when they hold the same history in the same order.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const archive::LoggerInfo& logger : archive.loggers()) {
        hash.addData(QByteArray::fromStdString(logger.name));
        for (const archive::ArchivedRecord& record : archive.history(logger.name)) {
            // A record without a time is hashed with -1, so gaining or losing a time changes the
            // digest as much as a changed field does.
            const std::string line = datafile::recordText(record.fields) +
                                     std::to_string(record.timeMs.value_or(-1)) + " " +
                                     std::to_string(record.session);
            hash.addData(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
        }
    }
    return hash.result();
}

archive::DataFileContent contentOf(const RingDownload& d) {
    return {d.name, d.price, d.dataLine};
}

// Daily downloads of a nine-chip logger, each a large import.
std::vector<RingDownload> dailyDownloads(const QString& folder, int days) {
    // One logger runs on through all the days, so the downloads are successive states of the same
    // ring, 1440 minutes apart, and must be imported in this order to match the reference digests.
    RingLogger ring(9, 3, QDateTime(QDate(2026, 5, 1), QTime(0, 0)));
    std::vector<RingDownload> downloads;
    for (int day = 0; day < days; ++day) {
        ring.run(1440);
        downloads.push_back(ring.download(folder, 10 + day));
    }
    return downloads;
}

// The digest after each number of imports, from none to all.
std::vector<QByteArray> digestsAfterEachImport(const QString& location,
                                               const std::vector<RingDownload>& downloads) {
    Archive archive(location);
    // The first entry is the empty archive, so digests[n] is the state after n imports: 8
    // downloads give 9 digests.
    std::vector<QByteArray> digests{digestOf(archive)};
    for (const RingDownload& d : downloads) {
        archive.import(archive::kDefaultLoggerName, contentOf(d));
        digests.push_back(digestOf(archive));
    }
    return digests;
}

// The fixture holds London time while a test runs, since the QDateTime given to the ring is a
// local time. The archives opened in a test body are closed before folder_ is destroyed and
// removes its files.
class ArchiveFaults : public ::testing::Test {
  protected:
    LocalTimeZone zone_{kLondon};
    QTemporaryDir folder_;
};

TEST_F(ArchiveFaults, AKilledImportLeavesTheArchiveAsAfterTheImportsBeforeIt) {
    const auto downloads = dailyDownloads(folder_.path(), 8);
    const auto expected = digestsAfterEachImport(folder_.filePath("reference.sqlite"), downloads);
    QStringList files;
    for (const RingDownload& d : downloads) {
        files << d.path;
    }
    // Where a kill lands depends on the machine's speed: before the archive exists, between
    // imports or inside one. The test therefore accepts any whole number of finished imports and
    // expects no particular one for a delay.
    for (const int afterMs : {40, 120, 250, 400, 700}) {
        SCOPED_TRACE("killed after " + std::to_string(afterMs) + " ms");
        // Each delay has an archive of its own, so no round starts from what an earlier one left.
        const QString location = folder_.filePath(QStringLiteral("killed-%1.sqlite").arg(afterMs));
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(QStringLiteral(TESSARAN_PROGRAM),
                      QStringList{"archive", "add", "--archive", location} + files);
        // The process must be running before its id is used: QProcess gives 0 for one that is not,
        // and kill with 0 would signal the test's own process group.
        ASSERT_TRUE(program.waitForStarted());
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
        // The killed process must be gone, and its file locks with it, before this process opens
        // the same archive.
        program.waitForFinished();
        if (!QFile::exists(location)) {
            continue;  // killed before it made the archive
        }
        Archive archive(location);
        const QByteArray digest = digestOf(archive);
        // A match at index n means that the first n downloads were kept whole; a half-written
        // import matches none of the nine digests.
        const auto found = std::find(expected.begin(), expected.end(), digest);
        ASSERT_NE(found, expected.end()) << "a part of an import was kept";
        // The imports that were lost go in as if nothing had happened.
        for (const RingDownload& d : downloads) {
            // All eight go in again, including those that survived. If three were kept, downloads
            // 0 to 2 are repeated before 3 to 7 are added, so the final comparison also shows that
            // a repeated import changes nothing.
            archive.import(archive::kDefaultLoggerName, contentOf(d));
        }
        EXPECT_EQ(digestOf(archive), expected.back());
    }
}

TEST_F(ArchiveFaults, AnImportOnAFullDiskFailsAndLeavesTheArchiveAsItWas) {
    if (const std::string why = FaultDisk::unavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const auto downloads = dailyDownloads(folder_.path(), 3);
    const auto expected = digestsAfterEachImport(folder_.filePath("reference.sqlite"), downloads);
    FaultDisk disk(8 << 20);
    const QString location = disk.pathOf(QStringLiteral("TessaranArchive.sqlite"));
    {
        // The block closes the archive before the disk is filled, so the later attempts start from
        // a finished database file.
        Archive archive(location);
        archive.import(archive::kDefaultLoggerName, contentOf(downloads[0]));
    }
    disk.fill(4096);
    // The second attempt opens an archive on which an import has just failed, so one failure must
    // neither damage the file nor let the next import through.
    for (const std::size_t next : {1, 2}) {
        // Opening may fail already (its shared-memory file), else the import does.
        EXPECT_THROW(
            {
                Archive archive(location);
                archive.import(archive::kDefaultLoggerName, contentOf(downloads[next]));
            },
            archive::ArchiveError);
        // These are the names SQLite gives its write-ahead log and shared-memory file. If the
        // constructor throws, the Archive destructor does not run, so the check covers the
        // clean-up of a failed opening too.
        EXPECT_FALSE(QFile::exists(location + "-wal") || QFile::exists(location + "-shm"))
            << "a failed opening left the log beside the archive";
    }
    disk.removeFiller();
    Archive archive(location);
    // expected[1] is the state with downloads[0] alone; neither failed import may have added a
    // record. With space back, both then go in and reach expected[3].
    EXPECT_EQ(digestOf(archive), expected[1]);
    archive.import(archive::kDefaultLoggerName, contentOf(downloads[1]));
    archive.import(archive::kDefaultLoggerName, contentOf(downloads[2]));
    EXPECT_EQ(digestOf(archive), expected[3]);
}

// What reading leaves beside the archive: nothing but the file itself.
QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

TEST_F(ArchiveFaults, ABackupOnAReadOnlyOrFullDiskListsExportsAndReadsLeavingNothingBeside) {
    if (const std::string why = FaultDisk::unavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const auto downloads = dailyDownloads(folder_.path(), 2);
    FaultDisk disk(16 << 20);
    // The archive gets a folder to itself, so that a listing shows just what reading left there.
    const QString backup = disk.pathOf(QStringLiteral("backup"));
    ASSERT_TRUE(QDir().mkpath(backup));
    const QString location = backup + QStringLiteral("/TessaranArchive.sqlite");
    {
        Archive archive(location);
        for (const RingDownload& d : downloads) {
            archive.import(archive::kDefaultLoggerName, contentOf(d));
        }
    }
    // The digest is taken while the disk is still writable, and the lambda closes the archive
    // before the checks begin.
    const QByteArray expected = [&] {
        Archive archive(location, archive::Access::ReadOnly);
        return digestOf(archive);
    }();
    const auto readsWhole = [&](const char* how) {
        SCOPED_TRACE(how);
        {
            Archive archive(location, archive::Access::ReadOnly);
            EXPECT_EQ(digestOf(archive), expected);
        }
        for (const char* command : {"list", "csv", "summary"}) {
            const QStringList arguments{"archive", command, "--archive", location};
            QProcess program;
            program.start(QStringLiteral(TESSARAN_PROGRAM), arguments);
            // A failed ASSERT returns from the lambda alone, so the test goes on to the next state
            // of the disk.
            ASSERT_TRUE(program.waitForFinished(60000));
            EXPECT_EQ(program.exitCode(), 0)
                << command << ": " << program.readAllStandardError().toStdString();
        }
        // The listing comes after the in-process reader and the three commands have closed the
        // archive, so a log or shared-memory file left by one of them shows here.
        EXPECT_EQ(namesIn(backup), QStringList{"TessaranArchive.sqlite"});
    };
    readsWhole("on a writable disk");
    disk.makeReadOnly(backup);
    readsWhole("on a read-only disk");
    {
        // And copied from there, whole.
        const QString copy = folder_.filePath(QStringLiteral("copy.sqlite"));
        QProcess program;
        program.start(QStringLiteral(TESSARAN_PROGRAM),
                      QStringList{"archive", "copy", "--archive", location, "--to", copy});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        Archive copied(copy, archive::Access::ReadOnly);
        EXPECT_EQ(digestOf(copied), expected);
        EXPECT_EQ(namesIn(backup), QStringList{"TessaranArchive.sqlite"});
    }
    // Filling writes to the disk, so the read-only state has to be lifted first.
    disk.makeWritable();
    disk.fill(0);
    readsWhole("on a full disk");
}

}  // namespace
}  // namespace tessaran::testing

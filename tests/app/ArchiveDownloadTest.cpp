// The window's download adds its data file to the archive; a failure of the archive says so in
// a box and leaves the data file as it is.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QTimer>

#include "AppFixture.h"
#include "archive/Archive.h"
#include "archive/ArchiveConnection.h"
#include "archive/Sql.h"
#include "support/PostgresServer.h"
#include "support/RingLogger.h"

namespace tessaran::testing {
namespace {

class ArchiveDownload : public AppTest {
  protected:
    // Runs even when an ASSERT leaves a test early, so the archive location one test sets in the
    // process environment doesn't reach the next test.
    ~ArchiveDownload() override { qunsetenv("TESSARAN_ARCHIVE"); }
    RingLogger ring{1, 6, QDateTime(QDate(2026, 6, 1), QTime(8, 0))};
};

TEST_F(ArchiveDownload, TheDataFileGoesIntoTheArchiveAndAFailureOnlySaysSo) {
    // With the variable unset, the window falls back to TessaranArchive.sqlite in the working
    // folder, which is the file opened below.
    qunsetenv("TESSARAN_ARCHIVE");
    Tessaran& window = startAgain();
    const RingDownload first = ring.download(work.path(), 10);
    window.addToArchive(first.name, *first.momentMs);
    EXPECT_TRUE(dialogs.shown.empty());
    {
        archive::Archive archive(work.pathOf("TessaranArchive.sqlite"));
        ASSERT_EQ(archive.loggers().size(), 1u);
        EXPECT_EQ(archive.loggers()[0].name, archive::kDefaultLoggerName);
        EXPECT_EQ(archive.loggers()[0].records, ring.capacity());
    }

    // Nothing creates the folder "missing", so the archive can't be opened there. The window is
    // already running, so this also needs the location to be looked up at each add, not once at
    // start-up.
    qputenv("TESSARAN_ARCHIVE", work.pathOf("missing/archive.sqlite").toLocal8Bit());
    ring.run(60);
    const RingDownload second = ring.download(work.path(), 11);
    const std::string written = work.read(QString::fromStdString(second.name));
    window.addToArchive(second.name, *second.momentMs);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].style, 48);
    // rfind from position 0 matches only at the start, so the reason that follows the line break
    // is left open.
    EXPECT_EQ(dialogs.shown[0].text.rfind(
                  second.name + " is saved, but the archive did not take it:\r\n", 0),
              0u)
        << dialogs.shown[0].text;
    EXPECT_EQ(work.read(QString::fromStdString(second.name)), written);
}

// A shared archive where another machine's import holds the logger: the wait is said under the
// graphs while it lasts, and the download goes in once the other import ends.
TEST_F(ArchiveDownload, AWaitForAnotherMachinesImportIsSaidUnderTheGraphs) {
    TESSARAN_NEED_POSTGRES(server);
    const PostgresDatabase database(*server);
    qputenv("TESSARAN_ARCHIVE", database.uri().toUtf8());
    Tessaran& window = startAgain();
    const RingDownload first = ring.download(work.path(), 10);
    window.addToArchive(first.name, *first.momentMs);
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;

    QSqlDatabase holder = archive::openConnection(database.uri());
    // On the heap so that the callback below can end the transaction, and with it the logger's
    // lock, while addToArchive is still waiting.
    auto holding = std::make_unique<archive::Transaction>(holder);
    ASSERT_TRUE(archive::lockLogger(holder, archive::kDefaultLoggerName).has_value());
    ring.run(60);
    const RingDownload second = ring.download(work.path(), 11);
    QString said;
    // A zero timer fires only once events are processed, so this body runs inside addToArchive,
    // during its wait. Unless that wait processes events, the lock is never released.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(server->awaitLockWaiter());
        QElapsedTimer told;
        told.start();
        // Bounded at 10 seconds, so a notice that never appears fails the text check below instead
        // of hanging the test.
        while (window.ArchiveNotice->text().isEmpty() && told.elapsed() < 10000) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // Copied before the lock goes, because the notice is empty again by the time addToArchive
        // returns.
        said = window.ArchiveNotice->text();
        holding.reset();  // the other import ends
    });
    window.addToArchive(second.name, *second.momentMs);
    // The holder's connection belongs to this same process, so the machine named in the notice is
    // this one.
    EXPECT_TRUE(said.startsWith(archive::displayLocation(database.uri()) +
                                ": waiting for the import from " + QSysInfo::machineHostName() +
                                " since "))
        << said.toStdString();
    EXPECT_TRUE(window.ArchiveNotice->text().isEmpty());
    EXPECT_TRUE(dialogs.shown.empty());
    archive::closeConnection(holder);
    archive::Archive archive(database.uri(), archive::Access::ReadOnly);
    EXPECT_EQ(archive.downloads(archive::kDefaultLoggerName).size(), 2u);
}

}  // namespace
}  // namespace tessaran::testing

// The history window's "Add data files…" on a shared archive: a wait for another machine's
// import of the logger is said in the window while it lasts, and a connection the server ends
// stops the import in one line.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "archive/Archive.h"
#include "archive/ArchiveConnection.h"
#include "archive/Sql.h"
#include "history/HistoryWindow.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedDocumentDialogs.h"
#include "support/PostgresServer.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"

namespace tessaran::history {
namespace {

using testing::PostgresDatabase;
using testing::PostgresServer;

class HistoryServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TESSARAN_NEED_POSTGRES(found);
        server = found;
        qputenv("TESSARAN_LOCK_WAIT", "30");  // a test that fails to let go fails in time
        database = std::make_unique<PostgresDatabase>(*server);
        for (int day = 0; day < 3; ++day) {
            ring.run(1440);
            downloads.push_back(ring.download(folder.path(), 5 + day));
        }
        {
            archive::Archive archive(database->uri());
            archive.import(
                archive::kDefaultLoggerName,
                {downloads[0].path.toStdString(), downloads[0].price, downloads[0].dataLine});
        }
        window = std::make_unique<HistoryWindow>(dialogs, documents, HistoryWindow::Host{},
                                                 database->uri());
        window->show();
        window->refresh();
    }
    void TearDown() override {
        qunsetenv("TESSARAN_LOCK_WAIT");
        holding.reset();
        if (holder.isValid()) {
            archive::closeConnection(holder);
        }
    }

    // Another machine's import of the logger, holding it inside its transaction.
    void holdTheLogger() {
        holder = archive::openConnection(database->uri());
        holding = std::make_unique<archive::Transaction>(holder);
        ASSERT_TRUE(archive::lockLogger(holder, archive::kDefaultLoggerName).has_value());
    }

    // Clicks "Add data files…" for `files`; once the import waits for the held logger, what the
    // window says then is kept and `meanwhile` runs (it must let the import go on).
    void addWhileHeld(const QStringList& files, const std::function<void()>& meanwhile) {
        documents.openAnswer = files;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(server->awaitLockWaiter());
            QElapsedTimer told;
            told.start();
            while (window->Status->text().isEmpty() && told.elapsed() < 10000) {
                QApplication::processEvents(QEventLoop::AllEvents, 50);
            }
            statusWhileWaiting = window->Status->text();
            progressWhileWaiting = window->Progress->isVisible();
            meanwhile();
        });
        QTest::mouseClick(window->AddFiles, Qt::LeftButton);
    }

    PostgresServer* server = nullptr;
    std::unique_ptr<PostgresDatabase> database;
    testing::LocalTimeZone zone{testing::kLondon};
    QTemporaryDir folder;
    testing::RingLogger ring{1, 17, QDateTime(QDate(2026, 3, 2), QTime(6, 0), Qt::LocalTime)};
    std::vector<testing::RingDownload> downloads;
    testing::ScriptedDialogs dialogs;
    testing::ScriptedDocumentDialogs documents;
    std::unique_ptr<HistoryWindow> window;
    QSqlDatabase holder;
    std::unique_ptr<archive::Transaction> holding;
    QString statusWhileWaiting;
    bool progressWhileWaiting = false;
};

TEST_F(HistoryServerTest, AWaitForAnotherImportIsSaidInTheWindowAndALostConnectionStopsTheRest) {
    holdTheLogger();
    const QString waiting = archive::displayLocation(database->uri()) +
                            ": waiting for the import from " + QSysInfo::machineHostName() +
                            " since ";

    // The server ends the waiting session: the files after it are not tried.
    addWhileHeld({downloads[1].path, downloads[2].path}, [&] {
        server->admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                      database->name() + "' AND wait_event_type = 'Lock'");
    });
    EXPECT_TRUE(statusWhileWaiting.startsWith(waiting)) << statusWhileWaiting.toStdString();
    EXPECT_TRUE(progressWhileWaiting);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const std::string& lost = dialogs.shown[0].text;
    EXPECT_EQ(lost.rfind(downloads[1].name + ": ", 0), 0u) << lost;
    EXPECT_NE(lost.find("\r\n1 more file was not tried: the connection to the archive's server"
                        " is lost"),
              std::string::npos)
        << lost;
    EXPECT_EQ(window->months().at(0).minutes, 4095u);

    // Once the other import ends, the waiting one goes on, and the window's status is its own.
    dialogs.shown.clear();
    addWhileHeld({downloads[1].path}, [&] { holding.reset(); });
    EXPECT_TRUE(statusWhileWaiting.startsWith(waiting)) << statusWhileWaiting.toStdString();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              downloads[1].name + ": 1440 new records, 2655 already there, 0 newly dated");
    EXPECT_FALSE(window->Status->text().contains("waiting"));
    EXPECT_FALSE(window->Progress->isVisible());
    EXPECT_EQ(window->months().at(0).minutes, 4095u + 1440u);
}

}  // namespace
}  // namespace tessaran::history

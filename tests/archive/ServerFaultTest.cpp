// The archive on a server that cannot be reached, refuses the login or goes away in the middle
// of an import: one line naming the server (never the password) and the cause; nothing that
// was committed is lost, nothing half done is kept.

#include <gtest/gtest.h>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "ArchiveContents.h"
#include "archive/Archive.h"
#include "archive/ArchiveConnection.h"
#include "support/PostgresServer.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"

namespace tessaran::testing {
namespace {

using archive::Archive;
using archive::ArchiveError;

// The message an archive at `location` fails to open with.
std::string openFailure(const QString& location, ArchiveError::Kind expected) {
    try {
        Archive archive(location);
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.kind(), expected) << error.what();
        return error.what();
    }
    ADD_FAILURE() << "opened " << location.toStdString();
    return {};
}

class ServerFaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TESSARAN_NEED_POSTGRES(found);
        server = found;
        database = std::make_unique<PostgresDatabase>(*server);
    }
    PostgresServer* server = nullptr;
    std::unique_ptr<PostgresDatabase> database;
    LocalTimeZone zone{kLondon};
};

TEST_F(ServerFaultTest, NoServerAndARefusedLoginAreOneLineNamingTheServerWithoutThePassword) {
    QTemporaryDir nobody;  // a socket folder where no server listens
    const struct {
        QString location;
        const char* cause;
    } cases[] = {
        {"postgresql://tessaran:hunter2secret@/archive?host=" + nobody.path(),
         "No such file or directory"},
        {QString(database->uri()).replace(server->password(), "hunter2secret"),
         "password authentication failed"},
        {QString(database->uri()).replace(database->name(), "no_such_database"), "does not exist"},
    };
    for (const auto& c : cases) {
        const std::string message = openFailure(c.location, ArchiveError::Kind::Open);
        SCOPED_TRACE(message);
        EXPECT_EQ(message.rfind(archive::displayLocation(c.location).toStdString() + ": ", 0), 0u);
        EXPECT_NE(message.find(c.cause), std::string::npos);
        EXPECT_EQ(message.find("hunter2"), std::string::npos);
        EXPECT_EQ(message.find(server->password().toStdString()), std::string::npos);
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

TEST_F(ServerFaultTest, AServerGoneMidImportKeepsWhatWasCommittedAndNothingOfThatImport) {
    RingLogger ring(1, 21, QDateTime(QDate(2026, 6, 1), QTime(9, 0), Qt::LocalTime));
    QTemporaryDir folder;
    const RingDownload first = ring.download(folder.path(), 12);
    ring.run(2000);
    const RingDownload second = ring.download(folder.path(), 34);
    std::vector<std::string> committed;
    {
        Archive archive(database->uri());
        archive.import(archive::kDefaultLoggerName,
                       {first.path.toStdString(), first.price, first.dataLine});
        committed = contentsOf(archive);
    }

    // Another session holds the downloads table, so the import of the second file stops at
    // its last write, after it has rewritten the logger's chunks.
    QProcess holder;
    holder.start(server->psql(database->name()).first(),
                 server->psql(database->name()).mid(1)
                     << "-c"
                     << "BEGIN; LOCK TABLE downloads IN SHARE MODE; SELECT pg_sleep(600);");
    ASSERT_TRUE(holder.waitForStarted());
    QProcess importer;
    importer.start(QStringLiteral(TESSARAN_IMPORT_CHILD),
                   {database->uri(), QString::fromUtf8(archive::kDefaultLoggerName), second.path});
    ASSERT_TRUE(importer.waitForReadyRead(30000));
    importer.write("go\n");
    importer.waitForBytesWritten(10000);
    ASSERT_TRUE(server->awaitLockWaiter()) << "the import never reached the locked table";

    server->stopNow();
    ASSERT_TRUE(importer.waitForFinished(30000));
    holder.waitForFinished(30000);
    server->start();

    EXPECT_EQ(importer.exitCode(), 1);
    const QString printed = QString::fromLocal8Bit(importer.readAllStandardError());
    EXPECT_EQ(printed.count('\n'), 1) << printed.toStdString();  // no warning of the driver's
    const QString message = printed.trimmed();
    EXPECT_TRUE(message.startsWith(archive::displayLocation(database->uri()) + ": "))
        << message.toStdString();
    EXPECT_FALSE(message.contains(server->password()));
    EXPECT_TRUE(message.contains("server closed the connection")) << message.toStdString();
    Archive archive(database->uri());
    EXPECT_EQ(contentsOf(archive), committed);
}

}  // namespace
}  // namespace tessaran::testing

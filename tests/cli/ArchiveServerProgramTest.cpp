// tessaran archive on a PostgreSQL server, run as users on two machines run it: imports at the
// same moment read back as one machine's SQLite file; a server's faults as one line without
// the password; a machine's file copied into the server.

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "Program.h"
#include "support/PostgresServer.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using testing::ProgramRun;
using testing::RingDownload;
using testing::RingLogger;

// Runs the tessaran program as separate processes against a PostgreSQL database and an SQLite
// file, then compares exit statuses, messages and CSV output. SetUp gives a test its own database
// and a set of downloads taken in turn from one simulated logger. start() launches a process and
// returns at once, so that two imports, or an import and a server stop, can overlap, while run()
// waits for the end and hands back the output. The CSV of an SQLite archive filled from the same
// downloads is the yardstick for what the server must hold.
class ArchiveServerProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        TESSARAN_NEED_POSTGRES(found);
        server = found;
        database = std::make_unique<testing::PostgresDatabase>(*server);
        environment.insert("TZ", testing::kLondon);
        environment.remove("TESSARAN_ARCHIVE");
        environment.insert("PGPASSFILE", "/nonexistent");
        // The same ring keeps running from one pass to the next, so a later download follows on
        // from the earlier ones. The third pass is broken by a restart and runs 500 + 900 = 1400
        // instead of 1440, which puts an interruption into the test data.
        for (int day = 0; day < 6; ++day) {
            ring.run(day == 2 ? 500 : 1440);
            if (day == 2) {
                ring.restart();
                ring.run(900);
            }
            downloads.push_back(QString::fromStdString(ring.download(work.path(), 9 + day).name));
        }
    }
    // The caller owns the returned process and wraps it in a unique_ptr. The environment is a
    // parameter because the two machines of one test differ in how they get the password and the
    // archive.
    QProcess* start(const QStringList& arguments, const QProcessEnvironment& env) {
        auto* process = new QProcess;
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(work.path());
        process->start(QStringLiteral(TESSARAN_PROGRAM), arguments);
        return process;
    }
    ProgramRun run(const QStringList& arguments) {
        return testing::runProgram(arguments, work.path(), environment);
    }
    // Every line the program printed must leave the password out.
    void expectNoPassword(const ProgramRun& run) {
        EXPECT_EQ(run.out.find(server->password().toStdString()), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find(server->password().toStdString()), std::string::npos) << run.err;
    }

    testing::PostgresServer* server = nullptr;
    std::unique_ptr<testing::PostgresDatabase> database;
    // Declared before `ring`, so it is constructed before the local QDateTime that the ring starts
    // from. SetUp gives the child processes the same zone through TZ.
    testing::LocalTimeZone zone{testing::kLondon};
    testing::WorkFolder work;
    QProcessEnvironment environment = testing::noDisplayEnvironment();
    RingLogger ring{1, 8, QDateTime(QDate(2026, 11, 2), QTime(6, 0))};
    QStringList downloads;
};

TEST_F(ArchiveServerProgram, TwoMachinesAddingAtOnceReadBackWhatOneMachinesFileHolds) {
    // The first machine has the password in a password file, the second in the URI.
    work.write("pgpass", "*:*:*:tessaran:" + server->password().toStdString() + "\n");
    // libpq ignores a password file that the group or others can read, so without this the first
    // machine would have no password to log in with.
    QFile::setPermissions(work.pathOf("pgpass"), QFile::ReadOwner | QFile::WriteOwner);
    QProcessEnvironment first = environment;
    // Replaces, in this copy alone, the path that SetUp put there to keep a password file of the
    // user running the tests out of play.
    first.insert("PGPASSFILE", work.pathOf("pgpass"));
    first.insert("TESSARAN_ARCHIVE", database->uriWithoutPassword());
    // The first machine adds downloads 0 to 3 and the second 2 to 5, so 2 and 3 are sent by both
    // and may arrive at the same moment.
    const QStringList early = downloads.mid(0, 4);
    const QStringList late = downloads.mid(2);
    std::unique_ptr<QProcess> one(start(QStringList{"archive", "add"} + early, first));
    std::unique_ptr<QProcess> two(
        start(QStringList{"archive", "add", "--archive", database->uri()} + late, environment));
    // Both processes are already running, so waiting for them in turn does not put their imports
    // in sequence.
    for (QProcess* machine : {one.get(), two.get()}) {
        ASSERT_TRUE(machine->waitForFinished(120000));
        EXPECT_EQ(machine->exitCode(), 0) << machine->readAllStandardError().toStdString();
    }

    // The yardstick gets each download once, in order. Equal CSV therefore also shows that the two
    // files sent twice left no doubled records on the server.
    ASSERT_EQ(run(QStringList{"archive", "add", "--archive", "one.sqlite"} + downloads).exitStatus,
              0);
    const QStringList csv{"archive", "csv", "--undated", "--archive"};
    const ProgramRun fromFile = run(csv + QStringList{"one.sqlite"});
    const ProgramRun fromServer = run(csv + QStringList{database->uri()});
    ASSERT_EQ(fromServer.exitStatus, 0) << fromServer.err;
    // Two empty outputs would be equal too; the size makes sure there is real data to compare.
    EXPECT_GT(fromFile.out.size(), 100000u);
    EXPECT_EQ(fromServer.out, fromFile.out);

    const ProgramRun listed = run({"archive", "list", "--archive", database->uri()});
    EXPECT_NE(listed.out.find(database->uriWithoutPassword().toStdString()), std::string::npos)
        << listed.out;
    expectNoPassword(listed);
}

TEST_F(ArchiveServerProgram, AServerThatCannotBeReachedOrRefusesTheLoginIsOneLine) {
    // replace() changes the string it is called on, so it works on a copy of the URI.
    const QString wrongPassword = QString(database->uri()).replace(server->password(), "s3cr3tX");
    // libpq takes a host that begins with a slash as the folder of a Unix socket. The work folder
    // has no such socket, so connecting fails at once with a file error.
    const QString noServer = "postgresql://tessaran:s3cr3tX@/archive?host=" + work.path();
    for (const QString& uri : {wrongPassword, noServer}) {
        const ProgramRun added = run({"archive", "add", "--archive", uri, downloads[0]});
        SCOPED_TRACE(added.err);
        EXPECT_EQ(added.exitStatus, 5);
        EXPECT_EQ(added.out, "");
        EXPECT_EQ(added.err.find("s3cr3tX"), std::string::npos);
        ASSERT_EQ(std::count(added.err.begin(), added.err.end(), '\n'), 1);
        // The program must show the URI with the password and its colon cut out, so
        // "tessaran:PASSWORD@/archive" is expected as "tessaran@/archive".
        const std::string shown = QString(uri).replace(":s3cr3tX", "").toStdString();
        EXPECT_EQ(added.err.rfind("tessaran: " + shown + ": ", 0), 0u);
    }
    // The loop accepts any reason after the URI; these two checks tell a refused login from a
    // server that is not there.
    EXPECT_NE(run({"archive", "list", "--archive", wrongPassword})
                  .err.find("password authentication failed"),
              std::string::npos);
    EXPECT_NE(run({"archive", "list", "--archive", noServer}).err.find("No such file or directory"),
              std::string::npos);
}

TEST_F(ArchiveServerProgram, AMachinesFileIsCopiedIntoTheServerOnceAndNeverOverOtherRecords) {
    ASSERT_EQ(run(QStringList{"archive", "add", "--archive", "mine.sqlite"} + downloads).exitStatus,
              0);
    // The same command is run twice. The second run must end with status 0 as well, so that
    // repeating a finished copy is no error.
    const QStringList copy{"archive", "copy", "--archive", "mine.sqlite", "--to", database->uri()};
    const ProgramRun copied = run(copy);
    EXPECT_EQ(copied.exitStatus, 0) << copied.err;
    EXPECT_EQ(copied.out.rfind("copied 1 logger, 6 downloads and ", 0), 0u) << copied.out;
    expectNoPassword(copied);
    const ProgramRun again = run(copy);
    EXPECT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_NE(again.out.find("already holds the same records"), std::string::npos) << again.out;

    const QStringList csv{"archive", "csv", "--undated", "--archive"};
    EXPECT_EQ(run(csv + QStringList{database->uri()}).out,
              run(csv + QStringList{"mine.sqlite"}).out);

    // Another machine's file, with records of its own, is not mixed in.
    RingLogger other(1, 9, QDateTime(QDate(2026, 11, 2), QTime(6, 0)));
    const QString theirs =
        QString::fromStdString(other.download(work.path(), 44, "theirs.txt").name);
    ASSERT_EQ(run({"archive", "add", "--archive", "theirs.sqlite", theirs}).exitStatus, 0);
    const ProgramRun refused =
        run({"archive", "copy", "--archive", "theirs.sqlite", "--to", database->uri()});
    // Status 6 marks a refusal because of what the target holds, as against 5 below for a source
    // that cannot be opened.
    EXPECT_EQ(refused.exitStatus, 6);
    EXPECT_NE(refused.err.find("already holds other records"), std::string::npos) << refused.err;
    const ProgramRun missing =
        run({"archive", "copy", "--archive", "nothing.sqlite", "--to", database->uri()});
    EXPECT_EQ(missing.exitStatus, 5);
    // SQLite creates a missing database file when it is opened in its default mode, so a mistyped
    // source name could leave an empty archive behind.
    EXPECT_FALSE(work.exists("nothing.sqlite"));
}

TEST_F(ArchiveServerProgram, AServerGoneMidImportIsOneLineAndTheEarlierImportsStay) {
    const QStringList add{"archive", "add", "--archive", database->uri()};
    ASSERT_EQ(run(add + downloads.mid(0, 2)).exitStatus, 0);
    const QStringList csv{"archive", "csv", "--undated", "--archive", database->uri()};
    // Taken before the server goes down; the last check compares against it.
    const std::string committed = run(csv).out;

    // Another session holds the downloads table: the next import stops at its last write.
    QProcess holder;
    const QStringList psql = server->psql(database->name());
    // SHARE mode lets others read the table but blocks writers until the transaction ends, and the
    // long sleep keeps the transaction open until the server stops.
    holder.start(psql.first(), psql.mid(1) << "-c"
                                           << "BEGIN; LOCK TABLE downloads IN SHARE MODE;"
                                              " SELECT pg_sleep(600);");
    ASSERT_TRUE(holder.waitForStarted());
    std::unique_ptr<QProcess> importing(start(add + downloads.mid(2), environment));
    // The server may be stopped only once the import is blocked. Stopped earlier, it might catch
    // the program before it had written anything.
    ASSERT_TRUE(server->awaitLockWaiter()) << "the import never reached the locked table";
    server->stopNow();
    ASSERT_TRUE(importing->waitForFinished(30000));
    holder.waitForFinished(30000);
    // Needed before the final CSV can be read, and for the test's database to be reachable again.
    server->start();

    // At most the wait for the other session, then one line for the four files: none of the
    // driver's warnings, no line a file on the dead connection.
    EXPECT_EQ(importing->exitCode(), 5);
    // The first of the four files was the one blocked, so no import may have been reported.
    EXPECT_EQ(importing->readAllStandardOutput().toStdString(), "");
    const QStringList lines =
        QString::fromLocal8Bit(importing->readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    // Whether the waiting notice appears depends on how long the import was blocked before the
    // stop, so one line or two are both right.
    ASSERT_GE(lines.size(), 1);
    ASSERT_LE(lines.size(), 2) << lines.join('\n').toStdString();
    if (lines.size() == 2) {
        EXPECT_TRUE(lines[0].contains(": waiting for another session (psql"))
            << lines[0].toStdString();
    }
    const std::string last = lines.last().toStdString();
    EXPECT_EQ(last.rfind("tessaran: " + downloads[2].toStdString() + ": " +
                             database->uriWithoutPassword().toStdString() +
                             ": server closed the connection unexpectedly",
                         0),
              0u)
        << last;
    // Four files were given: downloads[2] failed, none came before it, and 4 - 1 = 3 were left.
    EXPECT_TRUE(last.ends_with("; 0 files were kept, the other 3 were not tried")) << last;
    EXPECT_FALSE(lines.join('\n').contains(server->password()));
    // The half-done import was never committed, so the archive must read back exactly as it did
    // after the first two files.
    EXPECT_EQ(run(csv).out, committed);
}

}  // namespace
}  // namespace tessaran

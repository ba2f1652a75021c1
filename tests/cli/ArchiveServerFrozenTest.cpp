// tessaran archive add on a PostgreSQL server when something stops answering, run as users run
// it: a machine frozen inside its import (a laptop closed) while another machine imports the
// same logger, and the server's machine stopped in the middle of a command.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <memory>
#include <optional>
#include <vector>

#include "../archive/StoredForm.h"
#include "Program.h"
#include "support/PostgresServer.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using testing::ProgramRun;
using testing::RingLogger;

// Processes stopped with SIGSTOP, continued when this ends (a failed check must never leave the
// server stopped: the test's database is dropped through it).
class Stopped {
  public:
    Stopped() = default;
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;
    ~Stopped() { resume(); }

    void stop(qint64 pid) {
        if (::kill(static_cast<pid_t>(pid), SIGSTOP) == 0) {
            pids_.push_back(pid);
        }
    }
    void resume() {
        for (const qint64 pid : pids_) {
            ::kill(static_cast<pid_t>(pid), SIGCONT);
        }
        pids_.clear();
    }
    std::size_t count() const { return pids_.size(); }

  private:
    std::vector<qint64> pids_;
};

// The processes whose parent is `parent`, from /proc.
std::vector<qint64> childrenOf(qint64 parent) {
    std::vector<qint64> children;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile stat("/proc/" + entry + "/stat");
        if (!isPid || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // "PID (NAME) STATE PPID ...": the name may hold anything, so read after its last ')'.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == parent) {
            children.push_back(pid);
        }
    }
    return children;
}

class ArchiveServerFrozen : public ::testing::Test {
  protected:
    void SetUp() override {
        TESSARAN_NEED_POSTGRES(found);
        server = found;
        database = std::make_unique<testing::PostgresDatabase>(*server);
        environment.insert("TZ", testing::kLondon);
        environment.remove("TESSARAN_ARCHIVE");
        environment.remove("TESSARAN_LOCK_WAIT");
        environment.insert("PGPASSFILE", "/nonexistent");
        for (int day = 0; day < kDays; ++day) {
            ring.run(1440);
            downloads.push_back(QString::fromStdString(ring.download(work.path(), 9 + day).name));
        }
    }

    ProgramRun run(const QStringList& arguments) {
        return testing::runProgram(arguments, work.path(), environment);
    }
    std::unique_ptr<QProcess> start(const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(work.path());
        process->start(QStringLiteral(TESSARAN_PROGRAM), arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }
    QString uriWith(const QString& options) const {
        return database->uri() + "&options=" + options;
    }

    // What the server lists of a session of the program holding a logger for its import:
    // "STATE|APPLICATION_NAME", empty when none does.
    QString importHoldingALogger() const {
        return server
            ->adminValue(
                "SELECT state || '|' || application_name FROM pg_stat_activity"
                " WHERE datname = '" +
                database->name() + "' AND application_name LIKE 'tessaran import %'")
            .toString();
    }

    // Stops `program` at a moment the server shows it holding its logger, idle in the import's
    // transaction (the client between two statements, as a laptop closed in the middle of its
    // work leaves it). Gives back what the server lists of it, or nothing when the program
    // ended first.
    std::optional<QString> freezeInsideItsImport(QProcess& program, Stopped& frozen) {
        const qint64 pid = program.processId();
        while (program.state() == QProcess::Running) {
            if (importHoldingALogger().isEmpty()) {
                QThread::msleep(2);
                continue;
            }
            frozen.stop(pid);
            // A statement sent just before the stop finishes on the server meanwhile.
            QElapsedTimer settling;
            settling.start();
            while (settling.elapsed() < 500) {
                const QString listed = importHoldingALogger();
                if (listed.startsWith("idle in transaction|")) {
                    return listed.mid(listed.indexOf('|') + 1);
                }
                if (listed.isEmpty()) {
                    break;  // the import ended (or the file was refused) just as it stopped
                }
                QThread::msleep(2);
            }
            frozen.resume();
        }
        return std::nullopt;
    }

    // Stops the server as a stopped machine would leave it: the postmaster first (it starts no
    // process after that), then every process of it.
    void stopServer(Stopped& stopped) const {
        QFile pidFile(server->socketFolder() + "/data/postmaster.pid");
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
        const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
        ASSERT_GT(postmaster, 0);
        stopped.stop(postmaster);
        for (const qint64 child : childrenOf(postmaster)) {
            stopped.stop(child);
        }
        ASSERT_GT(stopped.count(), 4u);  // the postmaster, its workers and the program's backend
    }

    // The files the program said it imported, in its order.
    static QStringList importedFiles(const std::string& out) {
        QStringList files;
        for (const QString& line : QString::fromStdString(out).split('\n', Qt::SkipEmptyParts)) {
            files << line.left(line.indexOf(QLatin1String(": ")));
        }
        return files;
    }
    // The server's archive read back as the same files imported one after another into an SQLite
    // file reads back.
    void expectTheSameAsImportedInTurn(const QStringList& files) {
        const QStringList add{"archive", "add", "--archive", "turns.sqlite"};
        for (const QString& file : files) {
            ASSERT_EQ(run(add + QStringList{file}).exitStatus, 0) << file.toStdString();
        }
        const QStringList csv{"archive", "csv", "--undated", "--archive"};
        const ProgramRun fromServer = run(csv + QStringList{database->uri()});
        ASSERT_EQ(fromServer.exitStatus, 0) << fromServer.err;
        EXPECT_EQ(fromServer.out, run(csv + QStringList{"turns.sqlite"}).out);
        EXPECT_EQ(testing::storedForm(database->uri()),
                  testing::storedForm(work.pathOf("turns.sqlite")));
    }

    static constexpr int kDays = 24;
    testing::PostgresServer* server = nullptr;
    std::unique_ptr<testing::PostgresDatabase> database;
    testing::LocalTimeZone zone{testing::kLondon};
    testing::WorkFolder work;
    QProcessEnvironment environment = testing::noDisplayEnvironment();
    RingLogger ring{1, 8, QDateTime(QDate(2026, 11, 2), QTime(6, 0))};
    QStringList downloads;
};

std::vector<std::string> linesOf(QProcess& process, QProcess::ProcessChannel channel) {
    process.setReadChannel(channel);
    std::vector<std::string> lines;
    for (const QString& line : QString::fromLocal8Bit(process.readAll()).split('\n')) {
        if (!line.isEmpty()) {
            lines.push_back(line.toStdString());
        }
    }
    return lines;
}

TEST_F(ArchiveServerFrozen, AMachineFrozenInsideItsImportIsEndedByTheServerAndTheOtherGoesOn) {
    const QStringList add{"archive", "add", "--archive"};
    ASSERT_EQ(run(add + QStringList{database->uri(), downloads[0]}).exitStatus, 0);

    // The laptop's sessions are ended by the server after 3 s idle inside a transaction.
    const QStringList laptopFiles = downloads.mid(1, kDays - 3);
    std::unique_ptr<QProcess> laptop(start(
        add + QStringList{uriWith("-cidle_in_transaction_session_timeout%3D3s")} + laptopFiles));
    // Frozen in a later file than its first: the files it imported before stay.
    while (!laptop->canReadLine() && laptop->state() == QProcess::Running) {
        laptop->waitForReadyRead(20);
    }
    Stopped frozen;
    const std::optional<QString> listed = freezeInsideItsImport(*laptop, frozen);
    ASSERT_TRUE(listed.has_value()) << "the import ended before it was caught holding its logger";
    const QRegularExpressionMatch holding =
        QRegularExpression("^tessaran import [0-9]+ since (\\S+) on (.+)$").match(*listed);
    ASSERT_TRUE(holding.hasMatch()) << listed->toStdString();
    EXPECT_EQ(holding.captured(2), QSysInfo::machineHostName());
    const QString since =
        QDateTime::fromString(holding.captured(1), Qt::ISODate).toLocalTime().toString("HH:mm:ss");

    // The other machine is told whose import it waits for, and goes on when the server has
    // ended the frozen transaction.
    const QStringList otherFiles = downloads.mid(kDays - 2);
    const ProgramRun other = run(add + QStringList{database->uri()} + otherFiles);
    EXPECT_EQ(other.exitStatus, 0) << other.err;
    EXPECT_EQ(other.err, "tessaran: " + database->uriWithoutPassword().toStdString() +
                             ": waiting for the import from " +
                             QSysInfo::machineHostName().toStdString() + " since " +
                             since.toStdString() + "\n");
    EXPECT_EQ(importedFiles(other.out), otherFiles) << other.out;
    EXPECT_EQ(importHoldingALogger(), "");

    // The laptop, opened again, finds its connection gone: one line, its import not kept.
    frozen.resume();
    ASSERT_TRUE(laptop->waitForFinished(60000));
    EXPECT_EQ(laptop->exitCode(), 5);
    const std::string out = laptop->readAllStandardOutput().toStdString();
    const QStringList kept = importedFiles(out);
    ASSERT_GE(kept.size(), 1);
    ASSERT_LT(kept.size(), laptopFiles.size());
    EXPECT_EQ(kept, laptopFiles.mid(0, kept.size())) << out;
    const std::vector<std::string> errors = linesOf(*laptop, QProcess::StandardError);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    const std::string& line = errors[0];
    const std::string broken = laptopFiles[kept.size()].toStdString();
    EXPECT_EQ(line.rfind("tessaran: " + broken + ": postgresql://tessaran@/", 0), 0u) << line;
    // libpq reads the server's last word before the next statement or as its answer.
    EXPECT_TRUE(line.find(": server closed the connection unexpectedly") != std::string::npos ||
                line.find(": FATAL: terminating connection due to idle-in-transaction timeout") !=
                    std::string::npos)
        << line;
    const auto notTried = laptopFiles.size() - kept.size() - 1;
    EXPECT_TRUE(line.ends_with("; " + std::to_string(kept.size()) +
                               (kept.size() == 1 ? " file was" : " files were") +
                               " kept, the other " + std::to_string(notTried) + " were not tried"))
        << line;
    EXPECT_EQ(line.find(server->password().toStdString()), std::string::npos);

    expectTheSameAsImportedInTurn(QStringList{downloads[0]} + kept + otherFiles);
}

TEST_F(ArchiveServerFrozen, AServerStoppedMidImportEndsTheCommandAtItsDeadlineInOneLine) {
    const QStringList add{"archive", "add", "--archive"};
    ASSERT_EQ(run(add + QStringList{database->uri(), downloads[0]}).exitStatus, 0);

    // A statement time-out of 1 s: every wait for the server ends after 2 s.
    const QStringList files = downloads.mid(1);
    std::unique_ptr<QProcess> importing(
        start(add + QStringList{uriWith("-cstatement_timeout%3D1s")} + files));
    while (importing->state() == QProcess::Running && importHoldingALogger().isEmpty()) {
        QThread::msleep(2);
    }
    ASSERT_EQ(importing->state(), QProcess::Running)
        << "the import ended before the server stopped";
    QElapsedTimer waited;
    {
        Stopped stopped;
        ASSERT_NO_FATAL_FAILURE(stopServer(stopped));
        waited.start();
        ASSERT_TRUE(importing->waitForFinished(60000));
    }
    const qint64 endedAfter = waited.elapsed();
    EXPECT_LT(endedAfter, 2000 + 3000) << "the command ended " << endedAfter << " ms after";

    EXPECT_EQ(importing->exitCode(), 5);
    const QStringList kept = importedFiles(importing->readAllStandardOutput().toStdString());
    ASSERT_LT(kept.size(), files.size());
    EXPECT_EQ(kept, files.mid(0, kept.size()));
    const std::vector<std::string> errors = linesOf(*importing, QProcess::StandardError);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    const std::string& line = errors[0];
    EXPECT_EQ(line.rfind("tessaran: " + files[kept.size()].toStdString() + ": postgresql://", 0),
              0u)
        << line;
    EXPECT_NE(line.find(": the server did not answer for 2 s; the connection was closed; " +
                        std::to_string(kept.size()) +
                        (kept.size() == 1 ? " file was" : " files were") + " kept, the other "),
              std::string::npos)
        << line;

    // The server, going on, rolls back the import it was in; the archive holds whole imports.
    expectTheSameAsImportedInTurn(QStringList{downloads[0]} + kept);
}

}  // namespace
}  // namespace tessaran

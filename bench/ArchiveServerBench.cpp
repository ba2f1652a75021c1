// The archive on a PostgreSQL server against the same archive in an SQLite file: the import of
// daily nine-chip downloads (each overlapping the one before by 24.6 days) and a month read
// back. The server is the tests' own (a cluster in a temporary folder, a unix socket only),
// durable as the SQLite file is (fsync and full_page_writes on, checked).
//
//   taskset -c CLIENT-CPUS archive_server_bench [DAYS] [SERVER-CPUS] [--statements]
//                                                                     (120 days unless given)
//
// With SERVER-CPUS (a taskset list, "4" or "4-5") every process of the server is moved there
// once it has started (its later backends inherit it), so the client, pinned by taskset, and
// the server never share a core. With --statements, after the figures, one more `archive csv`
// of the month and one more import run with the server logging every statement and its time
// (and the login's), and that log is printed: where a server's run spends its round trips.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "datafile/DataFile.h"
#include "support/PostgresServer.h"

namespace {

using namespace tessaran;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kNineChips = 9 * 4095;
constexpr long long kPrice = 1450;

// Record k of one long session: mains around 240 V, loads that never repeat for long, so every
// download aligns with the one before by content.
std::string recordAt(std::size_t k) {
    std::uint64_t h = k * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    datafile::SampleRecord r;
    r.startFlag = k == 0 ? 1 : 0;
    r.volts = 236 + static_cast<int>(h % 9);
    r.ampsC1 = 60 + static_cast<int>((h >> 8) % 900);
    r.ampsC2 = (k / 45) % 3 == 0 ? 1250 : static_cast<int>((h >> 20) % 40);
    return datafile::recordText(r);
}

// Day d's download: the newest nine chips of records up to the morning of day d.
std::vector<archive::DataFileContent> dailyDownloads(int days, const QDateTime& firstMoment) {
    std::vector<archive::DataFileContent> downloads;
    const auto months = datafile::monthNameTable();
    for (int d = 0; d < days; ++d) {
        const std::size_t end = kNineChips + static_cast<std::size_t>(d) * 1440;
        std::string line;
        line.reserve(kNineChips * datafile::kRecordLength);
        for (std::size_t k = end - kNineChips; k < end; ++k) {
            line += recordAt(k);
        }
        const QDateTime moment = firstMoment.addDays(d);
        downloads.push_back({datafile::fileName(moment, months), kPrice, std::move(line)});
    }
    return downloads;
}

// Moves the server's processes (the postmaster and its children) to `cpus`.
bool pinServer(const QString& dataFolder, const QString& cpus) {
    QFile pidFile(dataFolder + "/postmaster.pid");
    if (!pidFile.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QString postmaster = QString::fromLatin1(pidFile.readLine()).trimmed();
    QStringList pids{postmaster};
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (stat.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromLatin1(stat.readAll());
            const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1] == postmaster) {
                pids << entry;
            }
        }
    }
    for (const QString& pid : pids) {
        QProcess taskset;
        taskset.setStandardOutputFile(QProcess::nullDevice());
        taskset.start("taskset", {"-a", "-p", "-c", cpus, pid});
        if (!taskset.waitForFinished(10000) || taskset.exitCode() != 0) {
            return false;
        }
    }
    return true;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Figures {
    double import = 0;
    double month = 0;
    double openAndMonth = 0;
    double command = 0;
    std::size_t monthRecords = 0;
};

Figures measure(const QString& location, const std::vector<archive::DataFileContent>& downloads,
                const QDate& monthStart) {
    Figures figures;
    {
        archive::Archive archive(location);
        const auto start = Clock::now();
        for (const auto& download : downloads) {
            archive.import(archive::kDefaultLoggerName, download);
        }
        figures.import = secondsSince(start);
    }
    // A month read back: by an archive already open (the query alone), and by a program that
    // opens the archive for it (connection, login and schema check included). Best of five.
    archive::Archive open(location);
    figures.month = figures.openAndMonth = figures.command = 1e9;
    for (int run = 0; run < 5; ++run) {
        auto start = Clock::now();
        const archive::Stretch month =
            open.stretch(archive::kDefaultLoggerName, monthStart, monthStart.addDays(29));
        figures.month = std::min(figures.month, secondsSince(start));
        figures.monthRecords = month.records.size();
        start = Clock::now();
        archive::Archive opened(location);
        opened.stretch(archive::kDefaultLoggerName, monthStart, monthStart.addDays(29));
        figures.openAndMonth = std::min(figures.openAndMonth, secondsSince(start));
        // As a user reads it: tessaran archive csv of the month, a program of its own.
        start = Clock::now();
        QProcess csv;
        csv.start(
            QStringLiteral(TESSARAN_PROGRAM),
            {"archive", "csv", "--archive", location, "--from", monthStart.toString(Qt::ISODate),
             "--to", monthStart.addDays(29).toString(Qt::ISODate), "-o", "/dev/null"});
        csv.waitForFinished(60000);
        figures.command = std::min(figures.command, secondsSince(start));
    }
    return figures;
}

}  // namespace

// What the server logs from here on, one line a statement with its time, of one `archive csv`
// of the month and of one more import.
void printStatements(tessaran::testing::PostgresServer& server, const QString& location,
                     const archive::DataFileContent& nextDownload, const QDate& monthStart) {
    const std::pair<const char*, const char*> logging[] = {{"log_min_duration_statement", "0"},
                                                           {"log_connections", "on"},
                                                           {"log_disconnections", "on"},
                                                           {"log_line_prefix", "'%m [%p] '"}};
    for (const auto& [name, value] : logging) {
        server.admin(QStringLiteral("ALTER SYSTEM SET %1 = %2").arg(name, value));
    }
    server.admin("SELECT pg_reload_conf()");
    QThread::msleep(500);
    QFile log(server.socketFolder() + "/server.log");
    const qint64 start = log.size();
    QProcess csv;
    csv.start(QStringLiteral(TESSARAN_PROGRAM),
              {"archive", "csv", "--archive", location, "--from", monthStart.toString(Qt::ISODate),
               "--to", monthStart.addDays(29).toString(Qt::ISODate), "-o", "/dev/null"});
    csv.waitForFinished(60000);
    const qint64 afterCsv = QFileInfo(log.fileName()).size();
    {
        archive::Archive archive(location);
        archive.import(archive::kDefaultLoggerName, nextDownload);
    }
    for (const auto& setting : logging) {
        server.admin(QStringLiteral("ALTER SYSTEM RESET ") + setting.first);
    }
    server.admin("SELECT pg_reload_conf()");
    if (!log.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray text = log.readAll();
    std::printf("\n--- tessaran archive csv of the month, as the server logged it\n%s",
                text.mid(start, afterCsv - start).constData());
    std::printf("\n--- one more import, as the server logged it\n%s",
                text.mid(afterCsv).constData());
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool statements = arguments.removeAll(QStringLiteral("--statements")) > 0;
    const int days = arguments.size() > 0 ? arguments[0].toInt() : 120;
    const QString serverCpus = arguments.size() > 1 ? arguments[1] : QString();
    const QDateTime first(QDate(2026, 1, 26), QTime(8, 15, 42), QTimeZone::systemTimeZone());
    auto downloads = dailyDownloads(days + 1, first);
    const archive::DataFileContent nextDownload = downloads.back();
    downloads.pop_back();
    const QDate monthStart = first.date().addDays(days / 2);

    QTemporaryDir folder;
    const Figures sqlite =
        measure(folder.filePath("TessaranArchive.sqlite"), downloads, monthStart);
    std::printf(
        "SQLite file:       import %3d downloads %6.2f s; a month (%zu records) %.4f s, "
        "opened for it %.4f s, tessaran archive csv %.3f s\n",
        days, sqlite.import, sqlite.monthRecords, sqlite.month, sqlite.openAndMonth,
        sqlite.command);

    tessaran::testing::PostgresServer* server = tessaran::testing::PostgresServer::shared();
    if (server == nullptr) {
        std::fprintf(stderr, "no PostgreSQL server: %s\n",
                     qPrintable(tessaran::testing::PostgresServer::unavailableReason()));
        return 1;
    }
    // The tests' server skips fsync; the SQLite file does not, so neither does the server here.
    server->admin("ALTER SYSTEM SET fsync = on");
    server->admin("ALTER SYSTEM SET full_page_writes = on");
    server->admin("SELECT pg_reload_conf()");
    for (int tries = 0; server->adminValue("SHOW fsync").toString() != "on" ||
                        server->adminValue("SHOW full_page_writes").toString() != "on";
         ++tries) {
        if (tries == 100) {
            std::fprintf(stderr, "the server did not turn fsync on\n");
            return 1;
        }
        QThread::msleep(50);
    }
    if (!serverCpus.isEmpty() && !pinServer(server->socketFolder() + "/data", serverCpus)) {
        std::fprintf(stderr, "cannot move the server to CPUs %s\n", qPrintable(serverCpus));
        return 1;
    }
    std::printf("server: fsync %s, full_page_writes %s, synchronous_commit %s%s%s\n",
                qPrintable(server->adminValue("SHOW fsync").toString()),
                qPrintable(server->adminValue("SHOW full_page_writes").toString()),
                qPrintable(server->adminValue("SHOW synchronous_commit").toString()),
                serverCpus.isEmpty() ? "" : ", on CPUs ", qPrintable(serverCpus));
    tessaran::testing::PostgresDatabase database(*server);
    const Figures postgres = measure(database.uri(), downloads, monthStart);
    std::printf(
        "PostgreSQL socket: import %3d downloads %6.2f s; a month (%zu records) %.4f s, "
        "opened for it %.4f s, tessaran archive csv %.3f s\n",
        days, postgres.import, postgres.monthRecords, postgres.month, postgres.openAndMonth,
        postgres.command);
    std::printf(
        "PostgreSQL / SQLite: import %.2f x; a month: query %.2f x, opened for it %.2f x, "
        "tessaran archive csv %.2f x\n",
        postgres.import / sqlite.import, postgres.month / sqlite.month,
        postgres.openAndMonth / sqlite.openAndMonth, postgres.command / sqlite.command);
    if (statements) {
        printStatements(*server, database.uri(), nextDownload, monthStart);
    }
    return 0;
}

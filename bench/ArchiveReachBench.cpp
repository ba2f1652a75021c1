// What an import costs as the archive grows, over daily downloads of a simulated nine-chip
// logger (each holding the day before's records but one day):
//   - one more daily download into archives of 30 days, a year, 1,000 days and ten years: the
//     program's processor time, peak memory and wall time (`tessaran archive add` into a fresh
//     copy of the archive each run), and the import alone in this process;
//   - ten years of daily downloads in one `tessaran archive add`, against the CSV of the same
//     files made in this process (each file read, its clock time, its CSV);
//   - the archive's size, in bytes a record against the 20 of a data file, on the logger's
//     values and on random ones.
// The files and each length's archive are made once in FOLDER and kept (the ten years' by the
// one `archive add` that is measured); later runs reuse them.
//
//   archive_reach_bench FOLDER [--before PROGRAM] [--runs N] [--days 30,365,1000,3650]
//                       [--one-more-only yes]
//
// --before: the same one more download with another build of the program, into the same
// archives; for a program of the schema before day totals, its copy has them taken out.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "cli/DataInput.h"
#include "datafile/ClockTime.h"
#include "export/CsvExport.h"
#include "support/RingLogger.h"

namespace {

using namespace tessaran;
using Clock = std::chrono::steady_clock;

constexpr int kChips = 9;
constexpr std::size_t kRing = 4095 * kChips;

struct Figures {
    double cpu = 0;   // seconds, user and system
    double wall = 0;  // seconds
    long peakKb = 0;
    int status = 0;
};

// Runs a program with its output thrown away: its own processor time and peak memory.
Figures runProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::FILE* null = std::fopen("/dev/null", "w");
        if (null != nullptr) {
            dup2(fileno(null), STDOUT_FILENO);
            dup2(fileno(null), STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Figures figures;
    figures.wall = std::chrono::duration<double>(Clock::now() - start).count();
    figures.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    figures.peakKb = usage.ru_maxrss;
    figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    if (figures.status != 0) {
        std::fprintf(stderr, "%s ... exited %d\n", arguments[0].c_str(), figures.status);
    }
    return figures;
}

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The daily files, made once: FOLDER/files/names.txt lists them in the order they were taken.
QStringList dailyFiles(const QString& folder, int count) {
    const QString files = QDir(folder).filePath(QStringLiteral("files"));
    QDir().mkpath(files);
    QFile list(QDir(files).filePath(QStringLiteral("names.txt")));
    QStringList names;
    if (list.open(QIODevice::ReadOnly)) {
        names = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts);
        list.close();
    }
    if (names.size() >= count) {
        return names.mid(0, count);
    }
    std::printf("writing %d daily downloads of a nine-chip logger...\n", count);
    std::fflush(stdout);
    names.clear();
    testing::RingLogger ring(kChips, 7, QDateTime(QDate(2016, 1, 1), QTime(0, 0)));
    for (int day = 0; day < count; ++day) {
        ring.run(1440);
        names << ring.download(files, 1 + day % 59).path;
    }
    if (list.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        list.write(names.join('\n').toUtf8());
    }
    return names;
}

std::vector<std::string> argumentsOf(const QString& program, const QStringList& more) {
    std::vector<std::string> arguments{program.toStdString()};
    for (const QString& argument : more) {
        arguments.push_back(argument.toStdString());
    }
    return arguments;
}

// `to` as a copy of `from`, or gone where `from` is empty.
void copyFresh(const QString& from, const QString& to) {
    for (const char* end : {"", "-wal", "-shm"}) {
        QFile::remove(to + QLatin1String(end));
    }
    if (!from.isEmpty()) {
        QFile::copy(from, to);
    }
}

// The archive of the first `days` files, made by one `archive add` of them (measured).
QString fixture(const QString& folder, const QString& program, const QStringList& files, int days) {
    const QString path = QDir(folder).filePath(QStringLiteral("archive-%1.sqlite").arg(days));
    if (QFileInfo::exists(path)) {
        return path;
    }
    const QString making = path + QStringLiteral(".making");
    copyFresh(QString(), making);
    const Figures made = runProgram(argumentsOf(
        program, QStringList{"archive", "add", "--archive", making} + files.mid(0, days)));
    std::printf(
        "made the archive of %d days: one archive add of %d files, cpu %.2f s, wall"
        " %.2f s, peak %.0f MiB\n",
        days, days, made.cpu, made.wall, static_cast<double>(made.peakKb) / 1024.0);
    QFile::rename(making, path);
    return path;
}

// A copy for a program of the schema before day totals: the same chunks and downloads.
QString earlierCopy(const QString& path) {
    const QString copy = path + QStringLiteral(".v3");
    if (QFileInfo::exists(copy)) {
        return copy;
    }
    copyFresh(path, copy);
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), copy);
        database.setDatabaseName(copy);
        database.open();
        QSqlQuery query(database);
        query.exec(QStringLiteral("DROP TABLE IF EXISTS day_totals"));
        query.exec(QStringLiteral("DROP INDEX IF EXISTS chunks_columns"));
        query.exec(QStringLiteral("DROP INDEX IF EXISTS chunks_by_time"));
        query.exec(QStringLiteral("CREATE INDEX chunks_by_time ON chunks (logger_id, first_ms)"));
        query.exec(
            QStringLiteral("UPDATE archive_info SET value = '3' WHERE name IN"
                           " ('schema_version', 'oldest_compatible')"));
        database.close();
    }
    QSqlDatabase::removeDatabase(copy);
    return copy;
}

struct OneMore {
    double cpu = 0;
    double wall = 0;
    long peakKb = 0;
};

OneMore oneMore(const QString& program, const QString& archive, const QString& file,
                const QString& folder, int runs) {
    const QString run = QDir(folder).filePath(QStringLiteral("run.sqlite"));
    std::vector<double> cpu;
    std::vector<double> wall;
    std::vector<long> peak;
    for (int i = 0; i < runs; ++i) {
        copyFresh(archive, run);
        const Figures f =
            runProgram(argumentsOf(program, {"archive", "add", "--archive", run, file}));
        cpu.push_back(f.cpu);
        wall.push_back(f.wall);
        peak.push_back(f.peakKb);
    }
    return {median(cpu), median(wall), median(peak)};
}

// The same import in this process: opening the archive and importing, and the import alone.
std::pair<double, double> oneMoreInProcess(const QString& archivePath, const QString& file,
                                           const QString& folder, int runs) {
    const QString run = QDir(folder).filePath(QStringLiteral("run.sqlite"));
    const cli::LoadedFile loaded = cli::loadDataFile(file);
    std::vector<double> whole;
    std::vector<double> import;
    for (int i = 0; i < runs; ++i) {
        copyFresh(archivePath, run);
        const double start = cpuSeconds();
        archive::Archive archive(run);
        const double opened = cpuSeconds();
        archive.import(archive::kDefaultLoggerName,
                       {file.toStdString(), loaded.price, loaded.dataLine});
        const double end = cpuSeconds();
        whole.push_back(end - start);
        import.push_back(end - opened);
    }
    return {median(whole), median(import)};
}

double csvInProcess(const QStringList& files) {
    const double start = cpuSeconds();
    std::size_t bytes = 0;
    for (const QString& file : files) {
        const cli::LoadedFile loaded = cli::loadDataFile(file, datafile::LineForm::Edited);
        const auto clock =
            datafile::ClockTime::of(QFileInfo(file).fileName().toStdString(), loaded.dataLine);
        writeCsv(loaded.dataLine, clock, [&](std::string_view piece) { bytes += piece.size(); });
    }
    return cpuSeconds() - start;
}

double bytesPerRecord(const QString& path, std::size_t records) {
    const auto size = QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
    return static_cast<double>(size) / static_cast<double>(records);
}

// An archive of `days` daily downloads whose fields are random: what the packing does without
// the likeness of neighbouring records.
double randomBytesPerRecord(const QString& folder, int days) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> field(0, 9999);
    std::vector<datafile::SampleRecord> taken;
    const auto take = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            taken.push_back({taken.empty() ? 1 : 0, field(random), field(random), field(random)});
        }
    };
    take(kRing);
    const QString path = QDir(folder).filePath(QStringLiteral("random.sqlite"));
    copyFresh(QString(), path);
    QDateTime moment(QDate(2026, 1, 1), QTime(0, 0, 17));
    {
        archive::Archive archive(path);
        for (int day = 0; day < days; ++day) {
            take(1440);
            moment = moment.addSecs(1440 * 60);
            std::string line;
            for (std::size_t i = taken.size() - kRing; i < taken.size(); ++i) {
                line += datafile::recordText(taken[i]);
            }
            archive.import(archive::kDefaultLoggerName,
                           {datafile::fileName(moment, datafile::monthNameTable()), 750, line});
        }
    }
    return bytesPerRecord(path, taken.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", "Europe/London");
    }
    tzset();
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr,
                     "usage: archive_reach_bench FOLDER [--before PROGRAM] [--runs N]"
                     " [--days 30,365,1000,3650]\n");
        return 2;
    }
    const QString folder = QFileInfo(arguments.takeFirst()).absoluteFilePath();
    QString before;
    int runs = 5;
    std::vector<int> lengths{30, 365, 1000, 3650};
    bool oneMoreOnly = false;
    while (arguments.size() >= 2) {
        const QString option = arguments.takeFirst();
        const QString value = arguments.takeFirst();
        if (option == QLatin1String("--before")) {
            before = value;
        } else if (option == QLatin1String("--runs")) {
            runs = value.toInt();
        } else if (option == QLatin1String("--one-more-only")) {
            oneMoreOnly = value == QLatin1String("yes");
        } else if (option == QLatin1String("--days")) {
            lengths.clear();
            for (const QString& days : value.split(',')) {
                lengths.push_back(days.toInt());
            }
        }
    }
    QDir().mkpath(folder);
    const QString program = QStringLiteral(TESSARAN_PROGRAM);
    const int longest = *std::max_element(lengths.begin(), lengths.end());
    const QStringList files = dailyFiles(folder, longest + 1);

    for (const int days : lengths) {
        const QString archive = fixture(folder, program, files, days);
        const QString next = files[days];
        const OneMore after = oneMore(program, archive, next, folder, runs);
        const auto [inProcess, importAlone] = oneMoreInProcess(archive, next, folder, runs);
        std::printf(
            "one more into %4d days: program cpu %5.1f ms, wall %5.1f ms, peak %5.1f MiB;"
            " in process %5.1f ms (the import alone %5.1f ms)\n",
            days, after.cpu * 1e3, after.wall * 1e3, static_cast<double>(after.peakKb) / 1024.0,
            inProcess * 1e3, importAlone * 1e3);
        if (!before.isEmpty()) {
            const OneMore earlier = oneMore(before, earlierCopy(archive), next, folder, runs);
            std::printf(
                "                  before: program cpu %5.1f ms, wall %5.1f ms, peak"
                " %5.1f MiB\n",
                earlier.cpu * 1e3, earlier.wall * 1e3,
                static_cast<double>(earlier.peakKb) / 1024.0);
        }
        const std::size_t unique = kRing + static_cast<std::size_t>(days - 1) * 1440;
        std::printf("                  size: %.3f x 20 bytes a record (%zu records)\n",
                    bytesPerRecord(archive, unique) / 20.0, unique);
        std::fflush(stdout);
    }
    if (oneMoreOnly) {
        return 0;
    }
    const double csv = csvInProcess(files.mid(0, longest));
    std::printf(
        "csv of the %d files in this process: cpu %.2f s (compare the archive add of %d"
        " days above)\n",
        longest, csv, longest);
    std::printf("size on random values, 120 days: %.3f x 20 bytes a record\n",
                randomBytesPerRecord(folder, 120) / 20.0);
    return 0;
}

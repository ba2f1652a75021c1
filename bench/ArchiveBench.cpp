// The archive's goals, measured over 120 daily downloads of a simulated nine-chip logger (each
// overlapping the one before by 24.6 days):
//   - importing the 120 files, against tessaran csv over the same 120 files;
//   - archive csv of one month, against tessaran csv of one nine-chip file;
//   - the archive's size, against 20 bytes for each of its unique records.
// Each is timed twice: the built program as a user runs it, and the same work in this process
// (no process start-up, no terminal).
//
//   archive_bench [FOLDER]   (the files and archive go to FOLDER, else a temporary folder)

#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "archive/Archive.h"
#include "datafile/ClockTime.h"
#include "export/CsvExport.h"
#include "support/RingLogger.h"

namespace {

using namespace tessaran;
using Clock = std::chrono::steady_clock;

constexpr int kDownloads = 120;
constexpr int kChips = 9;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double childCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the program with its output thrown away; the processor seconds it took (on a shared
// machine its wall time says more about the others).
double runProgram(const QStringList& arguments, const QString& folder) {
    const double cpuBefore = childCpuSeconds();
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const auto start = Clock::now();
    process.start(QStringLiteral(TESSARAN_PROGRAM), arguments);
    process.waitForFinished(-1);
    const double wall = secondsSince(start);
    const double seconds = childCpuSeconds() - cpuBefore;
    std::fprintf(stderr, "  (tessaran %s: %.3f s wall)\n",
                 arguments.mid(0, 2).join(' ').toLocal8Bit().data(), wall);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "tessaran %s failed\n", arguments.join(' ').toLocal8Bit().data());
    }
    return seconds;
}

long long fileSize(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A zone that changes its clocks, set for this process and the program it runs alike: with
    // no TZ at all the C library reads /etc/localtime again for every clock time it converts.
    if (!qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", "Europe/London");
    }
    tzset();
    QCoreApplication application(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    QDir().mkpath(folder);

    std::printf("writing %d daily downloads of a nine-chip logger...\n", kDownloads);
    testing::RingLogger ring(kChips, 1, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    std::vector<testing::RingDownload> downloads;
    QStringList names;
    for (int day = 0; day < kDownloads; ++day) {
        ring.run(1440);
        downloads.push_back(ring.download(folder, 1 + day % 59));
        names << QString::fromStdString(downloads.back().name);
    }
    const std::size_t unique = ring.capacity() + kDownloads * 1440;

    // The program, as a user runs it.
    double csvSeconds = 0;
    for (const QString& name : names) {
        csvSeconds += runProgram({"csv", name, "-o", "-"}, folder);
    }
    const double addSeconds = runProgram(QStringList{"archive", "add"} + names, folder);
    std::printf("program (cpu): tessaran csv of the %d files, one run each: %.2f s\n", kDownloads,
                csvSeconds);
    std::printf("program (cpu): tessaran archive add of the %d files, one run: %.2f s (%.2f x)\n",
                kDownloads, addSeconds, addSeconds / csvSeconds);

    const QString archivePath = QDir(folder).filePath("TessaranArchive.sqlite");
    const long long bytes = fileSize(archivePath) + fileSize(archivePath + "-wal");
    std::printf("size: %lld bytes for %zu unique records: %.3f x 20 bytes a record\n", bytes,
                unique, static_cast<double>(bytes) / (20.0 * static_cast<double>(unique)));

    const double oneFile = runProgram({"csv", names.last(), "-o", "-"}, folder);
    const double month =
        runProgram({"archive", "csv", "--from", "2026-03-01", "--to", "2026-03-31"}, folder);
    std::printf(
        "program (cpu): tessaran csv of one nine-chip file %.3f s; archive csv of March %.3f s"
        " (%.2f x)\n",
        oneFile, month, month / oneFile);

    // The same work in this process.
    const double csvCpu = processCpuSeconds();
    const auto csvStart = Clock::now();
    std::size_t csvBytes = 0;
    for (const auto& d : downloads) {
        writeCsv(d.dataLine, datafile::ClockTime::of(d.name, d.dataLine),
                 [&](std::string_view piece) { csvBytes += piece.size(); });
    }
    const double csvInProcess = secondsSince(csvStart);
    const double csvCpuSeconds = processCpuSeconds() - csvCpu;
    const QString inProcessPath = QDir(folder).filePath("in-process.sqlite");
    QFile::remove(inProcessPath);
    const double importCpu = processCpuSeconds();
    const auto importStart = Clock::now();
    {
        archive::Archive archive(inProcessPath);
        for (const auto& d : downloads) {
            archive.import(archive::kDefaultLoggerName, {d.name, d.price, d.dataLine});
        }
    }
    const double importInProcess = secondsSince(importStart);
    const double importCpuSeconds = processCpuSeconds() - importCpu;
    std::printf(
        "in process: csv of the %d files %.2f s (cpu %.2f s); import %.2f s (cpu %.2f s):"
        " %.2f x in cpu\n",
        kDownloads, csvInProcess, csvCpuSeconds, importInProcess, importCpuSeconds,
        importCpuSeconds / csvCpuSeconds);
    {
        archive::Archive archive(inProcessPath);
        const auto start = Clock::now();
        const auto stretch =
            archive.stretch(archive::kDefaultLoggerName, QDate(2026, 3, 1), QDate(2026, 3, 31));
        const double seconds = secondsSince(start);
        std::printf("in process: a month's stretch read back: %zu records in %.3f s\n",
                    stretch.records.size(), seconds);
    }
    return 0;
}

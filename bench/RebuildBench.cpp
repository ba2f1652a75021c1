// The archive's whole-history work and its large files, as a user runs them: CPU and peak memory
// of the program for
//   - a file without a download name imported into DAYS daily nine-chip downloads (the merge
//     re-derives the logger from every kept download);
//   - one more daily download imported into the same (for comparison: the common path);
//   - a download in the middle taken out again (`archive remove`: the logger re-derived);
//   - `archive add` of one data file of MB megabytes into a new archive.
// Each command runs on a fresh copy of the archive (the copy is not counted); the figures are
// the median CPU and the highest peak of `runs` runs.
//
//   rebuild_bench FOLDER [--program PATH] [--days N] [--big-mb MB] [--runs R]
//
// FOLDER keeps the downloads, the archive built from them (one `archive add`, timed once) and
// the large file between runs, so a second program can be measured on the same files.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "datafile/DataFile.h"
#include "support/RingLogger.h"

namespace {

using namespace tessaran;

constexpr int kChips = 9;

struct Usage {
    double cpuSeconds = 0;
    long peakMiB = 0;
    int status = 0;
};

// Runs `arguments` (the program first) with its output thrown away; its own CPU and peak.
Usage runChild(const QStringList& arguments) {
    std::vector<std::string> owned;
    for (const QString& argument : arguments) {
        owned.push_back(argument.toStdString());
    }
    std::vector<char*> argv;
    for (std::string& argument : owned) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Usage result;
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.peakMiB = usage.ru_maxrss / 1024;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

void copyFresh(const QString& from, const QString& to) {
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(to + suffix);
    }
    if (!QFile::copy(from, to)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
        std::exit(1);
    }
}

// `runs` runs of the command on a fresh copy of `archive` (none: no archive at first).
void measure(const char* what, const QString& program, const QString& archive,
             const QStringList& arguments, const QString& folder, int runs) {
    // Its own copy: two programs may be measured at once on the same files.
    const QString run = QDir(folder).filePath(QStringLiteral("run-%1.sqlite").arg(getpid()));
    std::vector<double> cpu;
    long peak = 0;
    int status = 0;
    for (int i = 0; i < runs; ++i) {
        if (archive.isEmpty()) {
            QFile::remove(run);
        } else {
            copyFresh(archive, run);
        }
        const QStringList command =
            QStringList{program, arguments.front(), arguments.at(1), "--archive", run} +
            arguments.mid(2);
        const Usage usage = runChild(command);
        cpu.push_back(usage.cpuSeconds);
        peak = std::max(peak, usage.peakMiB);
        status = std::max(status, usage.status);
    }
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(run + suffix);
    }
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-44s cpu %.3f s (min %.3f, max %.3f), peak %ld MiB%s\n", what,
                cpu[cpu.size() / 2], cpu.front(), cpu.back(), peak,
                status == 0 ? "" : qPrintable(QStringLiteral(" (exit %1)").arg(status)));
    std::fflush(stdout);
}

// A data file of about `megabytes` MB under a download name: minute records of a logger that
// restarts every 50,000 minutes, written a piece at a time.
QString writeLargeFile(const QString& folder, int megabytes) {
    const std::size_t records = static_cast<std::size_t>(megabytes) * 1'000'000 / 20;
    const QString path = QDir(folder).filePath(QString::fromStdString(datafile::fileName(
        QDateTime(QDate(2027, 1, 4), QTime(12, 0, 17)), datafile::monthNameTable())));
    if (QFileInfo(path).size() >= static_cast<qint64>(records * 20)) {
        return path;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    file.write(QByteArray::fromStdString(datafile::rateLine(kChips) + "\r\n" +
                                         datafile::priceLine(750) + "\r\n"));
    std::mt19937 random(7);
    int volts = 240;
    int amps1 = 300;
    int amps2 = 0;
    std::string piece;
    for (std::size_t r = 0; r < records; ++r) {
        volts = std::clamp(volts + std::uniform_int_distribution<int>(-2, 2)(random), 225, 255);
        amps1 = std::clamp(amps1 + std::uniform_int_distribution<int>(-40, 40)(random), 0, 3000);
        if (std::uniform_int_distribution<int>(0, 30)(random) == 0) {
            amps2 = std::uniform_int_distribution<int>(0, 1500)(random);
        }
        piece += datafile::recordText({r % 50'000 == 0 ? 1 : 0, volts, amps1, amps2});
        if (piece.size() >= 1 << 20 || r + 1 == records) {
            if (r + 1 == records) {
                piece += "\r\n";
            }
            file.write(piece.data(), static_cast<qint64>(piece.size()));
            piece.clear();
        }
    }
    return path;
}

struct Options {
    QString folder;
    QString program = QStringLiteral(TESSARAN_PROGRAM);
    int days = 119;
    int bigMegabytes = 0;
    int runs = 3;
};

Options optionsOf(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const QString value = i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (argument == "--program") {
            options.program = value;
            ++i;
        } else if (argument == "--days") {
            options.days = value.toInt();
            ++i;
        } else if (argument == "--big-mb") {
            options.bigMegabytes = value.toInt();
            ++i;
        } else if (argument == "--runs") {
            options.runs = std::max(1, value.toInt());
            ++i;
        } else {
            options.folder = argument;
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", "Europe/London");
    }
    tzset();
    QCoreApplication application(argc, argv);
    const Options options = optionsOf(application.arguments());
    if (options.folder.isEmpty() || options.days < 2) {
        std::fprintf(stderr,
                     "usage: rebuild_bench FOLDER [--program PATH] [--days N] [--big-mb MB]"
                     " [--runs R]\n");
        return 2;
    }
    const QString folder =
        QDir(options.folder).filePath(QStringLiteral("days-%1").arg(options.days));
    QDir().mkpath(folder);
    const QString archive = QDir(folder).filePath(
        QStringLiteral("built-by-%1.sqlite")
            .arg(QFileInfo(options.program).absolutePath().section('/', -3, -3)));

    // The logger downloaded daily; the last day's download twice: under its download name and
    // under a name that dates nothing.
    testing::RingLogger ring(kChips, 1, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    QStringList names;
    for (int day = 0; day < options.days; ++day) {
        ring.run(1440);
        names << QString::fromStdString(ring.download(folder, 1 + day % 59).name);
    }
    ring.run(1440);
    const QString next = QString::fromStdString(ring.download(folder, 30).name);
    ring.download(folder, 30, QStringLiteral("plain.txt"));
    QDir::setCurrent(folder);
    if (!QFileInfo::exists(archive)) {
        const Usage built =
            runChild(QStringList{options.program, "archive", "add", "--archive", archive} + names);
        std::printf("built %d days by one archive add: cpu %.1f s, peak %ld MiB\n", options.days,
                    built.cpuSeconds, built.peakMiB);
    }
    const QString days = QString::number(options.days);
    measure(qPrintable("a file without a download name into " + days + " days"), options.program,
            archive, {"archive", "add", "plain.txt"}, folder, options.runs);
    measure(qPrintable("one more daily download into " + days + " days"), options.program, archive,
            {"archive", "add", next}, folder, options.runs);
    measure(qPrintable("the middle download of " + days + " days removed"), options.program,
            archive, {"archive", "remove", names[options.days / 2]}, folder, options.runs);
    if (options.bigMegabytes > 0) {
        const QString large = writeLargeFile(options.folder, options.bigMegabytes);
        measure(qPrintable("archive add of a " + QString::number(options.bigMegabytes) +
                           " MB data file"),
                options.program, QString(), {"archive", "add", large}, folder, options.runs);
    }
    return 0;
}

// Times the voltage report against its goals: a year of the archive in the history window's
// "Voltage…" and in tessaran archive voltage, and tessaran voltage of a 100 x nine-chip file
// against tessaran csv of the same file, each program timed as a whole process.
//
//   voltage_bench FOLDER [runs]
//
// FOLDER is the one history_bench keeps its year of daily nine-chip downloads in (run
// history_bench FOLDER first); the 100 x nine-chip file is written there once, and
// voltage.png is the window as it was drawn.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "BenchData.h"
#include "BenchFolder.h"
#include "BenchTiming.h"
#include "archive/Archive.h"
#include "history/HistoryWindow.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedDocumentDialogs.h"
#include "voltage/VoltageWindow.h"

namespace {

using namespace tessaran;

constexpr std::size_t kLongRecords = 100 * 9 * bench::kChipRecords;
constexpr const char* kLongName = "Tessaran 07Jun04 09-05-03.txt";

// The program run with `arguments`, its output thrown away; false when it failed.
bool runProgram(const QStringList& arguments) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral(TESSARAN_PROGRAM), arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bench::Spread timedProgram(int runs, const QStringList& arguments) {
    bool failed = false;
    const bench::Spread spread = bench::timed(runs, [&] { failed |= !runProgram(arguments); });
    if (failed) {
        std::fprintf(stderr, "tessaran %s failed\n", qPrintable(arguments.join(' ')));
        std::exit(1);
    }
    return spread;
}

// Where the time of a report of the year goes: the archive's read, the records, the figures.
void timeTheSteps(const QString& location, int runs) {
    archive::Archive archive(location);
    std::optional<archive::Stretch> stretch;
    const bench::Spread read = bench::timed(runs, [&] {
        stretch = archive.stretch(archive::kDefaultLoggerName, std::nullopt, std::nullopt);
    });
    datafile::Records records;
    datafile::ClockTime clock;
    const bench::Spread parse = bench::timed(runs, [&] {
        records = stretch->fieldRecords();
        clock = stretch->clock();
    });
    voltage::VoltageReport report;
    const bench::Spread figures =
        bench::timed(runs, [&] { report = voltage::analyse(records, clock, voltage::euLimits()); });
    std::printf(
        "the year's steps, medians: archive read %.0f ms, records and clock %.0f ms, the "
        "figures %.0f ms (%zu events)\n",
        read.median, parse.median, figures.median, report.events.size());
}

void timeTheWindow(const QString& folder, const QString& location, int runs) {
    testing::ScriptedDialogs dialogs;
    testing::ScriptedDocumentDialogs documents;
    history::HistoryWindow window(dialogs, documents, {}, location);
    window.show();
    window.refresh();
    const bench::Spread first = bench::timed(1, [&] { window.Voltage_Click(); });
    const bench::Spread again = bench::timed(runs, [&] { window.Voltage_Click(); });
    auto* voltage = window.findChild<voltage::VoltageWindow*>();
    std::printf(
        "history window's Voltage... over %zu readings in %zu weeks: first %.0f ms (CPU %.0f "
        "ms), again median %.0f ms (CPU %.0f ms), slowest %.0f ms over %d runs (goal: 200 ms)\n",
        voltage->report().readings, voltage->report().weeks.size(), first.median, first.cpuMedian,
        again.median, again.cpuMedian, again.max, runs);
    voltage->grab().save(QDir(folder).filePath("voltage.png"));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: voltage_bench FOLDER [runs]\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const QString location = QDir(folder).filePath(archive::kDefaultArchiveName);
    if (!QFileInfo::exists(location)) {
        std::fprintf(stderr, "no archive in %s: run history_bench %s first\n", qPrintable(folder),
                     qPrintable(folder));
        return 2;
    }
    timeTheSteps(location, runs);
    timeTheWindow(folder, location, runs);

    const bench::Spread archive =
        timedProgram(runs, {"archive", "voltage", "--archive", location, "--json"});
    std::printf(
        "tessaran archive voltage --json of the year: median %.0f ms, slowest %.0f ms over %d "
        "runs (goal: 200 ms)\n",
        archive.median, archive.max, runs);

    const QString file = QDir(folder).filePath(kLongName);
    if (!QFileInfo::exists(file)) {
        bench::writeBytes(file, "Rate = 1m   Chips = 9\r\n 750 \r\n" +
                                    bench::dayShapedLine(kLongRecords, kLongRecords / 3 + 1) +
                                    "\r\n");
    }
    const int fileRuns = std::max(3, runs / 3);
    const bench::Spread voltage = timedProgram(fileRuns, {"voltage", file, "--json"});
    const bench::Spread csv = timedProgram(fileRuns, {"csv", file, "-o", "-"});
    std::printf(
        "a 100 x nine-chip file (%zu records): tessaran voltage --json median %.0f ms (%.0f to "
        "%.0f), tessaran csv -o - median %.0f ms (%.0f to %.0f) over %d runs: %.2f x (goal: at "
        "most 1 x)\n",
        kLongRecords, voltage.median, voltage.min, voltage.max, csv.median, csv.min, csv.max,
        fileRuns, voltage.median / csv.median);
    return 0;
}

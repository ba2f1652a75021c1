// Times a download from the simulated logger paced at the line rate, against the wire limit:
// per block a 1-byte request and a 258-byte reply of 10 bits each at 9600 bit/s (269.8 ms),
// counted over the blocks after the first; the process CPU time includes the simulator's, the
// program's is the process's without it (the window's thread and the transfer's).
//
//   build/bench/download_bench [chips...]     (default: 1 2)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

#include "PacedLogger.h"
#include "acquire/TessaranOCX.h"
#include "support/FakeShell.h"

namespace {

constexpr double kByteMs = 10.0 * 1000.0 / 9600.0;

// User and system time of the whole process (the program's threads and the simulator's).
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool run(int chips) {
    // A folder of its own: the fixed clock names every run's data file alike.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    const tessaran::bench::PacedLogger logger(chips);
    tessaran::testing::FakeShell shell;
    tessaran::TessaranOCX screen(shell);
    screen.show();
    const int blocks = 128 * chips;
    QElapsedTimer clock;
    // From the end of the first block to the end of the last: the blocks alone, without the
    // handshake and its pause after "S".
    qint64 firstBlockNs = -1;
    qint64 transferNs = -1;
    QObject::connect(screen.ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
        if (screen.ProgressBar1->maximum() != blocks + 1) {
            return;  // the conversion's progress
        }
        if (value == 1 && firstBlockNs < 0) {
            firstBlockNs = clock.nsecsElapsed();
        }
        if (value == blocks && transferNs < 0) {
            transferNs = clock.nsecsElapsed() - firstBlockNs;
        }
    });
    const double processBefore = cpuSeconds();
    const double simulatorBefore = logger.cpuSeconds();
    clock.start();
    screen.CmdStart_Click();
    const qint64 totalNs = clock.nsecsElapsed();
    const double processCpu = cpuSeconds() - processBefore;
    const double programCpu = processCpu - (logger.cpuSeconds() - simulatorBefore);
    for (const tessaran::ErrorScreenTexts& error : shell.errors) {
        std::fprintf(stderr, "%s: %s\n", error.numberLine.c_str(), error.description.c_str());
    }

    if (!shell.dialogs_.shown.empty() || transferNs < 0) {
        std::fprintf(
            stderr, "download of %d chip(s) failed: %s\n", chips,
            shell.dialogs_.shown.empty() ? "no transfer" : shell.dialogs_.shown[0].text.c_str());
        return false;
    }
    const double wireMs = 259.0 * (blocks - 1) * kByteMs;
    const double transferMs = transferNs / 1e6;
    std::printf(
        "%d chip(s), %4d blocks; blocks 2 to %d: wire limit %.1f ms, transfer %.1f ms = %.4f x "
        "the limit, %.2f ms a block; whole click %.1f ms; CPU a chip: process %.2f s, the "
        "program %.2f s\n",
        chips, blocks, blocks, wireMs, transferMs, transferMs / wireMs, transferMs / (blocks - 1),
        totalNs / 1e6, processCpu / chips, programCpu / chips);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return tessaran::bench::forEachChipCount(argc, argv, {1, 2}, run) ? 0 : 1;
}

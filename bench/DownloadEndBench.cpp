// Times a whole download through the main window, from the click on Start to the graphs drawn,
// against the simulated logger paced at the line rate, and the end of it: from the last
// block's arrival to the data file written, the settings saved and the six panels drawn, with
// where that time goes (closing the port, the conversion, the data file, the load and draw).
//
//   download_end_bench [chips...]     (default: 1 9)
//
// The wire time is that of the blocks' bytes, 259 bytes of 10 bits each at 9600 bit/s a block.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchFolder.h"
#include "PacedLogger.h"
#include "acquire/TessaranOCX.h"
#include "app/MainWindow.h"
#include "display/GraphPanel.h"
#include "platform/Clock.h"
#include "platform/testing/RecordingViewer.h"
#include "platform/testing/ScriptedDialogs.h"

namespace {

using namespace tessaran;

// The moment of the last paint of any of the graph panels.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(const QElapsedTimer& clock) : clock_(clock) {}
    qint64 lastNs = -1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            lastNs = clock_.nsecsElapsed();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    const QElapsedTimer& clock_;
};

constexpr double kByteMs = 10.0 * 1000.0 / 9600.0;

bool run(int chips) {
    QTemporaryDir work;
    bench::prepareWorkingFolder(work.path(), work.path());
    const bench::PacedLogger logger(chips);

    testing::ScriptedDialogs dialogs;
    SystemClock clock;
    testing::RecordingViewer viewer;
    Tessaran window(Services{dialogs, clock, viewer});
    window.startUp();
    window.show();
    window.SerialInput->click();
    TessaranOCX& screen = window.downloader();
    QApplication::processEvents();

    const int blocks = 128 * chips;
    QElapsedTimer elapsed;
    // The moments the screen's progress bar marks: the last block stored, each new maximum of
    // the conversion and the data file's steps, and the last step of each.
    qint64 firstBlockNs = -1;
    qint64 lastBlockNs = -1;
    std::vector<qint64> phaseStartNs;
    std::vector<qint64> phaseEndNs;
    int steps = 0;
    int maximum = blocks + 1;
    QObject::connect(screen.ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
        const qint64 now = elapsed.nsecsElapsed();
        if (screen.ProgressBar1->maximum() == blocks + 1 && lastBlockNs < 0) {
            if (value == 1) {
                firstBlockNs = now;
            }
            if (value == blocks) {
                lastBlockNs = now;
            }
            return;
        }
        ++steps;
        if (screen.ProgressBar1->maximum() != maximum) {
            maximum = screen.ProgressBar1->maximum();
            phaseStartNs.push_back(now);
            phaseEndNs.push_back(now);
        }
        if (!phaseEndNs.empty()) {
            phaseEndNs.back() = now;
        }
    });
    PaintWatch painted(elapsed);
    for (GraphPanel* panel : window.Picture1) {
        panel->installEventFilter(&painted);
    }
    elapsed.start();
    screen.CmdStart->click();
    QApplication::processEvents();  // the repaints the load asked for
    const qint64 totalNs = elapsed.nsecsElapsed();

    if (!dialogs.shown.empty() || lastBlockNs < 0 || window.Label9->text().isEmpty()) {
        std::fprintf(stderr, "download of %d chip(s) failed: %s\n", chips,
                     dialogs.shown.empty() ? "no transfer" : dialogs.shown[0].text.c_str());
        return false;
    }
    const double wireMs = 259.0 * blocks * kByteMs;
    const auto ms = [](qint64 ns) { return static_cast<double>(ns) / 1e6; };
    std::printf(
        "%d chip(s): click to graphs drawn %.1f ms = %.4f x the wire (%.1f ms); last block to "
        "graphs drawn %.1f ms, to the click's end %.1f ms:",
        chips, ms(painted.lastNs), ms(painted.lastNs) / wireMs, wireMs,
        ms(painted.lastNs - lastBlockNs), ms(totalNs - lastBlockNs));
    std::printf(
        " click to the first block %.1f ms (its wire %.1f), blocks 2 to %d %.4f x their wire;",
        ms(firstBlockNs), 259 * kByteMs, blocks,
        ms(lastBlockNs - firstBlockNs) / (259.0 * (blocks - 1) * kByteMs));
    qint64 at = lastBlockNs;
    const char* names[] = {"port close and conversion start", "conversion", "data line",
                           "data line", "data line"};
    for (std::size_t p = 0; p < phaseStartNs.size(); ++p) {
        std::printf(" %s %.1f,", p == 0 ? names[0] : "gap", ms(phaseStartNs[p] - at));
        std::printf(" %s %.1f,", names[std::min<std::size_t>(p + 1, 4)],
                    ms(phaseEndNs[p] - phaseStartNs[p]));
        at = phaseEndNs[p];
    }
    std::printf(" file written, load and draw %.1f ms (%d progress steps)\n", ms(totalNs - at),
                steps);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return tessaran::bench::forEachChipCount(argc, argv, {1, 9}, run) ? 0 : 1;
}

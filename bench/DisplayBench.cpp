// Loads and draws data files through the real loader into offscreen panels, and times a zoom
// step, with the peak memory of the process.
//
//   display_bench [loads]               one-chip, nine-chip and 100 x nine-chip files: load and
//                                       draw, zoom steps (wall and CPU time; the long file is
//                                       loaded a tenth as often)
//   display_bench --write FILE CHIPS    writes a data file of that many chips' records
//   display_bench --load FILE [loads]   loads FILE; peak memory above start-up against its size
//
// The same source builds against an older tree without the view; it then leaves the zoom out.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchData.h"
#include "BenchTiming.h"
#include "datafile/DataFile.h"
#include "display/DisplayControls.h"
#include "display/InputSamples.h"
#include "support/FakeShell.h"

#if __has_include("display/Panels.h")
#include "display/Panels.h"
#define BENCH_HAS_VIEW 1
#endif

namespace {

using namespace tessaran;

// Written piece by piece, so that writing a large file costs the bench no memory.
void writeDataFile(const std::string& path, int chips) {
    std::ofstream out(path, std::ios::binary);
    out << datafile::rateLine(chips) << "\r\n" << datafile::priceLine(750) << "\r\n";
    const std::size_t records = bench::kChipRecords * static_cast<std::size_t>(chips);
    std::string piece;
    for (std::size_t k = 0; k < records; ++k) {
        piece += bench::dayShapedRecord(k, 1000);
        if (piece.size() >= (1 << 20)) {
            out << piece;
            piece.clear();
        }
    }
    out << piece << "\r\n";
}

struct Window {
    QWidget widget;
    DisplayControls controls;
    Window() {
        auto* layout = new QVBoxLayout(&widget);
        for (int i = 0; i < 6; ++i) {
            controls.Picture1[i] = new GraphPanel(i);
            controls.Picture1[i]->setScaleHeight(i < 2 ? 100 : 256);
            layout->addWidget(controls.Picture1[i]);
        }
        auto label = [&] {
            auto* l = new QLabel;
            layout->addWidget(l);
            return l;
        };
        for (auto& v : controls.Value)
            v = label();
        for (auto& t : controls.Timing)
            t = label();
        controls.Label9 = label();
        controls.Label6 = label();
        controls.UnitCost = label();
        controls.CostChan1 = label();
        controls.CostChan2 = label();
        controls.Text1 = new QLineEdit(QStringLiteral("\u00A3"));
        controls.Option2_0 = new QRadioButton("230Vac");
        controls.Option2_0->setChecked(true);
        layout->addWidget(controls.Text1);
        layout->addWidget(controls.Option2_0);
        widget.show();
    }
};

void loadFile(testing::FakeShell& shell, const std::string& name) {
    shell.state_.SlotPath[0] = shell.state_.SlotName[0] = name;
}

void checkLoaded(const testing::FakeShell& shell) {
    if (!shell.errors.empty()) {
        std::fprintf(stderr, "the load failed with error %d\n", shell.errorNumbers.back());
        std::exit(1);
    }
}

void run(const char* title, int chips, int loads, testing::FakeShell& shell, Window& window) {
    const std::string name = "Tessaran bench " + std::to_string(chips) + ".txt";
    writeDataFile(name, chips);
    loadFile(shell, name);
    const bench::Spread load = bench::timed(loads, [&] { InputSamples(shell, window.controls); });
    checkLoaded(shell);
    std::printf(
        "%-9s %6zu records  load and draw: median %7.2f ms  min %7.2f ms  max %7.2f ms"
        "  peak RSS %6.1f MB   [%s | %s]\n",
        title, datafile::recordCount(shell.state_.LoadedData), load.median, load.min, load.max,
        bench::peakKilobytes() / 1024.0, window.controls.Label6->text().toStdString().c_str(),
        window.controls.CostChan1->text().toStdString().c_str());
#ifdef BENCH_HAS_VIEW
    // Zoom steps about a record of graph 2, in and out by turns, from the whole record down to
    // the closest zoom and back.
    int notch = 1;
    int depth = 0;
    const bench::Spread zoom = bench::timed(std::max(loads * 10, 60), [&] {
        Picture1_MouseWheel(window.controls, 1, notch, false, 300);
        depth += notch;
        if (window.controls.plot.view.count == display::kClosestView || depth == 0) {
            notch = -notch;
        }
    });
    std::printf(
        "%-9s %6s          zoom step:     median %7.2f ms  min %7.2f ms  max %7.2f ms"
        "  CPU median %6.2f ms  max %6.2f ms\n",
        title, "", zoom.median, zoom.min, zoom.max, zoom.cpuMedian, zoom.cpuMax);
    showWholeRecord(window.controls);
#endif
}

int loadOnly(const std::string& path, int loads) {
    testing::FakeShell shell;
    Window window;
    QApplication::processEvents();
    const long before = bench::peakKilobytes();
    loadFile(shell, QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString());
    const bench::Spread load = bench::timed(loads, [&] { InputSamples(shell, window.controls); });
    checkLoaded(shell);
    const double fileMb =
        static_cast<double>(QFileInfo(QString::fromStdString(path)).size()) / (1024.0 * 1024.0);
    const double aboveMb = (bench::peakKilobytes() - before) / 1024.0;
    std::printf(
        "%zu records, file %.1f MB: load and draw median %.1f ms; peak RSS %.1f MB, %.1f MB above"
        " start-up = %.2f x the file   [%s | %s]\n",
        datafile::recordCount(shell.state_.LoadedData), fileMb, load.median,
        bench::peakKilobytes() / 1024.0, aboveMb, aboveMb / fileMb,
        window.controls.Label6->text().toStdString().c_str(),
        window.controls.CostChan1->text().toStdString().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "--write") {
        writeDataFile(args[1], std::max(1, std::atoi(args[2].c_str())));
        return 0;
    }
    QApplication app(argc, argv);
    if (args.size() >= 2 && args[0] == "--load") {
        return loadOnly(args[1], args.size() > 2 ? std::max(1, std::atoi(args[2].c_str())) : 1);
    }
    const int loads = !args.empty() ? std::max(1, std::atoi(args[0].c_str())) : 20;
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());

    testing::FakeShell shell;
    Window window;
    QApplication::processEvents();
    std::printf("%d loads per file; peak RSS before any load %.1f MB\n", loads,
                bench::peakKilobytes() / 1024.0);
    run("one chip", 1, loads, shell, window);
    run("nine chip", 9, loads, shell, window);
    run("100 x nine", 900, std::max(1, loads / 10), shell, window);
    return 0;
}

// Loads and draws a one-chip and a nine-chip data file through the real loader into offscreen
// panels and prints the time per load and the peak memory of the process.
//
//   display_bench [loads per file]

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchData.h"
#include "datafile/DataFile.h"
#include "display/DisplayControls.h"
#include "display/InputSamples.h"
#include "support/FakeShell.h"

namespace {

using namespace tessaran;

using bench::peakKilobytes;

std::string dataLine(int chips) {
    return bench::dayShapedLine(bench::kChipRecords * static_cast<std::size_t>(chips), 1000);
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

void run(const char* title, int chips, int loads, testing::FakeShell& shell, Window& window) {
    const std::string name = "Tessaran bench " + std::to_string(chips) + ".txt";
    datafile::write(name, chips, 750, dataLine(chips));
    shell.state_.SlotPath[0] = shell.state_.SlotName[0] = name;

    std::vector<double> ms;
    for (int i = 0; i < loads; ++i) {
        const auto start = std::chrono::steady_clock::now();
        InputSamples(shell, window.controls);
        QApplication::processEvents();  // the repaints the loads asked for
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    if (!shell.errors.empty()) {
        std::fprintf(stderr, "the load failed with error %d\n", shell.errorNumbers.back());
        std::exit(1);
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "%-9s %6zu records  load and draw: median %7.2f ms  min %7.2f ms  max %7.2f ms"
        "  peak RSS %6.1f MB   [%s | %s]\n",
        title, datafile::recordCount(shell.state_.LoadedData), ms[ms.size() / 2], ms.front(),
        ms.back(), peakKilobytes() / 1024.0, window.controls.Label6->text().toStdString().c_str(),
        window.controls.CostChan1->text().toStdString().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int loads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());

    testing::FakeShell shell;
    Window window;
    QApplication::processEvents();
    std::printf("%d loads per file; peak RSS before any load %.1f MB\n", loads,
                peakKilobytes() / 1024.0);
    run("one chip", 1, loads, shell, window);
    run("nine chip", 9, loads, shell, window);
    return 0;
}

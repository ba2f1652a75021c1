// Times the main window's Refresh (" Refresh Screen") of a long file with the day-by-day report
// closed and open, in turns, and prints each and their ratio pair by pair: the report must not
// make a reload of an unchanged file cost much more than the reload itself.
//
//   refresh_bench [chips] [pairs]     (default 900 chips, the 100 x nine-chip file; 5 pairs)
//   refresh_bench --load FILE         FILE drawn, then its Day by Day opened, each timed once,
//                                     and the peak memory of the process against FILE's size

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchData.h"
#include "BenchFolder.h"
#include "BenchTiming.h"
#include "app/MainWindow.h"
#include "platform/testing/FixedClock.h"
#include "platform/testing/RecordingViewer.h"
#include "platform/testing/ScriptedDialogs.h"
#include "report/DayByDayReport.h"

namespace {

using namespace tessaran;

// The main window started up and shown, with test doubles for its boxes, clock and viewer.
struct MainWindow {
    testing::ScriptedDialogs dialogs;
    testing::FixedClock clock;
    testing::RecordingViewer viewer;
    Tessaran window{Services{dialogs, clock, viewer}};
    MainWindow() {
        window.startUp();
        window.show();
    }
};

double refreshMilliseconds(Tessaran& window) {
    return bench::timed(1, [&] { window.Replot->click(); }).median;
}

// A hostile file (a data line of hundreds of megabytes) in the window as a user meets it: drawn
// by Refresh, then Day by Day. Its folder is drive C:.
int loadFile(const QString& path) {
    const QFileInfo file(path);
    QTemporaryDir folder;
    bench::prepareWorkingFolder(folder.path(), file.absolutePath());

    MainWindow main;
    Tessaran& window = main.window;
    const long startKilobytes = bench::peakKilobytes();
    window.state().SlotPath[0] = "C:\\" + file.fileName().toStdString();
    window.state().SlotName[0] = file.fileName().toStdString();
    const double drawn = refreshMilliseconds(window);
    const double report = bench::timed(1, [&] { window.DayByDay->click(); }).median;
    if (window.reportWindow() == nullptr || !window.reportWindow()->isVisible()) {
        std::fprintf(stderr, "the report did not open\n");
        return 1;
    }
    const double megabytes = static_cast<double>(file.size()) / 1e6;
    const double peak = static_cast<double>(bench::peakKilobytes()) * 1024 / 1e6;
    std::printf(
        "%s (%.0f MB): drawn in %.0f ms, Day by Day opened in %.0f ms (goal: under 5 s); "
        "peak RSS %.0f MB (%.0f above start-up), limit 2 x the file + 100 MB = %.0f MB\n",
        qPrintable(file.fileName()), megabytes, drawn, report, peak,
        peak - static_cast<double>(startKilobytes) * 1024 / 1e6, 2 * megabytes + 100);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (argc > 2 && std::string(argv[1]) == "--load") {
        return loadFile(QString::fromLocal8Bit(argv[2]));
    }
    const int chips = argc > 1 ? std::max(1, std::atoi(argv[1])) : 900;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QTemporaryDir folder;
    bench::prepareWorkingFolder(folder.path(), folder.path());
    const std::size_t records = bench::kChipRecords * static_cast<std::size_t>(chips);
    const std::string name = "Tessaran 07Jun11 09-05-03.txt";
    bench::writeBytes(
        QString::fromStdString(name),
        datafile::fileText(chips, 750, bench::dayShapedLine(records, records / 3 + 1)));

    MainWindow main;
    Tessaran& window = main.window;
    window.state().SlotPath[0] = "C:\\" + name;
    window.state().SlotName[0] = name;
    window.DayByDay->click();  // loads the file and opens the report
    report::DayByDayReport* report = window.reportWindow();
    if (report == nullptr || !report->isVisible()) {
        std::fprintf(stderr, "the report did not open\n");
        return 1;
    }

    std::vector<double> closed, open, ratios;
    for (int i = 0; i < pairs; ++i) {
        report->hide();
        closed.push_back(refreshMilliseconds(window));
        report->show();
        open.push_back(refreshMilliseconds(window));
        ratios.push_back(open.back() / closed.back());
    }
    std::printf(
        "refresh of %zu records (%d chips): report closed median %.1f ms, open median %.1f ms;"
        " open / closed pair by pair median %.3f (min %.3f, max %.3f) over %d pairs\n",
        records, chips, bench::median(closed), bench::median(open), bench::median(ratios),
        *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()), pairs);
    return 0;
}

// Times the day-by-day report of a nine-chip file (about 26 days): from the loaded records to
// the window's chart and table drawn, the way the main window refreshes it after a load.
//
//   report_bench [runs] [folder]
//
// With a folder it also leaves there what it drew: report.png (the window) and report.pdf.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchData.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedDocumentDialogs.h"
#include "report/DayByDayReport.h"
#include "report/ReportDocument.h"

int main(int argc, char** argv) {
    using namespace tessaran;
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    // Three sessions: the last, with clock time, covers the last nine days.
    const std::size_t count = 9 * bench::kChipRecords;
    const std::string line = bench::dayShapedLine(count, count / 3);
    const datafile::Records records(line);
    report::ReportInput input;
    input.path = "Tessaran 27Jun04 09-15-00.txt";
    input.name = input.path;
    input.records = &records;
    input.price = 1500;
    input.symbol = "\xA3";

    testing::ScriptedDialogs dialogs;
    testing::ScriptedDocumentDialogs documents;
    report::DayByDayReport window(dialogs, documents);
    window.show();

    std::vector<double> ms;
    QImage drawn;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        window.refresh(input, QStringLiteral("/tmp/report.txt"));
        drawn = window.grab().toImage();  // lays out and paints the chart and the table
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "report of %zu records, %zu days: median %.1f ms, slowest %.1f ms over %d runs"
        " (goal: under 100 ms)\n",
        records.size(), window.report().chart.size(), ms[ms.size() / 2], ms.back(), runs);

    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        drawn.save(QDir(folder).filePath(QStringLiteral("report.png")));
        report::writePdf(QDir(folder).filePath(QStringLiteral("report.pdf")), window.report());
    }
    return 0;
}

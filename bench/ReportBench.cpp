// Times the day-by-day report of a nine-chip file (about 26 days): from the loaded records to
// the window's chart and table drawn, the way the main window refreshes it after a load.
//
//   report_bench [runs] [folder]
//   report_bench --load FILE      the report of FILE's records, once: time and peak memory
//
// With a folder it also leaves there what it drew: report.png (the window) and report.pdf.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchData.h"
#include "platform/Files.h"
#include "platform/LocalPath.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedDocumentDialogs.h"
#include "report/DayByDayReport.h"
#include "report/ReportDocument.h"

namespace {

using namespace tessaran;

// What the main window hands the report for a file of these records, price and name.
report::ReportInput inputOf(const datafile::Records& records, const char* name, long long price) {
    report::ReportInput input;
    input.path = name;
    input.name = input.path;
    input.records = &records;
    input.price = price;
    input.symbol = "\xA3";
    return input;
}

// The report of a data file as the window opens it: the loader's records of its data line, then
// one refresh, drawn. A hostile file (a data line of hundreds of megabytes) shows here whether
// the window stays usable.
int loadFile(const char* path) {
    const auto start = std::chrono::steady_clock::now();
    files::LineReader reader(LocalPath{decodeLocalPath(path)});
    std::string line;
    for (int i = 0; i < 3 && !reader.atEnd(); ++i) {
        line = reader.readLine();
    }
    const long pricePeak = bench::peakKilobytes();
    const datafile::Records records(line);
    const auto loaded = std::chrono::steady_clock::now();

    const report::ReportInput input = inputOf(records, "Tessaran 07Jun04 09-05-03.txt", 750);
    const std::size_t days = report::buildReport(input).chart.size();  // its figures alone
    const auto figured = std::chrono::steady_clock::now();
    testing::ScriptedDialogs dialogs;
    testing::ScriptedDocumentDialogs documents;
    report::DayByDayReport window(dialogs, documents);
    window.show();
    const auto opening = std::chrono::steady_clock::now();
    window.refresh(input, QStringLiteral("/tmp/report.txt"));
    const QImage drawn = window.grab().toImage();
    const auto end = std::chrono::steady_clock::now();
    const auto ms = [](auto from, auto to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    std::printf(
        "%zu records read in %.0f ms (peak %.1f MB); the figures of %zu days in %.0f ms;"
        " the window opened on them in %.0f ms (goal: under 5 s); peak RSS %.1f MB\n",
        records.size(), ms(start, loaded), pricePeak / 1024.0, days, ms(loaded, figured),
        ms(opening, end), bench::peakKilobytes() / 1024.0);
    std::printf("window %d x %d\n", window.width(), window.height());
    return drawn.isNull() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 2 && std::string(argv[1]) == "--load") {
        return loadFile(argv[2]);
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    // Three sessions: the last, with clock time, covers the last nine days.
    const std::size_t count = 9 * bench::kChipRecords;
    const std::string line = bench::dayShapedLine(count, count / 3);
    const datafile::Records records(line);
    const report::ReportInput input = inputOf(records, "Tessaran 27Jun04 09-15-00.txt", 1500);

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

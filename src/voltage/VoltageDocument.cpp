/*
 * Lays a finished voltage report out from top to bottom on a paged device and saves the same
 * layout as a PDF. The painting routine owns the painter and hands it to one PageWriter, which
 * places each line, table, gap and picture after the one before, so the order of the calls is the
 * order on paper. The PDF writer supplies that routine as a callback and leaves the file and its
 * device to writeA4Pdf.
 */
#include "voltage/VoltageDocument.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QtCharts/QChart>

#include "platform/PageWriter.h"
#include "platform/Text.h"
#include "voltage/VoltageChart.h"
#include "voltage/VoltageTexts.h"

namespace tessaran::voltage {

namespace {

constexpr double kTitlePoints = 13;
constexpr double kHeadingPoints = 10;
constexpr double kBodyPoints = 8.5;
constexpr double kTablePoints = 7.5;
constexpr double kSmallestTablePoints = 5;
// The events a report lists; a supply that fails all day long would fill a book.
constexpr std::size_t kMostEvents = 200;

void textLine(PageWriter& page, const std::string& line, double points, bool bold = false) {
    page.text(toQString(line), pageFont(points, bold));
}

void plainTable(PageWriter& page, const Table& table) {
    page.table({table.columns, table.rows, std::nullopt}, kTablePoints, kSmallestTablePoints);
}

// The verdict of the whole period in one sentence.
std::string overallVerdict(const VoltageReport& report) {
    std::size_t met = 0;
    std::size_t missed = 0;
    for (const Week& week : report.weeks) {
        if (week.meets) {
            (*week.meets ? met : missed) += 1;
        }
    }
    if (met + missed == 0) {
        return "No week holds a complete 10-minute mean: there is no verdict.";
    }
    if (missed == 0) {
        return "The supply met the limits in every week with a verdict (" + std::to_string(met) +
               ").";
    }
    return "The supply did not meet the limits in " + std::to_string(missed) + " of " +
           std::to_string(met + missed) + " weeks.";
}

}  // namespace

bool paintVoltageReport(QPagedPaintDevice& device, const VoltageReport& report,
                        const ReportSource& source) {
    QPainter painter;
    // Nothing has been drawn yet when the device refuses the painter, so the failure goes straight
    // back to the caller.
    if (!painter.begin(&device)) {
        return false;
    }
    PageWriter page(painter, device);
    // A hundredth of the page width rather than a fixed number, so the spacing keeps its
    // proportion whatever the device's resolution.
    const int gap = page.width() / 100;
    textLine(page, "Supply voltage report: " + source.name, kTitlePoints, true);
    page.gap(gap);
    for (const HeaderLine& line : headerLines(report, source.label, source.name)) {
        textLine(page, line.label + ": " + line.value, kBodyPoints);
    }
    page.gap(gap / 2);
    textLine(page, std::string("How the readings were taken: ") + kHowTakenText, kBodyPoints);
    page.gap(gap);
    textLine(page, overallVerdict(report), kHeadingPoints, true);
    page.gap(gap);
    page.picture(makeDayChart(report), QSizeF(1000, 480));
    page.gap(gap);
    textLine(page, "Each week's verdict", kHeadingPoints, true);
    page.gap(gap / 2);
    plainTable(page, weeksTable(report));
    page.gap(2 * gap);
    textLine(
        page,
        "Events: " + std::to_string(report.events.size()) + " runs of readings outside the limits",
        kHeadingPoints, true);
    page.gap(gap / 2);
    // The heading above still states "Events: 0" for a quiet period; just the empty table is left
    // out.
    if (!report.events.empty()) {
        plainTable(page, eventsTable(report, kMostEvents));
    }
    // The table stops at kMostEvents rows, so this line accounts for the rest: 250 events give 200
    // rows and "and 50 more".
    if (report.events.size() > kMostEvents) {
        textLine(page,
                 "and " + std::to_string(report.events.size() - kMostEvents) +
                     " more (the window and tessaran voltage list them all)",
                 kBodyPoints);
    }
    // Ending the painter finishes the output, so its result decides whether the report counts as
    // painted.
    return painter.end();
}

bool writeVoltagePdf(const QString& path, const VoltageReport& report, const ReportSource& source) {
    return writeA4Pdf(
        path, QStringLiteral("Supply voltage report"),
        [&](QPagedPaintDevice& device) { return paintVoltageReport(device, report, source); });
}

}  // namespace tessaran::voltage

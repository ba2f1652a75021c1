#include "report/ReportDocument.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QtCharts/QChart>

#include "platform/PageWriter.h"
#include "platform/Text.h"
#include "report/ReportChart.h"
#include "report/TariffReport.h"

namespace tessaran::report {

namespace {

constexpr double kTitlePoints = 13;
constexpr double kHeaderPoints = 8.5;
constexpr double kTablePoints = 9;
constexpr double kSmallestTablePoints = 8;  // the least that reads well on paper

// The columns first to last - 1 of `table`, after its first column (the day).
PageTable columnsOf(const PageTable& table, std::size_t first, std::size_t last) {
    const auto pick = [&](const std::vector<std::string>& cells) {
        std::vector<std::string> picked{cells.empty() ? std::string() : cells[0]};
        for (std::size_t c = first; c < last && c < cells.size(); ++c) {
            picked.push_back(cells[c]);
        }
        return picked;
    };
    PageTable part{pick(table.columns), {}, table.boldRow};
    for (const std::vector<std::string>& row : table.rows) {
        part.rows.push_back(pick(row));
    }
    return part;
}

// A table too wide for the page at the least size goes on in parts, one under the other, each
// with the day column and as many further columns as fit.
void dayTable(PageWriter& page, const DayReport& report, bool boldTotal = true) {
    const PageTable whole{report.columns, report.rows,
                          boldTotal ? std::optional(report.totalRow()) : std::nullopt};
    if (page.fits(whole, kSmallestTablePoints)) {
        page.table(whole, kTablePoints, kSmallestTablePoints);
        return;
    }
    for (std::size_t first = 1; first < whole.columns.size();) {
        std::size_t last = first + 1;
        while (last < whole.columns.size() &&
               page.fits(columnsOf(whole, first, last + 1), kSmallestTablePoints)) {
            ++last;
        }
        page.table(columnsOf(whole, first, last), kSmallestTablePoints, kSmallestTablePoints);
        page.gap(page.width() / 100);
        first = last;
    }
}

}  // namespace

bool paintReport(QPagedPaintDevice& device, const DayReport& report) {
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    PageWriter page(painter, device);
    const std::string name = report.header.empty() ? std::string() : report.header[0].value;
    page.text(QStringLiteral("Day by Day: ") + toQString(name), pageFont(kTitlePoints, true));
    page.gap(page.width() / 100);
    for (const HeaderLine& line : report.header) {
        page.text(toQString(line.label + ": " + line.value), pageFont(kHeaderPoints));
    }
    page.gap(page.width() / 100);
    const QSizeF chart(1000, 520);
    page.picture(makeChart(report, static_cast<int>(chart.width())), chart);
    page.gap(page.width() / 100);
    dayTable(page, report);
    if (report.tariff) {
        page.gap(page.width() / 50);
        page.text(QStringLiteral("Under ") + toQString(report.tariff->names()),
                  pageFont(kHeaderPoints, true));
        page.gap(page.width() / 200);
        // A column a band while they fit the page; more bands go down the page, the days
        // across in parts.
        const DayReport table = tariffTable(report);
        if (page.fits({table.columns, table.rows, table.totalRow()}, kSmallestTablePoints)) {
            dayTable(page, table);
        } else {
            dayTable(page, transposed(table), false);
        }
    }
    return painter.end();
}

bool writePdf(const QString& path, const DayReport& report) {
    return writeA4Pdf(path, QStringLiteral("Day by Day"),
                      [&](QPagedPaintDevice& device) { return paintReport(device, report); });
}

}  // namespace tessaran::report

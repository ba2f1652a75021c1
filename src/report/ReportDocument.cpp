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
constexpr double kTablePoints = 7.5;
constexpr double kSmallestTablePoints = 4.5;

void dayTable(PageWriter& page, const DayReport& report) {
    page.table({report.columns, report.rows, report.totalRow()}, kTablePoints,
               kSmallestTablePoints);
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
    page.picture(makeChart(report), QSizeF(1000, 520));
    page.gap(page.width() / 100);
    dayTable(page, report);
    if (report.tariff) {
        page.gap(page.width() / 50);
        page.text(QStringLiteral("Under ") + toQString(report.tariff->name),
                  pageFont(kHeaderPoints, true));
        page.gap(page.width() / 200);
        dayTable(page, tariffTable(report));
    }
    return painter.end();
}

bool writePdf(const QString& path, const DayReport& report) {
    return writeA4Pdf(path, QStringLiteral("Day by Day"),
                      [&](QPagedPaintDevice& device) { return paintReport(device, report); });
}

}  // namespace tessaran::report

#include "voltage/VoltageDocument.h"

#include <QGraphicsScene>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QtCharts/QChart>
#include <algorithm>

#include "platform/Files.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"
#include "voltage/VoltageChart.h"
#include "voltage/VoltageTexts.h"

namespace tessaran::voltage {

namespace {

constexpr double kTitlePoints = 13;
constexpr double kHeadingPoints = 10;
constexpr double kBodyPoints = 8.5;
constexpr double kTablePoints = 7.5;
// The events a report lists; a supply that fails all day long would fill a book.
constexpr std::size_t kMostEvents = 200;

QFont fontOf(double points, bool bold = false) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

class Pages {
  public:
    Pages(QPainter& painter, QPagedPaintDevice& device)
        : painter_(painter), device_(device), width_(device.width()), height_(device.height()) {}

    int width() const { return width_; }

    void need(int height) {
        if (y_ > 0 && y_ + height > height_) {
            device_.newPage();
            y_ = 0;
        }
    }

    void text(const std::string& line, const QFont& font) {
        painter_.setFont(font);
        const QString shown = toQString(line);
        const QRect bounds =
            painter_.boundingRect(QRect(0, 0, width_, height_), Qt::TextWordWrap, shown);
        need(bounds.height());
        painter_.drawText(QRect(0, y_, width_, bounds.height()), Qt::TextWordWrap, shown);
        y_ += bounds.height();
    }

    void gap(int height) { y_ += height; }

    // Label and value in two columns, the value wrapped.
    void pairs(const std::vector<HeaderLine>& lines) {
        painter_.setFont(fontOf(kBodyPoints));
        int labelWidth = 0;
        for (const HeaderLine& line : lines) {
            labelWidth = std::max(labelWidth,
                                  painter_.fontMetrics().horizontalAdvance(toQString(line.label)));
        }
        labelWidth += painter_.fontMetrics().height();
        for (const HeaderLine& line : lines) {
            const QString value = toQString(line.value);
            const QRect bounds = painter_.boundingRect(QRect(0, 0, width_ - labelWidth, height_),
                                                       Qt::TextWordWrap, value);
            need(bounds.height());
            painter_.drawText(QRect(0, y_, labelWidth, bounds.height()), Qt::AlignLeft,
                              toQString(line.label));
            painter_.drawText(QRect(labelWidth, y_, width_ - labelWidth, bounds.height()),
                              Qt::TextWordWrap, value);
            y_ += bounds.height();
        }
    }

    void chart(QChart* chart) {
        // Laid out at a screen-like size and scaled onto the page, so its fonts keep their
        // proportions.
        const QSizeF size(1000, 480);
        const int height = static_cast<int>(width_ * size.height() / size.width());
        need(height);
        QGraphicsScene scene;
        scene.addItem(chart);
        chart->resize(size);
        scene.setSceneRect(QRectF(QPointF(0, 0), size));
        scene.render(&painter_, QRectF(0, y_, width_, height), scene.sceneRect());
        y_ += height;
    }

    void table(const Table& table) {
        painter_.setFont(fontOf(kTablePoints, true));
        const QFontMetrics metrics = painter_.fontMetrics();
        const int padding = metrics.height() / 3;
        std::vector<int> widths(table.columns.size(), 0);
        const auto widen = [&](const std::vector<std::string>& cells) {
            for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
                widths[c] = std::max(widths[c],
                                     metrics.horizontalAdvance(toQString(cells[c])) + 2 * padding);
            }
        };
        widen(table.columns);
        for (const auto& row : table.rows) {
            widen(row);
        }
        const int height = metrics.height() * 3 / 2;
        need(2 * height);
        row(table.columns, widths, height, padding, true);
        painter_.setFont(fontOf(kTablePoints));
        for (const auto& cells : table.rows) {
            if (y_ + height > height_) {
                need(2 * height);  // a table that goes on over a page repeats its titles
                painter_.setFont(fontOf(kTablePoints, true));
                row(table.columns, widths, height, padding, true);
                painter_.setFont(fontOf(kTablePoints));
            }
            row(cells, widths, height, padding, false);
        }
    }

  private:
    void row(const std::vector<std::string>& cells, const std::vector<int>& widths, int height,
             int padding, bool shaded) {
        if (shaded) {
            painter_.fillRect(QRect(0, y_, width_, height), QColor(235, 235, 235));
        }
        int x = 0;
        for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            painter_.drawText(QRect(x + padding, y_, widths[c] - 2 * padding, height),
                              Qt::AlignLeft | Qt::AlignVCenter, toQString(cells[c]));
            x += widths[c];
        }
        painter_.setPen(QColor(180, 180, 180));
        painter_.drawLine(0, y_ + height, width_, y_ + height);
        painter_.setPen(Qt::black);
        y_ += height;
    }

    QPainter& painter_;
    QPagedPaintDevice& device_;
    int width_;
    int height_;
    int y_ = 0;
};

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
    if (!painter.begin(&device)) {
        return false;
    }
    Pages pages(painter, device);
    const int gap = pages.width() / 100;
    pages.text("Supply voltage report: " + source.name, fontOf(kTitlePoints, true));
    pages.gap(gap);
    pages.pairs(headerLines(report, source.label, source.name));
    pages.gap(gap / 2);
    pages.text(std::string("How the readings were taken: ") + kHowTakenText, fontOf(kBodyPoints));
    pages.gap(gap);
    pages.text(overallVerdict(report), fontOf(kHeadingPoints, true));
    pages.gap(gap);
    pages.chart(makeDayChart(report));
    pages.gap(gap);
    pages.text("Each week's verdict", fontOf(kHeadingPoints, true));
    pages.gap(gap / 2);
    pages.table(weeksTable(report));
    pages.gap(2 * gap);
    pages.text(
        "Events: " + std::to_string(report.events.size()) + " runs of readings outside the limits",
        fontOf(kHeadingPoints, true));
    pages.gap(gap / 2);
    if (!report.events.empty()) {
        pages.table(eventsTable(report, kMostEvents));
    }
    if (report.events.size() > kMostEvents) {
        pages.text("and " + std::to_string(report.events.size() - kMostEvents) +
                       " more (the window and tessaran voltage list them all)",
                   fontOf(kBodyPoints));
    }
    return painter.end();
}

bool writeVoltagePdf(const QString& path, const VoltageReport& report, const ReportSource& source) {
    try {
        // Replaced as every file of the program is: an earlier PDF stays whole on a failure.
        files::AtomicWriter file(files::AtomicWriter::Native{path},
                                 files::AtomicWriter::Target::UserNamed);
        bool painted = false;
        {
            QPdfWriter writer(&file.device());
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageOrientation(QPageLayout::Portrait);
            writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
            writer.setTitle(QStringLiteral("Supply voltage report"));
            writer.setCreator(QStringLiteral("Tessaran Mk2"));
            painted = paintVoltageReport(writer, report, source);
        }
        if (!painted) {
            return false;
        }
        file.checkWritten();
        file.commit();
        return true;
    } catch (const RunTimeError&) {
        return false;
    }
}

}  // namespace tessaran::voltage

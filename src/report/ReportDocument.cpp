/*
 * Lays the report out on pages and writes it as a PDF. writePdf sets up the page, lets paintReport
 * draw, and commits the file only if the painting succeeded. paintReport sends the title, header,
 * chart and tables in turn through a PageWriter, whose y_ is the shared state: each piece asks
 * need() for room, draws at y_ and moves it down. The page layout must be final before painting
 * starts, because PageWriter reads the page size once.
 */
#include "report/ReportDocument.h"

#include <QGraphicsScene>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QtCharts/QChart>
#include <algorithm>
#include <memory>

#include "platform/Files.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"
#include "report/ReportChart.h"
#include "report/TariffReport.h"

namespace tessaran::report {

namespace {

constexpr double kTitlePoints = 13;
constexpr double kHeaderPoints = 8.5;
constexpr double kTablePoints = 7.5;
// The table stops shrinking here, even if its columns are still too wide.
constexpr double kSmallestTablePoints = 4.5;

QFont fontOf(double points, bool bold = false) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

class PageWriter {
  public:
    // Keeps references, so the painter and the device must outlive it. The size is in the device's
    // own units, and the positions and lengths below are in the same units.
    PageWriter(QPainter& painter, QPagedPaintDevice& device)
        : painter_(painter), device_(device), width_(device.width()), height_(device.height()) {}

    int width() const { return width_; }

    // Moves to a new page unless `height` still fits on this one.
    void need(int height) {
        // The test for y_ > 0 lets a piece taller than a page be drawn on an empty one, instead of
        // leaving a blank page before it.
        if (y_ > 0 && y_ + height > height_) {
            device_.newPage();
            y_ = 0;
        }
    }

    void text(const QString& line, const QFont& font) {
        painter_.setFont(font);
        // Measured with the same font, width and wrapping as the drawing below, so the height
        // reserved is the height used. A wrapped line moves to the next page as a whole.
        const QRect bounds =
            painter_.boundingRect(QRect(0, 0, width_, height_), Qt::TextWordWrap, line);
        need(bounds.height());
        painter_.drawText(QRect(0, y_, width_, bounds.height()), Qt::TextWordWrap, line);
        y_ += bounds.height();
    }

    // Does not check for room: a gap that runs past the foot of the page makes the next need()
    // start a new one.
    void gap(int height) { y_ += height; }

    void chart(const DayReport& report) {
        // The chart is laid out at a screen-like size and scaled onto the page, so its fonts
        // keep their proportions.
        const QSizeF size(1000, 520);
        // Keeps the proportions of the layout size, 52 % of the width, so the scaled scene fills
        // its rectangle without bands at the sides.
        const int height = static_cast<int>(width_ * size.height() / size.width());
        need(height);
        QGraphicsScene scene;
        QChart* chart = makeChart(report);
        // The scene takes ownership, so the chart is deleted with it when this method ends.
        scene.addItem(chart);
        chart->resize(size);
        scene.setSceneRect(QRectF(QPointF(0, 0), size));
        scene.render(&painter_, QRectF(0, y_, width_, height), scene.sceneRect());
        y_ += height;
    }

    void table(const DayReport& report);

  private:
    void row(const std::vector<std::string>& cells, const std::vector<int>& widths, int height,
             bool shaded);

    QPainter& painter_;
    QPagedPaintDevice& device_;
    int width_;
    int height_;
    int y_ = 0;
    int padding_ = 0;  // each side of a table cell
};

// Column widths that fit the widest cell of each column at the painter's font.
std::vector<int> columnWidths(const QFontMetrics& metrics, const DayReport& report, int padding) {
    // The padding given here is for both sides of a cell together. Cells beyond the last title are
    // ignored, as they are in row().
    std::vector<int> widths(report.columns.size(), 0);
    auto widen = [&](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            widths[c] = std::max(widths[c], metrics.horizontalAdvance(toQString(cells[c])));
        }
    };
    widen(report.columns);
    for (const auto& cells : report.rows) {
        widen(cells);
    }
    for (int& w : widths) {
        w += padding;
    }
    return widths;
}

// Draws with the font the painter holds at the time, so the caller must set it first.
void PageWriter::row(const std::vector<std::string>& cells, const std::vector<int>& widths,
                     int height, bool shaded) {
    need(height);
    if (shaded) {
        painter_.fillRect(QRect(0, y_, width_, height), QColor(235, 235, 235));
    }
    int x = 0;
    const int padding = padding_;
    for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
        const Qt::Alignment alignment =
            (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
        painter_.drawText(QRect(x + padding, y_, widths[c] - 2 * padding, height), alignment,
                          toQString(cells[c]));
        x += widths[c];
    }
    painter_.setPen(QColor(180, 180, 180));
    painter_.drawLine(0, y_ + height, width_, y_ + height);
    // The pen also colours text, so without this the next row would be written in the grey of the
    // line.
    painter_.setPen(Qt::black);
    y_ += height;
}

void PageWriter::table(const DayReport& report) {
    // The largest font at which every column fits the page's width.
    double points = kTablePoints;
    std::vector<int> widths;
    // Tries 7.5, 7.25 and so on down to 4.5 points, at most 13 sizes, and stops at the first that
    // fits. The last one is used whether it fits or not.
    for (;; points -= 0.25) {
        painter_.setFont(fontOf(points, true));  // the widest: titles and total are bold
        const QFontMetrics metrics = painter_.fontMetrics();
        // The padding follows the font size, so it is worked out again at each try. row() later
        // reads the value of the size that was chosen.
        padding_ = metrics.height() / 3;
        widths = columnWidths(metrics, report, 2 * padding_);
        int total = 0;
        for (int w : widths) {
            total += w;
        }
        if (total <= width_ || points <= kSmallestTablePoints) {
            break;
        }
    }
    const QFont body = fontOf(points);
    const QFont bold = fontOf(points, true);
    painter_.setFont(body);
    // One and a half times the height of the font: 20 units of text give a row of 30.
    const int height = painter_.fontMetrics().height() * 3 / 2;
    painter_.setFont(bold);
    row(report.columns, widths, height, true);
    for (std::size_t r = 0; r < report.rows.size(); ++r) {
        const bool total = r == report.totalRow();
        painter_.setFont(total ? bold : body);
        if (y_ + height > height_) {
            // A table that goes on over a page repeats its column titles.
            need(2 * height);
            painter_.setFont(bold);
            row(report.columns, widths, height, true);
            // The titles were drawn in bold, so the row's own font has to be set again.
            painter_.setFont(total ? bold : body);
        }
        row(report.rows[r], widths, height, total);
    }
}

}  // namespace

// Returns false if the painter cannot start on the device or cannot finish on it.
bool paintReport(QPagedPaintDevice& device, const DayReport& report) {
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    PageWriter page(painter, device);
    const std::string name = report.header.empty() ? std::string() : report.header[0].value;
    page.text(QStringLiteral("Day by Day: ") + toQString(name), fontOf(kTitlePoints, true));
    page.gap(page.width() / 100);
    for (const HeaderLine& line : report.header) {
        page.text(toQString(line.label + ": " + line.value), fontOf(kHeaderPoints));
    }
    page.gap(page.width() / 100);
    page.chart(report);
    page.gap(page.width() / 100);
    page.table(report);
    if (report.tariff) {
        page.gap(page.width() / 50);
        page.text(QStringLiteral("Under ") + toQString(report.tariff->name),
                  fontOf(kHeaderPoints, true));
        page.gap(page.width() / 200);
        // The tariff's table goes through the same layout as the main one but gets its own font
        // size, as its columns differ.
        page.table(tariffTable(report));
    }
    return painter.end();
}

bool writePdf(const QString& path, const DayReport& report) {
    try {
        // Replaced as every file of the program is: an earlier PDF stays whole on a failure.
        files::AtomicWriter file(files::AtomicWriter::Native{path},
                                 files::AtomicWriter::Target::UserNamed);
        bool painted = false;
        {
            // The inner block ends the writer's life before the file is checked and committed, so
            // it cannot touch the device after that.
            QPdfWriter writer(&file.device());
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageOrientation(QPageLayout::Portrait);
            writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
            writer.setTitle(QStringLiteral("Day by Day"));
            writer.setCreator(QStringLiteral("Tessaran Mk2"));
            painted = paintReport(writer, report);
        }
        if (!painted) {
            // Leaves without a commit, so a half-painted PDF does not take the place of the file
            // at this path.
            return false;
        }
        file.checkWritten();
        file.commit();
        return true;
    } catch (const RunTimeError&) {
        // A RunTimeError from opening, checking or committing the file becomes the same false as a
        // failed painting, so the caller has one result to test. Other exceptions pass through.
        return false;
    }
}

}  // namespace tessaran::report

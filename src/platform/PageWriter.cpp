/*
 * Lays blocks out down a page from a running position, y_, the top of the next block. A block's
 * height is worked out first, then `need` starts a new page where it would cross the bottom edge,
 * and only then is it drawn and y_ moved on. Table rows also rely on the painter's font and on
 * padding_, which `table` settles before the first row. writeA4Pdf supplies a PDF device for such
 * painting and commits the file once painting has succeeded.
 */
#include "platform/PageWriter.h"

#include <QGraphicsScene>
#include <QGraphicsWidget>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "platform/Files.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"

namespace tessaran {

namespace {

// Column widths that fit the widest cell of each column at the painter's font.
std::vector<int> columnWidths(const QFontMetrics& metrics, const PageTable& table, int padding) {
    std::vector<int> widths(table.columns.size(), 0);
    auto widen = [&](const std::vector<std::string>& cells) {
        // Cells beyond the last title have no column and are left out, here as in `row`.
        for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            widths[c] = std::max(widths[c], metrics.horizontalAdvance(toQString(cells[c])));
        }
    };
    widen(table.columns);
    for (const auto& cells : table.rows) {
        widen(cells);
    }
    for (int& w : widths) {
        w += padding;
    }
    return widths;
}

}  // namespace

QFont pageFont(double points, bool bold) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The page size is read once, so the device's page layout must be set before this is built.
PageWriter::PageWriter(QPainter& painter, QPagedPaintDevice& device)
    : painter_(painter), device_(device), width_(device.width()), height_(device.height()) {}

void PageWriter::need(int height) {
    // At the top of a page nothing breaks, since a block taller than the page would fit no better
    // on the next. On a page 1000 high, y_ 900 and height 150 make 1050, so a new page starts.
    if (y_ > 0 && y_ + height > height_) {
        device_.newPage();
        y_ = 0;
    }
}

void PageWriter::text(const QString& line, const QFont& font) {
    painter_.setFont(font);
    const QRect bounds =
        painter_.boundingRect(QRect(0, 0, width_, height_), Qt::TextWordWrap, line);
    need(bounds.height());
    painter_.drawText(QRect(0, y_, width_, bounds.height()), Qt::TextWordWrap, line);
    y_ += bounds.height();
}

void PageWriter::picture(QGraphicsWidget* item, const QSizeF& size) {
    // Keeps the proportions: a size of 800 by 400 on a page 1000 wide gives 500. The width of
    // `size` must not be zero.
    const int height = static_cast<int>(width_ * size.height() / size.width());
    need(height);
    QGraphicsScene scene;
    // The scene owns the item from `addItem` on and deletes it on return.
    scene.addItem(item);
    item->resize(size);
    scene.setSceneRect(QRectF(QPointF(0, 0), size));
    scene.render(&painter_, QRectF(0, y_, width_, height), scene.sceneRect());
    y_ += height;
}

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
    // Text is drawn with this pen too, so the grey of the line must not stay for the next row.
    painter_.setPen(Qt::black);
    y_ += height;
}

bool PageWriter::fits(const PageTable& table, double points) {
    painter_.setFont(pageFont(points, true));
    const QFontMetrics metrics = painter_.fontMetrics();
    int total = 0;
    // Rounded down before doubling, as in `table`, so both measure alike: a font height of 20
    // gives 2 * 6 = 12, not 13.
    for (const int w : columnWidths(metrics, table, 2 * (metrics.height() / 3))) {
        total += w;
    }
    return total <= width_;
}

void PageWriter::table(const PageTable& table, double points, double smallestPoints) {
    std::vector<int> widths;
    for (;; points -= 0.25) {
        painter_.setFont(pageFont(points, true));  // the widest: titles and total are bold
        const QFontMetrics metrics = painter_.fontMetrics();
        padding_ = metrics.height() / 3;
        widths = columnWidths(metrics, table, 2 * padding_);
        int total = 0;
        for (int w : widths) {
            total += w;
        }
        // The smallest size ends the search even when the columns are still too wide.
        if (total <= width_ || points <= smallestPoints) {
            break;
        }
    }
    const QFont body = pageFont(points);
    const QFont bold = pageFont(points, true);
    painter_.setFont(body);
    const int height = painter_.fontMetrics().height() * 3 / 2;
    painter_.setFont(bold);
    row(table.columns, widths, height, true);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const bool total = table.boldRow == r;
        painter_.setFont(total ? bold : body);
        // Tested ahead of `row`, whose own `need` would change the page without titles. With rows
        // 30 high on a page 1000 high, y_ 980 breaks: titles take 0 to 30, the row 30 to 60.
        if (y_ + height > height_) {
            // A table that goes on over a page repeats its column titles.
            need(2 * height);
            painter_.setFont(bold);
            row(table.columns, widths, height, true);
            painter_.setFont(total ? bold : body);
        }
        row(table.rows[r], widths, height, total);
    }
}

bool writeA4Pdf(const QString& path, const QString& title,
                const std::function<bool(QPagedPaintDevice&)>& paint) {
    try {
        // Replaced as every file of the program is: an earlier PDF stays whole on a failure.
        files::AtomicWriter file(files::AtomicWriter::Native{path},
                                 files::AtomicWriter::Target::UserNamed);
        bool painted = false;
        {
            // The writer is destroyed before the file is checked and committed, so `paint` must
            // have ended its painter when it returns.
            QPdfWriter writer(&file.device());
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageOrientation(QPageLayout::Portrait);
            writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
            writer.setTitle(title);
            writer.setCreator(QStringLiteral("Tessaran Mk2"));
            painted = paint(writer);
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

}  // namespace tessaran

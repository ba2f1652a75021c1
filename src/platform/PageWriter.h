#pragma once
// Writes a document down A4 pages for the PDFs and printouts of the reports: lines of text,
// pictures (a chart) scaled to the page's width, and tables whose font shrinks until every
// column fits, their column titles repeated on each page they go on to.

#include <QFont>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QGraphicsWidget;
class QPagedPaintDevice;
class QPainter;

namespace tessaran {

// The reports' font at `points`.
QFont pageFont(double points, bool bold = false);

// A table's texts (Windows-1252); the first column is aligned to the left, the others to the
// right.
struct PageTable {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    std::optional<std::size_t> boldRow;  // a total: bold and shaded
};

class PageWriter {
  public:
    PageWriter(QPainter& painter, QPagedPaintDevice& device);

    int width() const { return width_; }
    // Moves to a new page unless `height` still fits on this one.
    void need(int height);
    void gap(int height) { y_ += height; }
    void text(const QString& line, const QFont& font);
    // `item` laid out at `size`, a screen-like size, and scaled onto the page's width, so its
    // fonts keep their proportions. Takes `item`.
    void picture(QGraphicsWidget* item, const QSizeF& size);
    // The largest font from `points` down to `smallestPoints` at which every column fits.
    void table(const PageTable& table, double points, double smallestPoints);
    // Whether every column of `table` fits the page's width at `points`.
    bool fits(const PageTable& table, double points);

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

// Writes an A4 portrait PDF titled `title` to `path` with what `paint` paints on it, replacing the
// file only when the whole document was written (an earlier PDF stays whole on a failure). False
// when `paint` fails or the file could not be written.
bool writeA4Pdf(const QString& path, const QString& title,
                const std::function<bool(QPagedPaintDevice&)>& paint);

}  // namespace tessaran

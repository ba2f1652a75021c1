#include "history/ColumnWidths.h"

#include <QAbstractItemDelegate>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <optional>
#include <vector>

namespace tessaran::history {

namespace {

// The widths the view's own delegate gives cells, worked out once for each font: the delegate
// is asked for a cell's text margins once, and each text's width comes from the font (a
// delegate's size of every cell of ten years of days takes the better part of 100 ms).
class CellWidths {
  public:
    CellWidths(QTreeWidget& table) : table_(table) {
        option_.initFrom(&table);
        option_.widget = &table;
    }

    int of(QTreeWidgetItem& item, int column) {
        const QFont font = item.font(column);
        const bool bold = font.bold();
        Measure& measure = bold ? bold_ : plain_;
        if (!measure.metrics) {
            measure.metrics.emplace(font.resolve(table_.font()));
            const QModelIndex index = table_.indexFromItem(&item, column);
            measure.margins = table_.itemDelegate()->sizeHint(option_, index).width() -
                              measure.metrics->horizontalAdvance(item.text(column));
        }
        const QString text = item.text(column);
        const auto known = measure.widths.constFind(text);
        if (known != measure.widths.cend()) {
            return *known;
        }
        // A pixel to spare: the delegate lays text out in fractions of a pixel and rounds up.
        const int width = measure.metrics->horizontalAdvance(text) + measure.margins + 1;
        measure.widths.insert(text, width);
        return width;
    }

  private:
    struct Measure {
        std::optional<QFontMetrics> metrics;
        int margins = 0;
        QHash<QString, int> widths;
    };
    QTreeWidget& table_;
    QStyleOptionViewItem option_;
    Measure plain_;
    Measure bold_;  // the months' totals
};

void widen(std::vector<int>& widths, CellWidths& cells, QTreeWidgetItem& item, int indent,
           int indentation) {
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
        widths[static_cast<std::size_t>(c)] = std::max(widths[static_cast<std::size_t>(c)],
                                                       (c == 0 ? indent : 0) + cells.of(item, c));
    }
    for (int child = 0; child < item.childCount(); ++child) {
        widen(widths, cells, *item.child(child), indent + indentation, indentation);
    }
}

}  // namespace

void fitColumnsToEveryRow(QTreeWidget& table) {
    std::vector<int> widths(static_cast<std::size_t>(table.columnCount()), 0);
    for (int c = 0; c < table.columnCount(); ++c) {
        widths[static_cast<std::size_t>(c)] = table.header()->sectionSizeHint(c);
    }
    CellWidths cells(table);
    // The first level of rows is indented once where the tree draws its branches beside them.
    const int indentation = table.indentation();
    const int first = table.rootIsDecorated() ? indentation : 0;
    for (int top = 0; top < table.topLevelItemCount(); ++top) {
        widen(widths, cells, *table.topLevelItem(top), first, indentation);
    }
    for (int c = 0; c < table.columnCount(); ++c) {
        table.header()->resizeSection(c, widths[static_cast<std::size_t>(c)]);
    }
}

}  // namespace tessaran::history

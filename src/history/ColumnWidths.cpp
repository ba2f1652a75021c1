#include "history/ColumnWidths.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <vector>

namespace tessaran::history {

namespace {

// Each cell as the view's own delegate sizes it, its first column indented by its depth.
void widen(std::vector<int>& widths, QTreeWidget& table, const QStyleOptionViewItem& option,
           QTreeWidgetItem& item, int depth) {
    QAbstractItemDelegate* delegate = table.itemDelegate();
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
        const int indent = c == 0 ? depth * table.indentation() : 0;
        const int width = delegate->sizeHint(option, table.indexFromItem(&item, c)).width();
        widths[static_cast<std::size_t>(c)] =
            std::max(widths[static_cast<std::size_t>(c)], indent + width);
    }
    for (int child = 0; child < item.childCount(); ++child) {
        widen(widths, table, option, *item.child(child), depth + 1);
    }
}

}  // namespace

void fitColumnsToEveryRow(QTreeWidget& table) {
    std::vector<int> widths(static_cast<std::size_t>(table.columnCount()), 0);
    for (int c = 0; c < table.columnCount(); ++c) {
        widths[static_cast<std::size_t>(c)] = table.header()->sectionSizeHint(c);
    }
    QStyleOptionViewItem option;
    option.initFrom(&table);
    option.widget = &table;
    // The first level of rows is indented once where the tree draws its branches beside them.
    const int rootDepth = table.rootIsDecorated() ? 1 : 0;
    for (int top = 0; top < table.topLevelItemCount(); ++top) {
        widen(widths, table, option, *table.topLevelItem(top), rootDepth);
    }
    for (int c = 0; c < table.columnCount(); ++c) {
        table.header()->resizeSection(c, widths[static_cast<std::size_t>(c)]);
    }
}

}  // namespace tessaran::history

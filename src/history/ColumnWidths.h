#pragma once
// The widths of the history table's columns, fitted to every row: a folded month's days too,
// which the view's own fitting does not measure, so that a day's name ("2026-10-28 Wed") is
// never cut to "2026-10-28 W…" when its month is opened.

#include <QTreeWidget>

namespace tessaran::history {

// Each column as wide as its title and the widest text of any row, open or folded.
void fitColumnsToEveryRow(QTreeWidget& table);

}  // namespace tessaran::history

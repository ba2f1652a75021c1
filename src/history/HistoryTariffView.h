#pragma once
// What the history window adds under tariffs: a column of costs for each tariff after the
// table's own, and the chart's bars stacked by band, a bar a tariff.

#include <QTreeWidget>
#include <QtCharts/QAbstractBarSeries>
#include <string>
#include <vector>

#include "history/HistoryTable.h"
#include "history/HistoryTariff.h"

namespace tessaran::history {

// The columns "Under NAME" from `first` on: each month's and each day's cost under each tariff,
// "-" for a day a tariff did not price. The table's items are those of `months`, in order.
void showTariffColumns(QTreeWidget& table, int first, const HistoryTariffs& tariffs,
                       const std::vector<MonthRow>& months, const std::string& symbol);

// The bars of `chart` over `days`, each tariff's stacked by its bands; `highest` becomes the
// highest stack.
QAbstractBarSeries* tariffBars(const HistoryTariffs& tariffs, const Chart& chart,
                               const std::vector<DayRow>& days, double& highest);

// Every band of every tariff: the sets of such a chart.
std::size_t bandCount(const HistoryTariffs& tariffs);

}  // namespace tessaran::history

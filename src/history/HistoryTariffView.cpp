/*
 * Fills the extra table columns with what each month and day costs under each chosen tariff, and
 * builds the stacked bar series for the chart. Both functions work on rows the history window
 * hands them and keep no state. The pricing is left to each HistoryTariff; here its results are
 * formatted and put in place.
 */
#include "history/HistoryTariffView.h"

#include "energy/Energy.h"
#include "platform/Text.h"
#include "tariff/ChartAxes.h"

namespace tessaran::history {

void showTariffColumns(QTreeWidget& table, int first, const HistoryTariffs& tariffs,
                       const std::vector<MonthRow>& months, const std::string& symbol) {
    const auto count = static_cast<int>(tariffs.tariffs().size());
    // With `first` = 7 and two tariffs the table gets 9 columns, and the tariffs fill columns 7
    // and 8.
    table.setColumnCount(first + count);
    const auto money = [&](long long amount) {
        return toQString(symbol + energy::MoneyText(amount));
    };
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    for (int t = 0; t < count; ++t) {
        const HistoryTariff& tariff = tariffs.tariffs()[static_cast<std::size_t>(t)];
        const int column = first + t;
        table.headerItem()->setText(column, toQString("Under " + tariff.name()));
        // Items and `months` are matched by position alone, so both must be in the same order; the
        // shorter of the two ends the loop.
        for (int m = 0; m < table.topLevelItemCount() && m < static_cast<int>(months.size()); ++m) {
            const MonthRow& month = months[static_cast<std::size_t>(m)];
            QTreeWidgetItem* monthItem = table.topLevelItem(m);
            monthItem->setText(column, money(tariff.monthCost(month)));
            monthItem->setTextAlignment(column, right);
            for (int d = 0; d < monthItem->childCount() && d < static_cast<int>(month.days.size());
                 ++d) {
                const std::optional<long long> cost =
                    tariff.dayCost(month.days[static_cast<std::size_t>(d)].date);
                // Only a missing cost becomes "-"; a cost of 0 is still written as money.
                monthItem->child(d)->setText(column, cost ? money(*cost) : QStringLiteral("-"));
                monthItem->child(d)->setTextAlignment(column, right);
            }
        }
    }
}

QAbstractBarSeries* tariffBars(const HistoryTariffs& tariffs, const Chart& chart,
                               const std::vector<DayRow>& days, double& highest) {
    std::vector<tariff::TariffBars> bars;
    for (const HistoryTariff& tariff : tariffs.tariffs()) {
        tariff::TariffBars& each = bars.emplace_back();
        each.name = toQString(tariff.name());
        for (const std::string& band : tariff.bands()) {
            each.bands << toQString(band);
        }
        each.kWh = tariff.barBands(chart, days);
    }
    return tariff::tariffSeries(bars, {}, highest);
}

std::size_t bandCount(const HistoryTariffs& tariffs) {
    std::size_t bands = 0;
    for (const HistoryTariff& tariff : tariffs.tariffs()) {
        // Bands are counted per tariff: two tariffs with 2 and 3 bands give 5, even where band
        // names agree.
        bands += tariff.bands().size();
    }
    return bands;
}

}  // namespace tessaran::history

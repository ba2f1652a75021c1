/*
 * Holds a logger's history priced under each chosen tariff and answers for the days the window
 * shows. HistoryTariffs prices the whole history once, in its constructor, and keeps one
 * HistoryTariff for each result, with its days looked up by date. Later questions only add up
 * those stored days, so showing another range prices nothing again. Names are kept in Windows-1252
 * for the window and in UTF-8 for the comparison text.
 */
#include "history/HistoryTariff.h"

#include <algorithm>

#include "history/HistoryStretch.h"
#include "platform/Text.h"
#include "tariff/Comparison.h"

namespace tessaran::history {

namespace {

std::string fromUtf8(const std::string& text) {
    return toCp1252(QString::fromStdString(text));
}

}  // namespace

HistoryTariff::HistoryTariff(const tariff::TariffCost& cost)
    : name_(fromUtf8(cost.name)), utf8Name_(cost.name) {
    for (const std::string& band : tariff::bandNames(cost)) {
        bands_.push_back(fromUtf8(band));
    }
    for (const tariff::DayCost& day : cost.days) {
        days_.emplace(day.date, day);
    }
}

// No value means the tariff has no entry for the day, which differs from a cost of 0. The sums in
// monthCost() and comparison() count such a day as 0.
std::optional<long long> HistoryTariff::dayCost(const QDate& date) const {
    const auto day = days_.find(date);
    return day == days_.end() ? std::nullopt : std::optional<long long>(day->second.total());
}

long long HistoryTariff::monthCost(const MonthRow& month) const {
    long long total = 0;
    for (const DayRow& day : month.days) {
        total += dayCost(day.date).value_or(0);
    }
    return total;
}

std::size_t HistoryTariff::unpricedMinutes(const std::vector<DayRow>& days) const {
    std::size_t minutes = 0;
    for (const DayRow& day : days) {
        const auto cost = days_.find(day.date);
        minutes += cost == days_.end() ? 0 : cost->second.unpricedMinutes;
    }
    return minutes;
}

// The result has one row for each bar, in the chart's order, and in it one figure for each band,
// in the order of bands(). A bar with no priced day keeps its zeros.
std::vector<std::vector<double>> HistoryTariff::barBands(const Chart& chart,
                                                         const std::vector<DayRow>& days) const {
    std::vector<std::vector<double>> bars;
    for (const Bar& bar : chart.bars) {
        std::vector<double> kWh(bands_.size(), 0.0);
        for (const DayRow& day : days) {
            const auto cost = days_.find(day.date);
            // Both ends of a bar belong to it.
            if (day.date < bar.first || day.date > bar.last || cost == days_.end()) {
                continue;
            }
            for (const tariff::BandCost& band : cost->second.bands) {
                // bands_ holds converted names, so the band's name is converted before it is
                // looked up.
                const auto at =
                    std::find(bands_.begin(), bands_.end(), fromUtf8(band.name)) - bands_.begin();
                // Adds both channels and turns watt-hours into kWh: 1200 and 300 give 1.5.
                kWh[static_cast<std::size_t>(at)] +=
                    static_cast<double>(band.wattHours[0] + band.wattHours[1]) / 1000.0;
            }
        }
        bars.push_back(std::move(kWh));
    }
    return bars;
}

HistoryTariffs::HistoryTariffs(const std::vector<tariff::Tariff>& tariffs,
                               const std::optional<tariff::Tariff>& channel2,
                               const archive::Stretch& history) {
    for (const tariff::TariffCost& cost : tariff::costsUnder(
             tariffs, history.fieldRecords(), history.clock(), recordPrices(history), channel2)) {
        tariffs_.emplace_back(cost);
        undatedMinutes_ = cost.undatedMinutes;
    }
}

std::string HistoryTariffs::comparison(const std::vector<DayRow>& days,
                                       const std::string& symbol) const {
    std::vector<tariff::PricedTotal> totals;
    for (const HistoryTariff& tariff : tariffs_) {
        long long total = 0;
        for (const DayRow& day : days) {
            total += tariff.dayCost(day.date).value_or(0);
        }
        totals.push_back({tariff.utf8Name(), total, tariff.unpricedMinutes(days)});
    }
    // One tariff alone has nothing to be compared with, so the cost at the logger's price joins it
    // as a second total.
    if (totals.size() == 1) {
        long long atLoggersPrice = 0;
        for (const DayRow& day : days) {
            atLoggersPrice += day.cost[0] + day.cost[1];
        }
        totals.push_back({"the logger's price", atLoggersPrice, 0});
    }
    // The text is put together in UTF-8, so the symbol is converted to it first and the finished
    // text is converted back once.
    std::string text =
        fromUtf8(tariff::comparisonText(totals, toQString(symbol).toStdString(), {days.size(), 0}));
    const bool besideUndated =
        std::any_of(days.begin(), days.end(), [](const DayRow& day) { return day.undatedBeside; });
    // The note needs both an undated mark among the days shown and undated minutes in the history.
    if (besideUndated && undatedMinutes_ > 0) {
        // The window's rows are calendar days; the command line's summary counts these too.
        text += ". The " + tariff::countText(undatedMinutes_) +
                " minutes without clock time are in no day, so not here";
    }
    return text;
}

}  // namespace tessaran::history

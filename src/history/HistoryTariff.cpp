#include "history/HistoryTariff.h"

#include <algorithm>

#include "history/HistoryStretch.h"
#include "platform/Text.h"

namespace tessaran::history {

namespace {

std::string fromUtf8(const std::string& text) {
    return toCp1252(QString::fromStdString(text));
}

}  // namespace

HistoryTariff::HistoryTariff(const tariff::Tariff& tariff, const archive::Stretch& history)
    : name_(fromUtf8(tariff.name)) {
    const long long price = history.records.empty() ? 0 : history.records.back().price;
    const tariff::TariffCost cost =
        tariff::costUnder(tariff, history.fieldRecords(), history.clock(), price);
    for (const std::string& band : tariff::bandNames(cost)) {
        bands_.push_back(fromUtf8(band));
    }
    for (const tariff::DayCost& day : cost.days) {
        days_.emplace(day.date, day);
    }
    undatedMinutes_ = cost.undatedMinutes;
}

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

std::vector<std::vector<double>> HistoryTariff::barBands(const Chart& chart,
                                                         const std::vector<DayRow>& days) const {
    std::vector<std::vector<double>> bars;
    for (const Bar& bar : chart.bars) {
        std::vector<double> kWh(bands_.size(), 0.0);
        for (const DayRow& day : days) {
            const auto cost = days_.find(day.date);
            if (day.date < bar.first || day.date > bar.last || cost == days_.end()) {
                continue;
            }
            for (const tariff::BandCost& band : cost->second.bands) {
                const auto at =
                    std::find(bands_.begin(), bands_.end(), fromUtf8(band.name)) - bands_.begin();
                kWh[static_cast<std::size_t>(at)] +=
                    static_cast<double>(band.wattHours[0] + band.wattHours[1]) / 1000.0;
            }
        }
        bars.push_back(std::move(kWh));
    }
    return bars;
}

std::string HistoryTariff::comparison(const std::vector<DayRow>& days,
                                      const std::string& symbol) const {
    long long underTariff = 0;
    long long atLoggersPrice = 0;
    for (const DayRow& day : days) {
        underTariff += dayCost(day.date).value_or(0);
        atLoggersPrice += day.cost[0] + day.cost[1];
    }
    std::string text = tariff::comparisonText(
        {{name_, underTariff}, {"the logger's price", atLoggersPrice}}, symbol, {days.size(), 0});
    if (!days.empty() && undatedMinutes_ > 0) {
        // The window's rows are calendar days; the command line's summary counts these too.
        text += ". The " + tariff::countText(undatedMinutes_) +
                " minutes without clock time are in no day, so not here";
    }
    return text;
}

}  // namespace tessaran::history

#include "report/TariffReport.h"

#include <algorithm>

#include "display/Summary.h"
#include "energy/Energy.h"
#include "platform/Text.h"
#include "tariff/TariffCost.h"

namespace tessaran::report {

namespace {

// Tariff files hold UTF-8; the report's texts are the program's code page.
std::string fromUtf8(const std::string& text) {
    return toCp1252(QString::fromStdString(text));
}

std::string money(long long amount, const std::string& symbol) {
    return symbol + energy::AmountText(amount);
}

std::vector<std::string> shownBandNames(const tariff::TariffCost& cost) {
    std::vector<std::string> names = tariff::bandNames(cost);
    std::transform(names.begin(), names.end(), names.begin(), fromUtf8);
    return names;
}

const tariff::DayCost* costOn(const tariff::TariffCost& cost, const std::optional<QDate>& date) {
    if (!date) {
        return nullptr;
    }
    const auto day = std::find_if(cost.days.begin(), cost.days.end(),
                                  [&](const tariff::DayCost& d) { return d.date == *date; });
    return day == cost.days.end() ? nullptr : &*day;
}

// Both channels' kWh in each band, and last those without clock time.
std::vector<double> bandKWh(const std::vector<std::string>& bands, const tariff::DayCost* cost,
                            const display::DayFigures& day) {
    std::vector<double> kWh(bands.size() + 1, 0.0);
    if (!cost) {
        kWh.back() =
            static_cast<double>(day.channels[0].wattHours + day.channels[1].wattHours) / 1000.0;
        return kWh;
    }
    for (const tariff::BandCost& band : cost->bands) {
        const auto at = std::find(bands.begin(), bands.end(), fromUtf8(band.name)) - bands.begin();
        kWh[static_cast<std::size_t>(at)] +=
            static_cast<double>(band.wattHours[0] + band.wattHours[1]) / 1000.0;
    }
    return kWh;
}

std::string bandTip(const std::vector<std::string>& bands, const std::vector<double>& kWh) {
    std::string tip;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        tip += "\n" + bands[b] + ": " +
               energy::EnergyText(static_cast<long long>(kWh[b] * 1000.0 + 0.5)) + " kWh";
    }
    return tip;
}

}  // namespace

void addTariff(DayReport& report, const ReportInput& input, const tariff::Tariff& tariff,
               const std::string& file) {
    const datafile::Records& records = *input.records;
    const datafile::ClockTime clock =
        input.clock ? *input.clock : datafile::ClockTime::of(input.path, records);
    const display::Summary summary = display::summarize(records, input.price, clock);
    const tariff::TariffCost cost = tariff::costUnder(tariff, records, clock, input.price);
    const std::string name = fromUtf8(tariff.name);
    const std::string& symbol = input.symbol;

    TariffLines lines;
    lines.name = name;
    lines.bands = shownBandNames(cost);
    const long long atLoggersPrice =
        summary.whole.channels[0].cost + summary.whole.channels[1].cost;
    lines.comparison = tariff::comparisonText(
        {{name, cost.total(), cost.unpricedMinutes}, {kLoggersPrice, atLoggersPrice}}, symbol,
        tariff::coverageOf(cost));

    lines.columns.push_back("Day");
    for (const std::string& band : lines.bands) {
        lines.columns.push_back(band + " kWh");
    }
    lines.columns.push_back("Logger's price");
    lines.columns.push_back(name);
    // Days without clock time are priced at the logger's price under any tariff. Each calendar
    // day is one row, as it is one day of the tariff's.
    std::vector<long long> bandTotals(lines.bands.size(), 0);
    for (std::size_t d = 0; d < summary.days.size() && d < report.chart.size(); ++d) {
        const display::DayFigures& day = summary.days[d];
        const tariff::DayCost* dayCost = costOn(cost, day.date);
        const long long logger = day.channels[0].cost + day.channels[1].cost;
        const std::string under = money(dayCost ? dayCost->total() : logger, symbol);
        ChartDay& bar = report.chart[d];
        bar.bandKWh = bandKWh(lines.bands, dayCost, day);
        std::vector<std::string> row{report.rows[d].front()};
        for (std::size_t b = 0; b < lines.bands.size(); ++b) {
            const auto wattHours = static_cast<long long>(bar.bandKWh[b] * 1000.0 + 0.5);
            bandTotals[b] += wattHours;
            row.push_back(dayCost ? energy::EnergyColumnText(wattHours) : "-");
        }
        row.push_back(money(logger, symbol));
        row.push_back(under);
        lines.rows.push_back(std::move(row));
        bar.toolTip += "\n" + name + ": " + under +
                       (dayCost ? bandTip(lines.bands, bar.bandKWh) : " (no clock time)");
    }
    std::vector<std::string> total{kTotalLabel};
    for (const long long wattHours : bandTotals) {
        total.push_back(energy::EnergyColumnText(wattHours));
    }
    total.push_back(money(atLoggersPrice, symbol));
    total.push_back(money(cost.total(), symbol));
    lines.rows.push_back(std::move(total));

    const std::string carried = tariff::carriedText(cost);
    report.header.push_back(
        {"Tariff", name + " (" + file + ")" + (carried.empty() ? "" : ", " + carried)});
    report.header.push_back({"Comparison", lines.comparison});
    report.tariff = std::move(lines);
}

DayReport tariffTable(const DayReport& report) {
    DayReport table;
    if (report.tariff) {
        table.columns = report.tariff->columns;
        table.rows = report.tariff->rows;
        table.partialRows.assign(table.rows.size(), false);
    }
    return table;
}

}  // namespace tessaran::report

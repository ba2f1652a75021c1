/*
 * Prices a finished report again under the chosen tariffs. addTariffs takes the costs under each
 * tariff, puts the energy by band into the chart's bars and then has fillRows write the same
 * figures as tables, one with bands as columns and one with bands as rows. Days of the summary and
 * bars of the chart are paired by index, so this must happen after buildReport and before fitChart
 * merges the bars. tariffTable and transposed then give those tables the shape of a report of
 * their own, which the table code can lay out.
 */
#include "report/TariffReport.h"

#include <algorithm>

#include "display/Summary.h"
#include "energy/Energy.h"
#include "platform/Text.h"
#include "tariff/Comparison.h"
#include "tariff/TariffCost.h"

namespace tessaran::report {

namespace {

// Tariff files hold UTF-8; the report's texts are the program's code page.
std::string fromUtf8(const std::string& text) {
    return toCp1252(QString::fromStdString(text));
}

std::string toUtf8(const std::string& text) {
    return toQString(text).toStdString();
}

std::string money(long long amount, const std::string& symbol) {
    return symbol + energy::AmountText(amount);
}

// Band names are turned into the report's code page here, and bandKWh turns each name the same way
// before looking it up. Changing only one of the two would stop the names from matching.
std::vector<std::string> shownBandNames(const tariff::TariffCost& cost) {
    std::vector<std::string> names = tariff::bandNames(cost);
    std::transform(names.begin(), names.end(), names.begin(), fromUtf8);
    return names;
}

// Gives null for a day without a date and for a date the tariff has no costs on. The pointer leads
// into `cost` itself, so it is good only as long as that object lives and its days are not
// changed.
const tariff::DayCost* costOn(const tariff::TariffCost& cost, const std::optional<QDate>& date) {
    if (!date) {
        return nullptr;
    }
    const auto day = std::find_if(cost.days.begin(), cost.days.end(),
                                  [&](const tariff::DayCost& d) { return d.date == *date; });
    return day == cost.days.end() ? nullptr : &*day;
}

// Both channels' kWh in each band of the day.
std::vector<double> bandKWh(const std::vector<std::string>& bands, const tariff::DayCost* cost) {
    std::vector<double> kWh(bands.size(), 0.0);
    // Without a cost the loop runs over an empty list, and the result is a zero for each band.
    for (const tariff::BandCost& band : cost ? cost->bands : std::vector<tariff::BandCost>{}) {
        // The position found is used as an index directly, so `bands` has to hold each name `cost`
        // uses. The caller passes the list made from the same tariff's costs. Entries of one name
        // are added together.
        const auto at = std::find(bands.begin(), bands.end(), fromUtf8(band.name)) - bands.begin();
        kWh[static_cast<std::size_t>(at)] +=
            static_cast<double>(band.wattHours[0] + band.wattHours[1]) / 1000.0;
    }
    return kWh;
}

// Rounds to the nearest whole watt-hour, as a plain cast would cut 1233.9999 down to 1233. Adding
// a half is right only for amounts of zero or more.
long long wattHoursOf(double kWh) {
    return static_cast<long long>(kWh * 1000.0 + 0.5);
}

std::string bandTip(const std::vector<std::string>& bands, const std::vector<double>& kWh) {
    std::string tip;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        tip += "\n" + bands[b] + ": " + energy::EnergyText(wattHoursOf(kWh[b])) + " kWh";
    }
    return tip;
}

// The header's line of a tariff: its name, its file and where its last prices go on.
std::string tariffLine(const tariff::TariffCost& cost, const std::string& name,
                       const std::string& file) {
    const std::string carried = tariff::carriedText(cost);
    return name + " (" + file + ")" + (carried.empty() ? "" : ", " + carried);
}

// A band's column (or row) title: with several tariffs, whose band it is.
std::string bandTitle(const TariffLines& lines, std::size_t t, const std::string& band) {
    return lines.tariffs.size() > 1 ? lines.tariffs[t].name + ": " + band : band;
}

// The rows of `lines` from the costs: a column a band, and a row a band.
void fillRows(TariffLines& lines, const DayReport& report, const display::Summary& summary,
              const std::vector<tariff::TariffCost>& costs, const std::string& symbol) {
    // Reads the bars' kWh by tariff and band without checking sizes, so addTariffs must have
    // filled them from the same `lines`. Two tariffs of 2 and 3 bands give 9 columns in the wide
    // layout (day, 5 bands, logger's price, 2 tariffs) and 6 in the other.
    const std::vector<PricedTariff>& tariffs = lines.tariffs;
    lines.columns.push_back("Day");
    lines.bandColumns = {"Day", "Band", "kWh"};
    for (std::size_t t = 0; t < tariffs.size(); ++t) {
        for (const std::string& band : tariffs[t].bands) {
            lines.columns.push_back(bandTitle(lines, t, band) + " kWh");
        }
    }
    // Both layouts end in the same cost columns, in the order in which costCells appends its
    // cells.
    for (std::vector<std::string>* columns : {&lines.columns, &lines.bandColumns}) {
        columns->push_back("Logger's price");
        for (const PricedTariff& tariff : tariffs) {
            columns->push_back(tariff.name);
        }
    }
    // Days without clock time are priced at the logger's price under any tariff. Each calendar
    // day is one row, as it is one day of the tariff's.
    std::vector<std::vector<long long>> bandTotals(tariffs.size());
    for (std::size_t t = 0; t < tariffs.size(); ++t) {
        bandTotals[t].assign(tariffs[t].bands.size(), 0);
    }
    const auto costCells = [&](std::vector<std::string>& row, long long logger,
                               const std::vector<long long>& under) {
        row.push_back(money(logger, symbol));
        for (const long long cost : under) {
            row.push_back(money(cost, symbol));
        }
    };
    for (std::size_t d = 0; d < summary.days.size() && d < report.chart.size(); ++d) {
        const display::DayFigures& day = summary.days[d];
        const ChartDay& bar = report.chart[d];
        // The label is taken from the report's own row, so both tables name a day alike, its
        // partial mark included.
        const std::string& label = report.rows[d].front();
        const long long logger = day.channels[0].cost + day.channels[1].cost;
        std::vector<std::string> row{label};
        std::vector<std::vector<std::string>> bandRows;
        std::vector<long long> under;
        for (std::size_t t = 0; t < tariffs.size(); ++t) {
            const tariff::DayCost* dayCost = costOn(costs[t], day.date);
            under.push_back(dayCost ? dayCost->total() : logger);
            for (std::size_t b = 0; b < tariffs[t].bands.size(); ++b) {
                const long long wattHours = wattHoursOf(bar.tariffKWh[t][b]);
                // The totals add the watt-hours as rounded for each day, so the total row is the
                // exact sum of the day amounts it stands under.
                bandTotals[t][b] += wattHours;
                // A dash tells a day that no band prices from a day that used nothing in the band.
                row.push_back(dayCost ? energy::EnergyColumnText(wattHours) : "-");
                if (dayCost) {
                    bandRows.push_back({label, bandTitle(lines, t, tariffs[t].bands[b]),
                                        energy::EnergyColumnText(wattHours)});
                }
            }
        }
        costCells(row, logger, under);
        lines.rows.push_back(std::move(row));
        std::vector<std::string> dayRow{
            label, "",
            energy::EnergyColumnText(day.channels[0].wattHours + day.channels[1].wattHours)};
        costCells(dayRow, logger, under);
        lines.bandRows.push_back(std::move(dayRow));
        // The band rows were held back so that the day's own row, with its costs, comes first.
        // They are widened with empty cells, as costs are given by day and not by band.
        for (std::vector<std::string>& bandRow : bandRows) {
            bandRow.resize(lines.bandColumns.size());
            lines.bandRows.push_back(std::move(bandRow));
        }
    }
    const long long atLoggersPrice =
        summary.whole.channels[0].cost + summary.whole.channels[1].cost;
    std::vector<long long> totals;
    // The total costs come from the tariffs' own totals and are not added up from the day rows.
    for (const tariff::TariffCost& cost : costs) {
        totals.push_back(cost.total());
    }
    std::vector<std::string> total{kTotalLabel};
    for (std::size_t t = 0; t < tariffs.size(); ++t) {
        for (std::size_t b = 0; b < tariffs[t].bands.size(); ++b) {
            total.push_back(energy::EnergyColumnText(bandTotals[t][b]));
            std::vector<std::string> bandRow{kTotalLabel, bandTitle(lines, t, tariffs[t].bands[b]),
                                             energy::EnergyColumnText(bandTotals[t][b])};
            bandRow.resize(lines.bandColumns.size());
            lines.bandRows.push_back(std::move(bandRow));
        }
    }
    costCells(total, atLoggersPrice, totals);
    lines.rows.push_back(std::move(total));
    // The row of the whole record goes in after its bands, the reverse of a day's order, so that
    // it is the last row, where totalRow looks for the total.
    std::vector<std::string> wholeRow{
        kTotalLabel, "",
        energy::EnergyColumnText(summary.whole.channels[0].wattHours +
                                 summary.whole.channels[1].wattHours)};
    costCells(wholeRow, atLoggersPrice, totals);
    lines.bandRows.push_back(std::move(wholeRow));
}

}  // namespace

std::string TariffLines::names() const {
    std::string text;
    for (std::size_t t = 0; t < tariffs.size(); ++t) {
        // The test for the first name comes before the test for the last, because a single tariff
        // is both and must not get an "and".
        text += t == 0 ? "" : t + 1 == tariffs.size() ? " and " : ", ";
        text += tariffs[t].name;
    }
    return text;
}

// Meant to run once for a report: header lines and tooltip lines are appended, so a second call
// would repeat them. Without a tariff in the choice the report stays as it was, even if channel 2
// has one, and the chart goes on showing the two channels.
void addTariffs(DayReport& report, const ReportInput& input, const TariffChoice& choice) {
    if (choice.tariffs.empty()) {
        return;
    }
    const datafile::Records& records = *input.records;
    // The clock is chosen just as summaryOf chooses it. With a different one the dates of the
    // costs and of the summary's days could differ, and costOn would not find them.
    const datafile::ClockTime clock =
        input.clock ? *input.clock : datafile::ClockTime::of(input.path, records);
    const display::Summary summary = summaryOf(input);
    std::vector<tariff::Tariff> tariffs;
    for (const TariffFile& file : choice.tariffs) {
        tariffs.push_back(file.tariff);
    }
    const std::optional<tariff::Tariff> channel2 =
        choice.channel2 ? std::optional(choice.channel2->tariff) : std::nullopt;
    const std::vector<tariff::TariffCost> costs =
        tariff::costsUnder(tariffs, records, clock, input.recordPrices(), channel2);
    const std::string& symbol = input.symbol;

    TariffLines lines;
    for (std::size_t t = 0; t < costs.size(); ++t) {
        lines.tariffs.push_back({fromUtf8(costs[t].name), shownBandNames(costs[t])});
        report.header.push_back(
            {"Tariff", tariffLine(costs[t], fromUtf8(tariffs[t].name), choice.tariffs[t].file)});
    }
    if (choice.channel2) {
        const std::string name = fromUtf8(choice.channel2->tariff.name);
        report.header.push_back({"Channel 2", name + " (" + choice.channel2->file + ")"});
    }
    // The command line's comparison, made of the same UTF-8 names; a single tariff is compared
    // with the logger's price.
    const long long atLoggersPrice =
        summary.whole.channels[0].cost + summary.whole.channels[1].cost;
    // The symbol is turned into UTF-8 so that the whole sentence is in one encoding, and the
    // finished text is converted once, below. Converting the parts separately would risk encoding
    // the names twice.
    const std::string comparison =
        costs.size() > 1
            ? tariff::comparisonOf(costs, toUtf8(symbol))
            : tariff::comparisonText({{costs[0].name, costs[0].total(), costs[0].unpricedMinutes},
                                      {kLoggersPrice, atLoggersPrice}},
                                     toUtf8(symbol), tariff::coverageOf(costs[0]));
    lines.comparison = fromUtf8(comparison);

    for (std::size_t d = 0; d < summary.days.size() && d < report.chart.size(); ++d) {
        const display::DayFigures& day = summary.days[d];
        ChartDay& bar = report.chart[d];
        const long long logger = day.channels[0].cost + day.channels[1].cost;
        // Emptied first, since the loop appends one list for each tariff and the index must stay
        // the tariff's own.
        bar.tariffKWh.clear();
        bar.undatedKWh = 0.0;
        for (std::size_t t = 0; t < costs.size(); ++t) {
            const tariff::DayCost* dayCost = costOn(costs[t], day.date);
            const std::vector<std::string>& bands = lines.tariffs[t].bands;
            bar.tariffKWh.push_back(bandKWh(bands, dayCost));
            bar.toolTip += "\n" + lines.tariffs[t].name + ": " +
                           money(dayCost ? dayCost->total() : logger, symbol) +
                           (dayCost ? bandTip(bands, bar.tariffKWh.back()) : " (no clock time)");
        }
        // No band holds an undated day's energy, so its bands are all zero. It is kept apart here
        // for the chart to draw; otherwise the day would look empty.
        if (!day.date) {
            bar.undatedKWh =
                static_cast<double>(day.channels[0].wattHours + day.channels[1].wattHours) / 1000.0;
        }
    }
    // Comes after the loop because the rows are read from the bars it filled. `lines` is moved
    // into the report only at the very end, once its comparison has been copied to the header.
    fillRows(lines, report, summary, costs, symbol);
    report.header.push_back({"Comparison", lines.comparison});
    report.tariff = std::move(lines);
}

// Without tariffs the result has no rows, and totalRow must not be asked of it. Symbol and costs
// stay empty, as the cells are finished text.
DayReport tariffTable(const DayReport& report, bool bandRows) {
    DayReport table;
    if (report.tariff) {
        table.columns = bandRows ? report.tariff->bandColumns : report.tariff->columns;
        table.rows = bandRows ? report.tariff->bandRows : report.tariff->rows;
        table.partialRows.assign(table.rows.size(), false);
    }
    return table;
}

// Swaps rows and columns, the first column becoming the titles. A table of 9 columns and 31 rows
// turns into 32 columns and 8 rows. The total row ends up as the last column, so the last row of
// the result is not a total.
DayReport transposed(const DayReport& table) {
    DayReport turned;
    if (table.columns.empty()) {
        return turned;
    }
    turned.columns.push_back(table.columns.front());
    for (const std::vector<std::string>& row : table.rows) {
        turned.columns.push_back(row.empty() ? std::string() : row.front());
    }
    for (std::size_t c = 1; c < table.columns.size(); ++c) {
        std::vector<std::string> row{table.columns[c]};
        for (const std::vector<std::string>& cells : table.rows) {
            // A row shorter than the titles gives an empty cell, which keeps the cells after it
            // under the right day.
            row.push_back(c < cells.size() ? cells[c] : std::string());
        }
        turned.rows.push_back(std::move(row));
    }
    turned.partialRows.assign(turned.rows.size(), false);
    return turned;
}

}  // namespace tessaran::report

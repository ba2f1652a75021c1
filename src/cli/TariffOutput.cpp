// The summary's tables under tariffs: per day each band's energy, each channel's cost and the
// standing charge, a row for the undated minutes and a total row; then the comparison.

#include <algorithm>
#include <map>

#include "cli/Run.h"
#include "cli/SummaryOutput.h"
#include "energy/Energy.h"
#include "tariff/Comparison.h"

namespace tessaran::cli {

namespace {

// Fills the cell of a band that a day does not have, and the band cells of the undated row.
constexpr const char* kNone = "-";

// Formats through AmountText, where the summary's own tables use MoneyText.
std::string money(long long cost, const SummaryLabels& labels) {
    return labels.currency + energy::AmountText(cost);
}

std::string energy(long long wattHours) {
    return energy::EnergyColumnText(wattHours) + " kWh";  // three decimals, as every table
}

// One row has the day, two energy cells for each band and four amounts, so two bands make 1 + 4 +
// 4 = 9 columns. The day rows, the undated row and the total row must all keep that order and
// number, since the table matches cells to headings by position alone.
std::string tariffTable(const tariff::TariffCost& cost, const SummaryLabels& labels) {
    const std::vector<std::string> bands = tariff::bandNames(cost);
    std::vector<std::string> heading{"Day"};
    for (const std::string& band : bands) {
        heading.push_back(band + " C1");
        heading.push_back(band + " C2");
    }
    for (const char* column : {"C1 cost", "C2 cost", "Standing charge", "Total"}) {
        heading.emplace_back(column);
    }
    std::vector<std::vector<std::string>> rows{heading};
    // Summed here from the day rows, while the totals of the amounts come ready in `cost`. A name
    // first looked up in the total row starts at zero, so a band found on no day still gets a
    // figure there.
    std::map<std::string, std::array<long long, 2>> bandTotals;
    for (const tariff::DayCost& day : cost.days) {
        std::vector<std::string> row{day.date.toString(Qt::ISODate).toStdString()};
        for (const std::string& name : bands) {
            // Looked up by name, as the bands of one day need not be all those of the heading, nor
            // stand in its order.
            const auto band =
                std::find_if(day.bands.begin(), day.bands.end(),
                             [&](const tariff::BandCost& b) { return b.name == name; });
            for (std::size_t c = 0; c < 2; ++c) {
                row.push_back(band == day.bands.end() ? kNone : energy(band->wattHours[c]));
                if (band != day.bands.end()) {
                    bandTotals[name][c] += band->wattHours[c];
                }
            }
        }
        // The same order as the four amount headings above.
        for (const long long amount : {day.cost[0], day.cost[1], day.standingCharge, day.total()}) {
            row.push_back(money(amount, labels));
        }
        rows.push_back(std::move(row));
    }
    // These minutes have no day to stand under, so they get one row of their own, and just when
    // there are some. Their energy is not split by band and does not enter the band totals.
    if (cost.undatedMinutes > 0) {
        std::vector<std::string> row{"Undated, " + tariff::countText(cost.undatedMinutes) +
                                     " min at the logger's price"};
        // Fills the band columns: with two bands the row grows from 1 cell to 5, and the four
        // amounts then bring it to 9.
        row.resize(1 + 2 * bands.size(), kNone);
        // The standing charge of this row is zero. It is written 0LL because the elements of a
        // braced list in a range-for must share one type.
        for (const long long amount : {cost.undatedCost[0], cost.undatedCost[1], 0LL,
                                       cost.undatedCost[0] + cost.undatedCost[1]}) {
            row.push_back(money(amount, labels));
        }
        rows.push_back(std::move(row));
    }
    std::vector<std::string> total{"Total"};
    for (const std::string& name : bands) {
        total.push_back(energy(bandTotals[name][0]));
        total.push_back(energy(bandTotals[name][1]));
    }
    for (const long long amount : {cost.cost[0], cost.cost[1], cost.standingCharge, cost.total()}) {
        total.push_back(money(amount, labels));
    }
    rows.push_back(std::move(total));

    // The day names are aligned to the left, the figures to the right.
    std::vector<bool> right(heading.size(), true);
    right[0] = false;
    // Follows the tariff's name in parentheses, which are left out when there is nothing to say.
    const std::string carried = tariff::carriedText(cost);
    return "Tariff  " + cost.name + (carried.empty() ? "" : " (" + carried + ")") + "\n" +
           alignedTable(rows, right);
}

}  // namespace

// Keeps the order of the paths. The first refused file ends the reading, and its reason becomes
// the message of the Failure.
std::vector<tariff::Tariff> readTariffFiles(const QStringList& paths) {
    std::vector<tariff::Tariff> tariffs;
    for (const QString& path : paths) {
        try {
            tariffs.push_back(tariff::readTariffFile(path));
        } catch (const tariff::Refusal& refusal) {
            throw Failure(status::Usage, refusal.what());
        }
    }
    return tariffs;
}

// An empty path means that no tariff was given for channel 2. A given one goes through
// readTariffFiles, so a refusal ends in the same Failure; if that returns, the list holds exactly
// one tariff and front() has an element.
std::optional<tariff::Tariff> readChannel2Tariff(const QString& path) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return readTariffFiles({path}).front();
}

std::vector<tariff::TariffCost> costsUnder(const std::vector<tariff::Tariff>& tariffs,
                                           const datafile::Records& records,
                                           const datafile::ClockTime& clock,
                                           const energy::PriceRuns& prices,
                                           const std::optional<tariff::Tariff>& channel2) {
    return tariff::costsUnder(tariffs, records, clock, prices, channel2);
}

// Starts each table with a line break, which leaves a blank line after the text before it. Without
// tariffs the result is empty and the summary ends as it would have.
std::string tariffsText(const SummaryLabels& labels,
                        const std::vector<tariff::TariffCost>& tariffs) {
    std::string text;
    for (const tariff::TariffCost& cost : tariffs) {
        text += '\n' + tariffTable(cost, labels);
    }
    // A comparison takes at least two tariffs.
    if (tariffs.size() >= 2) {
        text += '\n' + tariff::comparisonOf(tariffs, labels.currency) + '\n';
    }
    return text;
}

// Nests tariffs, their days and the bands of each day, with amounts and energies as plain
// integers. A band that a day lacks is absent from its array, where the text table shows a dash.
std::string tariffsJson(const std::vector<tariff::TariffCost>& tariffs) {
    const auto number = [](long long n) { return std::to_string(n); };
    std::string json = "  \"tariffs\": [";
    for (std::size_t t = 0; t < tariffs.size(); ++t) {
        const tariff::TariffCost& cost = tariffs[t];
        json += std::string(t == 0 ? "\n" : ",\n") + "    {\"name\": " + jsonString(cost.name) +
                ", \"cost_c1\": " + number(cost.cost[0]) +
                ", \"cost_c2\": " + number(cost.cost[1]) +
                ", \"standing_charge\": " + number(cost.standingCharge) +
                ", \"undated_minutes\": " + number(static_cast<long long>(cost.undatedMinutes)) +
                ", \"unpriced_minutes\": " + number(static_cast<long long>(cost.unpricedMinutes)) +
                ", \"days\": [";
        for (std::size_t d = 0; d < cost.days.size(); ++d) {
            const tariff::DayCost& day = cost.days[d];
            json +=
                std::string(d == 0 ? "\n" : ",\n") +
                "      {\"day\": " + jsonString(day.date.toString(Qt::ISODate).toStdString()) +
                ", \"cost_c1\": " + number(day.cost[0]) + ", \"cost_c2\": " + number(day.cost[1]) +
                ", \"standing_charge\": " + number(day.standingCharge) +
                ", \"unpriced_minutes\": " + number(static_cast<long long>(day.unpricedMinutes)) +
                ", \"bands\": [";
            // The bands of a day stay on the day's line, so their separator has no line break.
            for (std::size_t b = 0; b < day.bands.size(); ++b) {
                const tariff::BandCost& band = day.bands[b];
                json += std::string(b == 0 ? "" : ", ") + "{\"name\": " + jsonString(band.name) +
                        ", \"energy_wh_c1\": " + number(band.wattHours[0]) +
                        ", \"energy_wh_c2\": " + number(band.wattHours[1]) +
                        ", \"cost_c1\": " + number(band.cost[0]) +
                        ", \"cost_c2\": " + number(band.cost[1]) + "}";
            }
            json += "]}";
        }
        // With days, the bracket closes on a line of its own; without them it follows the opening
        // one directly, as "days": [].
        json += std::string(cost.days.empty() ? "" : "\n    ") + "]}";
    }
    // Ends without a line break, which the caller adds before it closes the object.
    return json + "\n  ]";
}

}  // namespace tessaran::cli

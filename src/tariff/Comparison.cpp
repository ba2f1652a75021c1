/*
 * Prices one set of records under several tariffs and reduces the results to one line of text.
 * costsUnder gives the costs in the order of the tariffs, and comparisonOf takes such a list.
 */
#include "tariff/Comparison.h"

namespace tessaran::tariff {

std::vector<TariffCost> costsUnder(const std::vector<Tariff>& tariffs,
                                   const datafile::Records& records,
                                   const datafile::ClockTime& clock,
                                   const energy::PriceRuns& loggerPrices,
                                   const std::optional<Tariff>& channel2) {
    std::vector<TariffCost> costs;
    const std::optional<TariffCost> second =
        channel2 ? std::optional(costUnder(*channel2, records, clock, loggerPrices)) : std::nullopt;
    for (const Tariff& tariff : tariffs) {
        TariffCost cost = costUnder(tariff, records, clock, loggerPrices);
        // `second` is worked out once, before the loop, since channel 2's tariff does not change
        // from one tariff to the next.
        costs.push_back(second ? withChannel2(std::move(cost), *second) : std::move(cost));
    }
    return costs;
}

std::string comparisonOf(const std::vector<TariffCost>& costs, std::string_view symbol) {
    if (costs.size() < 2) {
        return {};
    }
    std::vector<PricedTotal> totals;
    for (const TariffCost& cost : costs) {
        totals.push_back({cost.name, cost.total(), cost.unpricedMinutes});
    }
    // The first cost's coverage stands for them all, which holds because they price the same
    // records.
    return comparisonText(totals, symbol, coverageOf(costs.front()));
}

}  // namespace tessaran::tariff

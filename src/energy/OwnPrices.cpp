/*
 * Costs records that hold several prices by walking the price runs and the records side by side.
 * OwnPriceCost::add splits its range where the price changes and hands each piece's channel sums
 * to PricedEnergy. That keeps one open sum while the price stays the same and rounds it down only
 * when the price changes or a cost is asked for. Parts therefore have to be added in record order,
 * because only neighbours at one price are joined.
 */
#include "energy/OwnPrices.h"

#include <algorithm>

namespace tessaran::energy {

PriceRuns OnePrice(long long price) {
    return {{0, price}};
}

void AddPrice(PriceRuns& runs, std::size_t record, long long price) {
    if (runs.empty() || runs.back().price != price) {
        runs.push_back({runs.empty() ? 0 : record, price});
    }
}

std::array<long long, 2> PriceRange(const PriceRuns& runs) {
    if (runs.empty()) {
        return {0, 0};
    }
    const auto [lowest, highest] =
        std::minmax_element(runs.begin(), runs.end(),
                            [](const PriceRun& a, const PriceRun& b) { return a.price < b.price; });
    return {lowest->price, highest->price};
}

// Rounding happens here, once for a whole run. Two parts of 9000 hundredths at price 750 make 180
// watt-minutes, 3 Wh and a cost of 2; rounded apart, each would be 1 Wh and cost 0.
void PricedEnergy::settle() {
    if (opened_) {
        settled_[0] += ChannelCost(EnergyFigure(open_.S1 / 100.0), openPrice_);
        settled_[1] += ChannelCost(EnergyFigure(open_.S2 / 100.0), openPrice_);
    }
    open_ = {};
}

void PricedEnergy::add(long long price, const ChannelTotals& hundredths) {
    if (!opened_ || price != openPrice_) {
        settle();
        openPrice_ = price;
        opened_ = true;
    }
    open_.S1 += hundredths.S1;
    open_.S2 += hundredths.S2;
    total_.S1 += hundredths.S1;
    total_.S2 += hundredths.S2;
}

// Settles a copy, so the open run stays open and a later part at the same price still joins it.
std::array<long long, 2> PricedEnergy::cost() const {
    PricedEnergy settled = *this;
    settled.settle();
    return settled.settled_;
}

std::array<long long, 2> PricedEnergy::wattHours() const {
    return {EnergyFigure(total_.S1 / 100.0), EnergyFigure(total_.S2 / 100.0)};
}

void OwnPriceCost::add(const datafile::Records& records, std::size_t r0, std::size_t r1) {
    if (records.empty() || r0 >= records.size() || r1 < r0) {
        return;
    }
    r1 = std::min(r1, records.size() - 1);
    // The run that holds r0: the last that starts at or before it.
    auto run = std::upper_bound(prices_.begin(), prices_.end(), r0,
                                [](std::size_t r, const PriceRun& p) { return r < p.first; });
    if (run != prices_.begin()) {
        --run;
    }
    // With runs at 0 and 100, records 50 to 150 are taken as 50 to 99 at the first price and 100
    // to 150 at the second.
    for (std::size_t first = r0; first <= r1;) {
        auto next = run == prices_.end() ? run : run + 1;
        while (next != prices_.end() && next->first <= first) {
            run = next++;  // runs out of order are passed, never read backwards
        }
        const std::size_t last = next == prices_.end() ? r1 : std::min(r1, next->first - 1);
        energy_.add(run == prices_.end() ? 0 : run->price, ChannelHundredths(records, first, last));
        first = last + 1;
        run = next;
    }
}

std::array<long long, 2> CostAtOwnPrices(const datafile::Records& records, std::size_t r0,
                                         std::size_t r1, const PriceRuns& prices) {
    OwnPriceCost cost(prices);
    cost.add(records, r0, r1);
    return cost.cost();
}

}  // namespace tessaran::energy

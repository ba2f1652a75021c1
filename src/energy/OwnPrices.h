#pragma once
// The cost of records that do not all hold one price. A data file's records share the price of
// its second line; a stretch of the archive joins the records of several downloads, each at the
// price the logger held when that download was made. Each run of records of one price is cut
// to whole watt-hours and costed by ChannelCost, as a data file of that price would cost it, so
// a stretch of one price costs exactly what a file of its records does.

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "datafile/Records.h"
#include "energy/Energy.h"

namespace tessaran::energy {

// The records from `first` on, up to the next run's first, at `price` per kWh.
struct PriceRun {
    std::size_t first = 0;
    long long price = 0;

    friend bool operator==(const PriceRun&, const PriceRun&) = default;
};

// The price of every record, as runs rising by `first`, the first from record 0, no two runs
// side by side at one price. Empty: every record at price 0.
using PriceRuns = std::vector<PriceRun>;

// Every record at `price`: the records of a data file.
PriceRuns OnePrice(long long price);
// Adds record `record`'s price after those of the records before it.
void AddPrice(PriceRuns& runs, std::size_t record, long long price);
// Whether the runs hold more than one price.
inline bool SeveralPrices(const PriceRuns& runs) {
    return runs.size() > 1;
}
// The lowest and the highest price of the runs (0 and 0 for none).
std::array<long long, 2> PriceRange(const PriceRuns& runs);

// Energy added part by part, each part at its price: each run of parts at one price is cut to
// whole watt-hours once and costed by ChannelCost. A price that goes on from one part to the
// next is cut once over both (a day whose records lie in several parts).
class PricedEnergy {
  public:
    // Adds `hundredths` (hundredths of a watt-minute, as ChannelHundredths gives them) at `price`.
    void add(long long price, const ChannelTotals& hundredths);
    // Each channel's cost of everything added.
    std::array<long long, 2> cost() const;
    // Each channel's energy of everything added, in whole watt-hours, cut once.
    std::array<long long, 2> wattHours() const;

  private:
    void settle();

    std::array<long long, 2> settled_{};
    ChannelTotals open_;   // at openPrice_, not yet cut
    ChannelTotals total_;  // everything added
    long long openPrice_ = 0;
    bool opened_ = false;
};

// The cost of records added in their order, each at its own price, by PricedEnergy's rule.
class OwnPriceCost {
  public:
    explicit OwnPriceCost(PriceRuns prices) : prices_(std::move(prices)) {}

    // Adds records r0 to r1, both included (r1 held to the last record).
    void add(const datafile::Records& records, std::size_t r0, std::size_t r1);
    std::array<long long, 2> cost() const { return energy_.cost(); }
    std::array<long long, 2> wattHours() const { return energy_.wattHours(); }

  private:
    PriceRuns prices_;  // a run for each change of price: a few
    PricedEnergy energy_;
};

// Each channel's cost of records r0 to r1 at their own prices.
std::array<long long, 2> CostAtOwnPrices(const datafile::Records& records, std::size_t r0,
                                         std::size_t r1, const PriceRuns& prices);

}  // namespace tessaran::energy

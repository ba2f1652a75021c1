#pragma once
// The same records under several tariffs, as the command line's summary and the windows both
// show them: each tariff's cost (channel 2 on a meter of its own where it has a tariff of its
// own), and the one line that compares them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "energy/OwnPrices.h"
#include "tariff/TariffCost.h"

namespace tessaran::tariff {

// The cost of `records` under each of `tariffs`, the undated minutes at each record's price
// of `loggerPrices`; with `channel2`, channel 2 of each is priced under it instead
// (withChannel2).
std::vector<TariffCost> costsUnder(const std::vector<Tariff>& tariffs,
                                   const datafile::Records& records,
                                   const datafile::ClockTime& clock,
                                   const energy::PriceRuns& loggerPrices,
                                   const std::optional<Tariff>& channel2 = {});

// The line comparing the totals of `costs` (of the same records), the cheapest named; empty
// for fewer than two. `symbol` goes before each amount as given.
std::string comparisonOf(const std::vector<TariffCost>& costs, std::string_view symbol);

}  // namespace tessaran::tariff

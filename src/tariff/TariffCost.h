#pragma once
// The cost of a file's records under a tariff, by the one rule of the program:
//
// - each minute's energy (the program's one energy rule) falls in the band of that record's local
//   clock time, in the period of its local date;
// - per calendar day, band and channel the watt-minutes are cut to whole watt-hours, priced at
//   the band's rate and rounded to a whole hundredth; a channel's day is the sum over its bands
//   plus the period's tax, rounded once;
// - the standing charge, plus tax, is counted once for every calendar day with records, apart
//   from the channels (they are circuits of one supply);
// - records without clock time are not priced by the tariff: they are counted apart as undated
//   minutes at the logger's price (each record's own, where a stretch of the archive holds
//   several), so the totals still cover the whole record;
// - under a period of slots each slot is a band of its own (whole watt-hours of the day in it
//   at its price, rounded), so slots cost what the same prices written as rates cost; dated
//   minutes that no slot holds are not priced: their energy is shown, no cost counted.
//
// Money is in hundredths of the minor unit with tax included; energy in whole watt-hours.

#include <QDate>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/ClockTime.h"
#include "datafile/Records.h"
#include "energy/OwnPrices.h"
#include "tariff/Tariff.h"

namespace tessaran::tariff {

struct BandCost {
    std::string name;
    std::array<long long, 2> wattHours{};  // channel 1, channel 2
    // Each band's cost with tax, rounded on its own: the day's cost is taxed once on the sum,
    // so the bands may add up to a hundredth or two away from it.
    std::array<long long, 2> cost{};
};

struct DayCost {
    QDate date;
    std::size_t first = 0;  // its first record
    std::size_t count = 0;  // its records
    std::array<long long, 2> cost{};
    long long standingCharge = 0;
    std::vector<BandCost> bands;      // the bands of the day's period that apply on its kind of day
    std::size_t unpricedMinutes = 0;  // under slots, the minutes no slot holds

    long long total() const { return cost[0] + cost[1] + standingCharge; }
};

struct TariffCost {
    std::string name;
    // The whole record: the days' costs plus the undated minutes at the logger's price.
    std::array<long long, 2> cost{};
    long long standingCharge = 0;
    std::size_t undatedMinutes = 0;
    std::array<long long, 2> undatedWattHours{};
    // At the logger's price of each record, as the main window counts it: each run of one
    // price cut on its own.
    std::array<long long, 2> undatedCost{};
    std::vector<DayCost> days;        // the calendar days with records, oldest first
    std::size_t unpricedMinutes = 0;  // dated minutes that no slot holds: no cost
    // The date of the last period of rates, where it priced some of these days: the file's
    // last prices, taken for every day after it.
    QDate carriedFrom;

    long long total() const { return cost[0] + cost[1] + standingCharge; }
};

// The cost of `records` under `tariff`, with their clock time (a file's, or a stretch's dated
// runs; a clock counted for another number of records is taken as none) and the logger's
// price of each record for the undated minutes (a stretch of the archive holds the prices of
// several downloads). A calendar day met by several dated runs is one day.
TariffCost costUnder(const Tariff& tariff, const datafile::Records& records,
                     const datafile::ClockTime& clock, const energy::PriceRuns& loggerPrices);
// The same for records that all hold one price: a data file's.
TariffCost costUnder(const Tariff& tariff, const datafile::Records& records,
                     const datafile::ClockTime& clock, long long loggerPrice);

// "prices of 2026-10-01 used for every later day", or empty where the last period priced none.
std::string carriedText(const TariffCost& cost);

// A channel on a meter of its own (a heat pump, a car charger): channel 1 as `forChannel1`
// costs it, channel 2 as `forChannel2` (the same records under another tariff). Each day then
// holds both meters' standing charges, channel 1's bands and channel 2's, named with " (C2)".
TariffCost withChannel2(TariffCost forChannel1, const TariffCost& forChannel2);

// Every band the days of `cost` list, in the order they first come (UTF-8, as the file holds
// them): the columns of a table and the sets of a stacked chart.
std::vector<std::string> bandNames(const TariffCost& cost);

// What several prices would have cost, and which is cheapest:
// "Night and day would have cost £1.23:45, Flat £1.40:00: Night and day is £0.16:55 cheaper
// over these 4 days, and 4,000 minutes without clock time, at the logger's price in both".
// `symbol` goes before each amount as given (its encoding is the caller's).
struct PricedTotal {
    std::string name;
    long long total = 0;
    std::size_t unpricedMinutes = 0;  // dated minutes no slot holds, in no total
};
// What the totals priced: the calendar days with dated records (those a tariff prices) and the
// minutes without clock time, which every total counts at the logger's price.
struct Coverage {
    std::size_t pricedDays = 0;
    std::size_t undatedMinutes = 0;
};
Coverage coverageOf(const TariffCost& cost);
// With no day priced, no tariff could price a minute: the text says so, and why.
std::string comparisonText(const std::vector<PricedTotal>& totals, std::string_view symbol,
                           const Coverage& coverage);

inline constexpr const char* kNothingPriced =
    "No tariff could price these records: none of them has clock time, and a tariff needs the "
    "time of day and the date of each minute";

// 4000 as "4,000".
std::string countText(std::size_t n);

}  // namespace tessaran::tariff

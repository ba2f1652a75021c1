#pragma once
// Energy and money of the loaded records: the channel sums, the energy in whole watt-hours,
// its cost and the texts the main window shows for them. Money is counted in hundredths of
// the minor currency unit (750 is 7.50 pence) and stays a whole number until written out.

#include <cstddef>
#include <string>
#include <string_view>

#include "datafile/Records.h"

namespace tessaran::energy {

// The power of each channel summed over a run of records, in watt-minutes (each record is one
// minute): the sum of amps x volts / 100 with the amps in hundredths of an ampere.
struct ChannelTotals {
    double S1 = 0.0;
    double S2 = 0.0;
};

// The sums over records r0 to r1 (both included, counted from 0); r1 is held to the last
// record. In the data line these are the records whose volts fields begin at the 1-based
// positions 20 x r0 + 6, 20 x r0 + 26, ... up to 20 x r1 + 6. Every energy figure of the program
// (the whole record, the cursor period, a day of the report) is this one sum.
ChannelTotals ChannelSums(const datafile::Records& records, std::size_t r0, std::size_t r1);

// The same sums before their division by 100, in hundredths of a watt-minute: whole numbers
// wherever the fields are (every file a logger writes), so sums of runs add up exactly.
ChannelTotals ChannelHundredths(const datafile::Records& records, std::size_t r0, std::size_t r1);

// The sums over every record: the main window's whole-record figures. Every caller that shows
// whole-record energy uses this one, so all of them agree on every file.
ChannelTotals WholeRecordSums(const datafile::Records& records);

// The length of a data line of L characters in hours, one record a minute.
double RecordHours(std::size_t L);

// The energy of a channel sum S (watt-minutes) in whole watt-hours: floor(floor(S) / 60).
// A negative sum (only from a hand-edited file) gives 0.
long long EnergyFigure(double S);

// The cost of `wattHours` at `price` per kWh: floor(price x Wh / 1000), in the price's unit.
long long ChannelCost(long long wattHours, long long price);

// An amount of hundredths of the minor unit as units, a point, two digits, a colon and two
// digits: 12345 reads 1.23:45, 750 reads 0.07:50, 5 reads " 00.00:05". Up to seven digits
// the text is seven digits wide with at most two leading zeros removed; longer amounts show
// every digit (12345678 reads 1234.56:78). A negative amount reads as its AmountText.
std::string MoneyText(long long amount);

// An amount of a tariff's figures, which may be below zero, in the same form without the
// blank and the leading zeros: 5 reads 0.00:05, 0 reads 0.00:00, -26300 reads -2.63:00.
std::string AmountText(long long amount);

// An amount of hundredths of the minor unit as a plain decimal number of the major unit, which
// a spreadsheet can sum: 8364 reads 0.8364, 12345678 reads 1234.5678, 5 reads 0.0005.
std::string DecimalMoneyText(long long amount);

// Whole watt-hours as kWh without trailing zeros: 68284 reads 68.284, 1000 reads 1, 0 reads 0.
std::string EnergyText(long long wattHours);
// The same with three decimals always, for columns that line up: 11040 reads 11.040.
std::string EnergyColumnText(long long wattHours);

// The caption of a channel's energy and cost: "68.284kWh = £5.12:13".
std::string ChannelCaption(double S, long long price, std::string_view symbol);
// The same of an energy and a cost worked out apart (records at several prices).
std::string CostCaption(long long wattHours, long long cost, std::string_view symbol);

// "Cost per kWh £0.07:50".
std::string UnitCostCaption(long long price, std::string_view symbol);

// Minutes as hours and minutes: 119 reads "1h 59m".
std::string TimeText(long long minutes);
// A record's length with its count of minutes, for the summary and the report's header:
// "25h 0m (1500 minutes)", "0h 1m (1 minute)".
std::string DurationText(long long minutes);

}  // namespace tessaran::energy

#include "energy/Energy.h"

#include <algorithm>
#include <cmath>

#include "platform/Text.h"

namespace tessaran::energy {

namespace {
// No real file comes near this many watt-minutes (a nine-chip file whose fields all read 9999
// holds about 3.7e10); the cap keeps a hand-edited file from overflowing the arithmetic.
constexpr double kMaxWattMinutes = 6e12;
constexpr long long kMaxAmount = 999'999'999'999'999'999;
}  // namespace

ChannelTotals ChannelHundredths(const datafile::Records& records, std::size_t r0, std::size_t r1) {
    ChannelTotals totals;
    if (records.empty() || r0 >= records.size()) {
        return totals;
    }
    r1 = std::min(r1, records.size() - 1);
    for (std::size_t r = r0; r <= r1; ++r) {
        const double volts = records.volts(r);
        totals.S1 += records.ampsC1(r) * volts;
        totals.S2 += records.ampsC2(r) * volts;
    }
    return totals;
}

ChannelTotals ChannelSums(const datafile::Records& records, std::size_t r0, std::size_t r1) {
    // Summed in hundredths of a watt-minute: for fields of whole numbers the sums stay exact
    // integers, so the watt-hours below are never a unit short.
    const ChannelTotals hundredths = ChannelHundredths(records, r0, r1);
    return {hundredths.S1 / 100.0, hundredths.S2 / 100.0};
}

ChannelTotals WholeRecordSums(const datafile::Records& records) {
    return records.empty() ? ChannelTotals{} : ChannelSums(records, 0, records.size() - 1);
}

double RecordHours(std::size_t L) {
    return (static_cast<double>(L) / 20.0) / 60.0;
}

long long EnergyFigure(double S) {
    if (!(S > 0.0)) {
        return 0;
    }
    const double wattMinutes = std::floor(std::fmin(S, kMaxWattMinutes));
    return static_cast<long long>(wattMinutes) / 60;
}

long long ChannelCost(long long wattHours, long long price) {
    if (wattHours <= 0 || price <= 0) {
        return 0;
    }
    // Split the product so that it cannot overflow for any price and energy the program
    // accepts (price at most 1e9, energy at most 1e11 Wh).
    return price * (wattHours / 1000) + price * (wattHours % 1000) / 1000;
}

std::string AmountText(long long amount) {
    // The magnitude as unsigned, so that the least long long has one too.
    const unsigned long long size =
        amount < 0 ? 0ULL - static_cast<unsigned long long>(amount) : amount;
    const std::string fraction = std::to_string(10000 + size % 10000).substr(1);
    // Piece by piece: GCC 12 at -O3 warns falsely of "-" + std::string.
    std::string text = amount < 0 ? "-" : "";
    text += std::to_string(size / 10000);
    text += '.';
    text += fraction.substr(0, 2);
    text += ':';
    text += fraction.substr(2);
    return text;
}

std::string MoneyText(long long amount) {
    if (amount < 0) {
        return AmountText(amount);
    }
    const std::string digits = std::to_string(amount);
    if (digits.size() >= 8) {
        const std::size_t n = digits.size();
        return digits.substr(0, n - 4) + "." + digits.substr(n - 4, 2) + ":" + digits.substr(n - 2);
    }
    const std::string u = rightOf("  00000" + digits, 7);
    std::string m = u.substr(0, 3) + "." + u.substr(3, 2) + ":" + u.substr(5, 2);
    for (int removed = 0; removed < 2 && !m.empty() && m.front() == '0'; ++removed) {
        m.erase(0, 1);
    }
    return m;
}

std::string DecimalMoneyText(long long amount) {
    std::string text = amount < 0 ? "-" : "";
    const long long size = amount < 0 ? -std::max(amount, -kMaxAmount) : amount;
    text += std::to_string(size / 10000);
    text += '.';
    text += std::to_string(10000 + size % 10000).substr(1);
    return text;
}

std::string EnergyColumnText(long long wattHours) {
    wattHours = std::max(wattHours, 0LL);
    return std::to_string(wattHours / 1000) + "." +
           std::to_string(1000 + wattHours % 1000).substr(1);
}

std::string EnergyText(long long wattHours) {
    std::string text = std::to_string(wattHours / 1000);
    std::string fraction = std::to_string(1000 + wattHours % 1000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    if (!fraction.empty()) {
        text += "." + fraction;
    }
    return text;
}

std::string ChannelCaption(double S, long long price, std::string_view symbol) {
    const long long wattHours = EnergyFigure(S);
    return CostCaption(wattHours, ChannelCost(wattHours, price), symbol);
}

std::string CostCaption(long long wattHours, long long cost, std::string_view symbol) {
    return EnergyText(wattHours) + "kWh = " + std::string(symbol) + MoneyText(cost);
}

std::string UnitCostCaption(long long price, std::string_view symbol) {
    return "Cost per kWh " + std::string(symbol) + MoneyText(price);
}

std::string TimeText(long long minutes) {
    if (minutes < 0) {
        minutes = 0;
    }
    return std::to_string(minutes / 60) + "h " + std::to_string(minutes % 60) + "m";
}

std::string DurationText(long long minutes) {
    return TimeText(minutes) + " (" + std::to_string(minutes) +
           (minutes == 1 ? " minute)" : " minutes)");
}

}  // namespace tessaran::energy

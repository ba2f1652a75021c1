#pragma once
// The limits a supply voltage is held to: the UK's statutory range, the European standard's
// (EN 50160) or a range of the user's own. A reading exactly at a limit is within.

#include <optional>
#include <string>
#include <string_view>

namespace tessaran::voltage {

struct Limits {
    std::string name;  // "uk", "eu", or "LOW-HIGH" for the user's own
    double low = 0;    // volts
    double high = 0;
    // EN 50160 also wants every 10-minute mean of a week within its wider range.
    bool everyMeanInWideRange = false;

    friend bool operator==(const Limits&, const Limits&) = default;
};

// EN 50160's wider range, which every 10-minute mean of a week must keep: +10 % / -15 % of 230 V.
inline constexpr double kWideLow = 195.5;
inline constexpr double kWideHigh = 253.0;

// The share of a week's 10-minute means that must lie within the limits, in percent.
inline constexpr int kWeekPercent = 95;

// 230 V +10 % / -6 %: 216.2-253.0 V.
Limits ukLimits();
// EN 50160: 230 V +/-10 %, 207.0-253.0 V; the default.
Limits euLimits();

// "uk", "eu" or "LOW-HIGH" in volts ("220-240", "216.2-253"); LOW must be below HIGH. None
// for anything else, with the reason in `why`.
std::optional<Limits> parseLimits(std::string_view text, std::string& why);

// A number of volts as the reports write it: one decimal at least, more where it has them
// ("216.2", "253.0", "220.25").
std::string voltsText(double volts);

// A reading as the reports write it: whole volts without decimals ("230"), else as read.
std::string readingText(double volts);

// What the limits are and where they come from, in a sentence.
std::string limitsDescription(const Limits& limits);
// "207.0-253.0 V".
std::string rangeText(const Limits& limits);

}  // namespace tessaran::voltage

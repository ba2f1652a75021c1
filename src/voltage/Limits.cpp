/*
 * Turns the text of a limits choice into a range of volts, and ranges and readings back into text
 * for reports. parseLimits takes a preset by its word, or splits LOW-HIGH at the dash and has each
 * half read strictly before the pair is checked. A range of the user's own gets its name from
 * voltsText, so differently typed forms of the same numbers end up with one name. The functions
 * share no state.
 */
#include "voltage/Limits.h"

#include <charconv>
#include <cmath>

namespace tessaran::voltage {

namespace {

constexpr double kHighestLimit = 9999;  // the field's ceiling

// A number of volts of the command line: digits with at most one point, no sign, no exponent.
std::optional<double> voltsValue(std::string_view text) {
    // The empty check comes first because front() and back() need a character. A second point
    // passes here, but the parse of "1.2.3" stops after "1.2" and the end check below refuses it.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos ||
        text.front() == '.' || text.back() == '.') {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Limits ukLimits() {
    return {"uk", 216.2, 253.0, false};
}

Limits euLimits() {
    return {"eu", 207.0, 253.0, true};
}

std::optional<Limits> parseLimits(std::string_view text, std::string& why) {
    if (text == "uk") {
        return ukLimits();
    }
    if (text == "eu") {
        return euLimits();
    }
    // Splits at the first dash: "-5-240" leaves an empty low half and "200-240-250" a high half of
    // "240-250", both refused by voltsValue.
    const std::size_t dash = text.find('-');
    const std::optional<double> low =
        dash == std::string_view::npos ? std::nullopt : voltsValue(text.substr(0, dash));
    const std::optional<double> high =
        dash == std::string_view::npos ? std::nullopt : voltsValue(text.substr(dash + 1));
    if (!low || !high) {
        why = "the limits are uk, eu or LOW-HIGH in volts (such as 216.2-253)";
        return std::nullopt;
    }
    if (*low >= *high) {
        why = "the low limit must be below the high one";
        return std::nullopt;
    }
    // Checking the high limit is enough: the low one is below it by now, and cannot be negative
    // since voltsValue takes no sign.
    if (*high > kHighestLimit) {
        why = "the limits lie within 0-9999 V, what the logger reads";
        return std::nullopt;
    }
    Limits limits{"", *low, *high, false};
    limits.name = voltsText(*low) + "-" + voltsText(*high);
    return limits;
}

std::string voltsText(double volts) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, volts);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string("?");
    // to_chars gives the shortest digits that read back as the same number, so 253.0 comes out as
    // "253" and needs its decimal added; text with an exponent is left alone.
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string readingText(double volts) {
    const std::string text = voltsText(volts);
    return text.ends_with(".0") ? text.substr(0, text.size() - 2) : text;
}

std::string rangeText(const Limits& limits) {
    return voltsText(limits.low) + "-" + voltsText(limits.high) + " V";
}

std::string limitsDescription(const Limits& limits) {
    // Equality includes the name, so "216.2-253" typed by hand, named "216.2-253.0", is described
    // as the user's own range although its volts equal the UK's. The figures in these sentences
    // are written out and must be changed along with the presets.
    if (limits == euLimits()) {
        return "EN 50160 (Europe): 95 % of each week's 10-minute mean values within 230 V "
               "+/-10 % (207.0-253.0 V), and all of them within +10 % / -15 % "
               "(195.5-253.0 V)";
    }
    if (limits == ukLimits()) {
        return "UK statutory supply limits (Electricity Safety, Quality and Continuity "
               "Regulations 2002): 230 V +10 % / -6 % (216.2-253.0 V); a week meets them when "
               "95 % of its 10-minute mean values lie within";
    }
    return "Limits of your own: " + rangeText(limits) +
           "; a week meets them when 95 % of its 10-minute mean values lie within";
}

}  // namespace tessaran::voltage

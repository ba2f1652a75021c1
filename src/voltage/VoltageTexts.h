#pragma once
// The voltage report as people read it: its header, the weeks table with each week's verdict in
// words, the events table, and the tables as tab-separated text. The window, the PDF and the
// command line all show these. No widgets; plain ASCII, so the same bytes as UTF-8 and as
// Windows-1252.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "voltage/VoltageReport.h"

namespace tessaran::voltage {

// How the logger takes its readings, which the PDF states for whoever reads it.
inline constexpr const char* kHowTakenText =
    "The logger reads the mains voltage once a minute, in whole volts; each reading is one "
    "minute's sample, not a mean. A reading of 0 means no supply; 9999 means 9999 V or more.";

struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

struct HeaderLine {
    std::string label;
    std::string value;
};

// "2026-11-18 07:12" (with the zone's mark in the hour that repeats), or "minute 1234" where
// the reading has no clock time.
std::string placeText(const Place& place);

// The days the readings cover: "2026-11-01 to 2026-11-30", and the minutes without clock time.
std::string periodText(const VoltageReport& report);

// The header: what was read (`source`: "File" or "Logger", and its name), the period, the
// limits and where they come from, and the counts.
std::vector<HeaderLine> headerLines(const VoltageReport& report, const std::string& sourceLabel,
                                    const std::string& source);

// A week's verdict in words: "meets the limits", "does not meet them", "no verdict".
std::string verdictText(const Week& week);

Table weeksTable(const VoltageReport& report);
// An event's row of the events table: kind, from, to, minutes, extreme.
inline constexpr std::array<const char*, 5> kEventColumns{"Kind", "From", "To", "Minutes",
                                                          "Extreme"};
std::vector<std::string> eventCells(const Event& event);
// The first `most` events (all of them by default).
Table eventsTable(const VoltageReport& report, std::size_t most = static_cast<std::size_t>(-1));
Table histogramTable(const VoltageReport& report);

// The columns and rows, one line each, cells split by tabs, as a spreadsheet pastes them.
std::string tabSeparated(const Table& table);

}  // namespace tessaran::voltage

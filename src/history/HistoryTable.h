#pragma once
// The figures of the history window, without widgets: a logger's dated days, newest first,
// under a row for each month with the month's totals, and the bars of the chart of a range of
// days (weeks or months for a long range). Every figure comes from the summary of the logger's
// history, by the program's one energy and cost rule; texts are Windows-1252 bytes.

#include <QDate>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "display/CalendarBars.h"
#include "display/Summary.h"

namespace tessaran::history {

// What a row of the table adds up: minutes recorded, each channel's energy (whole watt-hours)
// and cost (hundredths of the minor unit), and whether undated records lie beside its days.
struct Totals {
    std::size_t minutes = 0;
    std::array<long long, 2> wattHours{};
    std::array<long long, 2> cost{};
    bool undatedBeside = false;

    void add(const Totals& other);
};

struct DayRow : Totals {
    QDate date;
};

struct MonthRow : Totals {
    QDate month;               // its first day
    std::vector<DayRow> days;  // newest first
};

// The months of the summary's dated days, newest first, each with its days newest first and
// the sum of its days. Rows of one date (a day split by undated records) are one day; undated
// rows mark the dated day before them (the first dated day when none is before).
std::vector<MonthRow> monthRows(const display::Summary& summary);

// Marks the days beside which the archive keeps undated records (after a day's last record,
// up to the next dated one), as its day index counts them.
void markUndated(std::vector<MonthRow>& months, const std::vector<archive::DayIndex>& index);

// The texts of a row: "2026-10-24 Sat" or "October 2026", the minutes, then for each channel
// its kWh and its cost with the currency symbol, then the undated mark.
std::vector<std::string> dayCells(const DayRow& day, const std::string& symbol);
std::vector<std::string> monthCells(const MonthRow& month, const std::string& symbol);
// The status line's count: "1 day in 1 month", "19 days in 2 months".
std::string countText(std::size_t days, std::size_t months);
// The table's column titles, beside the cells.
const std::vector<std::string>& columnTitles();
inline constexpr const char* kUndatedMark = "undated beside";

// A chart bar: a day, a week (Monday to Sunday) or a calendar month of the days shown.
struct Bar {
    QDate first;  // its first day shown
    QDate last;
    std::string label;  // "24 Oct", "2026 W43", "Oct 2026"
    std::array<long long, 2> wattHours{};
};

// A bar a day, a week or a month, by the rule the day-by-day report's chart follows too.
using display::BarSpan;
using display::kMostBars;

struct Chart {
    BarSpan span = BarSpan::Day;
    std::vector<Bar> bars;  // oldest first
};

// The chart of `days` (any order): a bar a day, or a week, or a month, whichever first keeps
// the bars to kMostBars.
Chart chartOf(std::vector<DayRow> days);

}  // namespace tessaran::history

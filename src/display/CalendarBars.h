#pragma once
// The bars of a chart of days: a bar a day while they stay readable, else a bar a week (Monday
// to Sunday), else a bar a calendar month. The day-by-day report and the history window draw by
// this one rule.

#include <QDate>
#include <cstddef>
#include <string>
#include <vector>

namespace tessaran::display {

enum class BarSpan { Day, Week, Month };

// More days than this are drawn a bar a week, and more weeks than this a bar a month.
inline constexpr std::size_t kMostBars = 62;

// The first day of the bar `date` falls in.
QDate barStart(const QDate& date, BarSpan span);
// A bar's label: "24 Oct", "2026 W43" (the ISO week) or "Oct 2026".
std::string barLabel(const QDate& start, BarSpan span);
// "day", "week" or "month".
const char* spanName(BarSpan span);

// The finest span that draws `dates` (oldest first, a date may come twice) in at most
// kMostBars bars, or a month a bar.
BarSpan spanFor(const std::vector<QDate>& dates);

}  // namespace tessaran::display

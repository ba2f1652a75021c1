/*
 * Groups a summary's days into month rows and chart bars, and turns the rows into cell texts.
 * datedDays() first merges the summary into one row a date, oldest first; monthRows() walks that
 * backwards and sums each day into its month through Totals::add(). markUndated() can then add
 * marks from the archive's index. chartOf() works from day rows alone and sorts its own copy of
 * them.
 */
#include "history/HistoryTable.h"

#include <algorithm>
#include <set>

#include "energy/Energy.h"
#include "platform/Text.h"

namespace tessaran::history {

namespace {

Totals totalsOf(const display::DayFigures& day) {
    Totals totals;
    totals.minutes = day.count;
    for (std::size_t c = 0; c < 2; ++c) {
        totals.wattHours[c] = day.channels[c].wattHours;
        totals.cost[c] = day.channels[c].cost;
    }
    return totals;
}

// The dated days oldest first, a date once, with the undated rows' marks.
std::vector<DayRow> datedDays(const display::Summary& summary) {
    // Only neighbouring rows of one date are merged, so the summary must come in date order. Take
    // 600 minutes on 24 October, an undated row, then 300 more minutes on the 24th: the undated
    // row marks the day, and the second part joins it, giving one marked day of 900 minutes.
    std::vector<DayRow> days;
    bool undatedBeforeAny = false;
    for (const display::DayFigures& figures : summary.days) {
        if (!figures.date) {
            if (days.empty()) {
                undatedBeforeAny = true;
            } else {
                days.back().undatedBeside = true;
            }
            continue;
        }
        if (!days.empty() && days.back().date == *figures.date) {
            days.back().add(totalsOf(figures));
            continue;
        }
        DayRow day;
        static_cast<Totals&>(day) = totalsOf(figures);
        day.date = *figures.date;
        days.push_back(day);
    }
    // Undated rows ahead of every dated one have no day before them, so the first day takes the
    // mark. Without any dated day there is nothing to mark.
    if (undatedBeforeAny && !days.empty()) {
        days.front().undatedBeside = true;
    }
    return days;
}

// Makes seven cells: label, minutes, energy and cost for each of two channels, and the mark.
// columnTitles() must keep the same order and number.
std::vector<std::string> cells(std::string label, const Totals& totals, const std::string& symbol) {
    std::vector<std::string> row{std::move(label), std::to_string(totals.minutes)};
    for (std::size_t c = 0; c < 2; ++c) {
        row.push_back(energy::EnergyColumnText(totals.wattHours[c]));  // columns line up
        row.push_back(symbol + energy::MoneyText(totals.cost[c]));
    }
    row.push_back(totals.undatedBeside ? kUndatedMark : "");
    return row;
}

std::string text(const QDate& date, const char* format) {
    // Names in English, whatever the desktop's language, as every other text.
    return toCp1252(date.toString(QString::fromLatin1(format)));
}

// Needs the days oldest first, as a new bar begins whenever the start of the span changes. By
// week, Saturday 24, Sunday 25 and Monday 26 October 2026 give two bars: 24 to 25, and 26 alone. A
// bar's first day is the first one shown, not the Monday its week began.
std::vector<Bar> barsOf(const std::vector<DayRow>& days, BarSpan span) {
    std::vector<Bar> bars;
    for (const DayRow& day : days) {
        const QDate start = display::barStart(day.date, span);
        if (bars.empty() || display::barStart(bars.back().first, span) != start) {
            bars.push_back({day.date, day.date, display::barLabel(start, span), {}});
        }
        Bar& bar = bars.back();
        bar.last = day.date;
        for (std::size_t c = 0; c < 2; ++c) {
            bar.wattHours[c] += day.wattHours[c];
        }
    }
    return bars;
}

}  // namespace

void Totals::add(const Totals& other) {
    minutes += other.minutes;
    for (std::size_t c = 0; c < 2; ++c) {
        wattHours[c] += other.wattHours[c];
        cost[c] += other.cost[c];
    }
    // A sum is marked as soon as one of its parts is.
    undatedBeside = undatedBeside || other.undatedBeside;
}

std::vector<MonthRow> monthRows(const display::Summary& summary) {
    std::vector<MonthRow> months;
    const std::vector<DayRow> days = datedDays(summary);
    // Walking from the newest day back puts both the months and the days inside them newest first,
    // and keeps a month's days together.
    for (auto day = days.rbegin(); day != days.rend(); ++day) {
        const QDate month(day->date.year(), day->date.month(), 1);
        if (months.empty() || months.back().month != month) {
            months.emplace_back();
            months.back().month = month;
        }
        months.back().add(*day);
        months.back().days.push_back(*day);
    }
    return months;
}

// Only adds marks and never clears one set by monthRows(). Days in the index that have no row are
// passed over.
void markUndated(std::vector<MonthRow>& months, const std::vector<archive::DayIndex>& index) {
    std::set<QDate> marked;
    for (const archive::DayIndex& day : index) {
        if (day.undatedBeside > 0) {
            marked.insert(day.date);
        }
    }
    for (MonthRow& month : months) {
        for (DayRow& day : month.days) {
            if (marked.count(day.date) != 0) {
                day.undatedBeside = true;
                month.undatedBeside = true;
            }
        }
    }
}

std::vector<std::string> dayCells(const DayRow& day, const std::string& symbol) {
    return cells(text(day.date, "yyyy-MM-dd ddd"), day, symbol);
}

// Only 1 takes the singular, so nothing shown reads "0 days in 0 months".
std::string countText(std::size_t days, std::size_t months) {
    const auto counted = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + ' ' + (n == 1 ? one : many);
    };
    return counted(days, "day", "days") + " in " + counted(months, "month", "months");
}

std::vector<std::string> monthCells(const MonthRow& month, const std::string& symbol) {
    return cells(text(month.month, "MMMM yyyy"), month, symbol);
}

const std::vector<std::string>& columnTitles() {
    static const std::vector<std::string> titles{
        "Date", "Minutes", "Ch 1 kWh", "Ch 1 cost", "Ch 2 kWh", "Ch 2 cost", "Undated",
    };
    return titles;
}

Chart chartOf(std::vector<DayRow> days) {
    std::sort(days.begin(), days.end(),
              [](const DayRow& a, const DayRow& b) { return a.date < b.date; });
    Chart chart;
    for (const BarSpan span : {BarSpan::Day, BarSpan::Week, BarSpan::Month}) {
        chart.span = span;
        chart.bars = barsOf(days, span);
        // Tries the finest span first and stops at the first that fits. Months are the last resort
        // and stay even if they exceed kMostBars.
        if (chart.bars.size() <= kMostBars) {
            break;
        }
    }
    return chart;
}

}  // namespace tessaran::history

/*
 * Turns a loaded record into the texts and numbers of a day-by-day report. buildReport takes one
 * summary of the records and derives from it the header, a chart bar and a table row for each day,
 * and last the total row. The lists rows, costs and partialRows grow in step, so one index serves
 * all three, while chart gets no entry for the total. fitChart later replaces the day bars with
 * bars of weeks or months, so work that pairs bars with days has to come before it. tabSeparated
 * reads only the table and its costs, which fitChart leaves alone.
 */
#include "report/DayReport.h"

#include <QFileInfo>
#include <algorithm>
#include <optional>

#include "datafile/ClockTime.h"
#include "datafile/DataFile.h"
#include "display/Summary.h"
#include "energy/Energy.h"
#include "platform/Text.h"

namespace tessaran::report {

namespace {

using display::DayFigures;
using display::Reading;
using display::RunFigures;

std::string text(const QString& s) {
    return toCp1252(s);
}

// Inside the hour that repeats when the clocks go back, the zone tells the two apart.
std::string clockText(const QDateTime& time, const char* format) {
    return text(time.toString(QString::fromLatin1(format))) + datafile::zoneMark(time);
}

// Where a reading has no clock time it is placed by the hours and minutes since the first
// record, as the main window's cursor timings are.
std::string whenText(const Reading& reading, bool withDate) {
    if (reading.time) {
        return clockText(*reading.time, withDate ? "yyyy-MM-dd HH:mm" : "HH:mm");
    }
    // The record's index is passed as a number of minutes, which holds because one record stands
    // for one minute: index 125 is 2 hours 5 minutes after the first record.
    return energy::TimeText(static_cast<long long>(reading.record));
}

std::string moneyText(long long cost, const std::string& symbol) {
    return symbol + energy::MoneyText(cost);
}

std::string chartLabel(const DayFigures& day) {
    return day.date ? text(day.date->toString(QStringLiteral("dd MMM"))) : display::dayName(day);
}

// Makes the cells after the first one of a row, in the order of kColumns. With two channels that
// is 1 for the hours, 4 for each channel and 4 for the voltages, 13 in all, and the caller's label
// makes 14. A cell added or moved here needs the same change in kColumns, and in kCostColumns if a
// cost shifts.
std::vector<std::string> figureCells(const RunFigures& run, const std::string& symbol,
                                     bool withDate) {
    std::vector<std::string> cells{energy::TimeText(static_cast<long long>(run.count))};
    for (const display::ChannelFigures& channel : run.channels) {
        cells.push_back(energy::EnergyColumnText(channel.wattHours));
        cells.push_back(moneyText(channel.cost, symbol));
        cells.push_back(datafile::amperesText(channel.peakAmps.value));
        cells.push_back(whenText(channel.peakAmps, withDate));
    }
    cells.push_back(numberText(run.lowVolts.value));
    cells.push_back(whenText(run.lowVolts, withDate));
    cells.push_back(numberText(run.highVolts.value));
    cells.push_back(whenText(run.highVolts, withDate));
    return cells;
}

// The costs are kept as whole numbers beside the formatted cells, so that tabSeparated can write
// them as plain decimals without parsing text that holds a currency symbol.
std::array<long long, 2> costsOf(const RunFigures& run) {
    return {run.channels[0].cost, run.channels[1].cost};
}

// The first cell already names the day, so the peaks and voltages carry only a time.
std::vector<std::string> dayRow(const DayFigures& day, const std::string& symbol) {
    std::vector<std::string> row{display::dayName(day) + (day.partial ? kPartialMark : "")};
    // The returned vector lives until the loop ends, so its cells can be moved out instead of
    // copied.
    for (std::string& cell : figureCells(day, symbol, false)) {
        row.push_back(std::move(cell));
    }
    return row;
}

// A peak of the whole record can fall on any of its days, so here the times are written with their
// dates.
std::vector<std::string> totalRow(const RunFigures& whole, const std::string& symbol) {
    std::vector<std::string> row{kTotalLabel};
    for (std::string& cell : figureCells(whole, symbol, true)) {
        row.push_back(std::move(cell));
    }
    return row;
}

// Keeps the energy twice: whole watt-hours, which barsOf can add without rounding error for the
// tooltips, and kWh as a double for the height of the bar. 1234 Wh gives a bar of 1.234.
ChartDay chartDay(const DayFigures& day, const std::string& symbol) {
    ChartDay bar;
    bar.label = chartLabel(day);
    bar.partial = day.partial;
    std::string tip = day.date ? text(day.date->toString(QStringLiteral("ddd dd MMM yyyy")))
                               : display::dayName(day);
    if (day.partial) {
        tip += "\npartial: " + energy::TimeText(static_cast<long long>(day.count)) + " of records";
    }
    bar.date = day.date;
    for (std::size_t c = 0; c < 2; ++c) {
        const display::ChannelFigures& channel = day.channels[c];
        bar.wattHours[c] = channel.wattHours;
        bar.cost[c] = channel.cost;
        bar.kWh[c] = static_cast<double>(channel.wattHours) / 1000.0;
        tip += "\nChannel " + std::to_string(c + 1) + ": " + energy::EnergyText(channel.wattHours) +
               " kWh, " + moneyText(channel.cost, symbol);
    }
    bar.toolTip = tip;
    return bar;
}

// The header names the start of the first sessions only: a file of thousands (a logger
// restarted every hour for a year) would make the header thousands of lines tall.
constexpr std::size_t kListedSessions = 10;

// Gives the count first, then the starts of the listed sessions. With 12 sessions the text begins
// with 12, names ten starts and ends in "and 2 more"; with none it is just "0".
std::string sessionsText(const display::Summary& summary) {
    std::string value = std::to_string(summary.sessions.size());
    const std::size_t listed = std::min(summary.sessions.size(), kListedSessions);
    for (std::size_t s = 0; s < listed; ++s) {
        const display::SessionFigures& session = summary.sessions[s];
        value += s == 0 ? ", starting " : ", ";
        const std::optional<QDateTime> start = summary.startOf(session);
        // A session whose start has no clock time is placed by its first record, counted in
        // minutes from the start of the file.
        value += start ? clockText(*start, "yyyy-MM-dd HH:mm")
                       : energy::TimeText(static_cast<long long>(session.first));
    }
    if (listed < summary.sessions.size()) {
        value += " and " + std::to_string(summary.sessions.size() - listed) + " more";
    }
    return value;
}

// The order of the tests matters. A stretch of the archive joins several downloads, so it is
// answered before any single download moment is looked at; only when there is no moment either
// does the text say why it is missing.
std::string downloadedText(const ReportInput& input, const display::Summary& summary) {
    if (input.clock && input.clock->origin() == datafile::ClockTime::Origin::Stretch) {
        return kFromTheArchive;
    }
    if (summary.downloadMoment) {
        return clockText(*summary.downloadMoment, "yyyy-MM-dd HH:mm:ss");
    }
    return summary.downloadTimeSkipped ? datafile::kSkippedTimeText : kNotADownloadName;
}

std::vector<HeaderLine> headerOf(const ReportInput& input, const display::Summary& summary,
                                 const std::string& priceText) {
    const auto minutes = static_cast<long long>(summary.records);
    std::vector<HeaderLine> header{
        {"File", input.name},
        {"Downloaded", downloadedText(input, summary)},
        {"Duration", energy::DurationText(minutes)},
        {"Sessions", sessionsText(summary)},
        {"Price", priceText},
    };
    // One day without a date is enough to need the explaining line, since its row then shows
    // elapsed hours and minutes where the other rows show clock times.
    bool undated = false;
    for (const DayFigures& day : summary.days) {
        undated = undated || !day.date;
    }
    if (undated) {
        header.push_back({"Times",
                          "where no clock time is known, hours and minutes from the "
                          "first record"});
    }
    return header;
}

// These titles stand over the cells of dayRow and totalRow by position alone. kCostColumns counts
// in this list too: index 3 is "Ch 1 cost" and index 7 is "Ch 2 cost".
const std::vector<std::string> kColumns{
    "Day",          "Hours",     "Ch 1 kWh",  "Ch 1 cost",   "Ch 1 peak A",
    "Ch 1 peak at", "Ch 2 kWh",  "Ch 2 cost", "Ch 2 peak A", "Ch 2 peak at",
    "Lowest V",     "Lowest at", "Highest V", "Highest at",
};

}  // namespace

energy::PriceRuns ReportInput::recordPrices() const {
    return prices != nullptr && !prices->empty() ? *prices : energy::OnePrice(price);
}

// Both the report and its tariffs take their figures from here, so their days come out alike and
// in the same order. The records are dereferenced without a check and must be set.
display::Summary summaryOf(const ReportInput& input) {
    const datafile::Records& records = *input.records;
    display::Summary summary = display::summarize(
        records, input.price,
        input.clock ? *input.clock : datafile::ClockTime::of(input.path, records));
    const energy::PriceRuns prices = input.recordPrices();
    // The summary is first costed at the single input price. Only when the runs hold several
    // prices are its costs worked out again, each record at its own.
    if (energy::SeveralPrices(prices)) {
        display::costAtOwnPrices(summary, records, prices);
    }
    return summary;
}

DayReport buildReport(const ReportInput& input) {
    const display::Summary summary = summaryOf(input);

    DayReport report;
    // The price text has to exist before the header is built, because the header repeats it.
    report.priceText = display::pricePerKwhText(summary.priceRange, input.symbol);
    report.header = headerOf(input, summary, report.priceText);
    report.columns = kColumns;
    report.symbol = input.symbol;
    // A record of no days must not count as dated. Starting from true would leave it so, as the
    // loop below would never run.
    report.allDated = !summary.days.empty();
    for (const DayFigures& day : summary.days) {
        report.allDated = report.allDated && day.date.has_value();
        report.chart.push_back(chartDay(day, input.symbol));
        report.rows.push_back(dayRow(day, input.symbol));
        report.costs.push_back(costsOf(day));
        report.partialRows.push_back(day.partial);
    }
    // The total goes in after the last day, in all three lists: DayReport::totalRow takes the last
    // row to be the total.
    report.rows.push_back(totalRow(summary.whole, input.symbol));
    report.costs.push_back(costsOf(summary.whole));
    report.partialRows.push_back(false);
    return report;
}

namespace {

// Days without clock time that one bar holds in each span.
std::size_t undatedPerBar(display::BarSpan span) {
    switch (span) {
        case display::BarSpan::Day:
            return 1;
        case display::BarSpan::Week:
            return 7;
        case display::BarSpan::Month:
            // Days without a date belong to no calendar month, so a fixed 30 stands in for its
            // length.
            return 30;
    }
    return 1;
}

// The days a full bar of this span holds, starting at `start`.
qint64 fullDays(display::BarSpan span, const QDate& start) {
    switch (span) {
        case display::BarSpan::Day:
            return 1;
        case display::BarSpan::Week:
            return 7;
        case display::BarSpan::Month:
            return start.daysInMonth();
    }
    return 1;
}

struct Group {
    ChartDay bar;
    std::vector<QDate> dates;  // the distinct days it holds
    std::size_t undated = 0;   // blocks of records without clock time it holds
    std::size_t firstUndated = 0;
};

std::string groupTitle(const Group& group, display::BarSpan span) {
    if (!group.bar.date) {
        // The count starts at zero but the title at one: a group with 7 undated blocks before it
        // and 7 of its own reads "Days 8 to 14".
        return "Days " + std::to_string(group.firstUndated + 1) + " to " +
               std::to_string(group.firstUndated + group.undated);
    }
    if (span == display::BarSpan::Week) {
        // Qt reads bare letters in a format as date fields, so the literal words stand in single
        // quotes.
        return text(group.bar.date->toString(QStringLiteral("'Week of' ddd dd MMM yyyy")));
    }
    return text(group.bar.date->toString(QStringLiteral("MMMM yyyy")));
}

// Writes the tooltip and settles the pale mark, so it has to run after the last day has been
// added. It replaces the tooltips of the single days, which are not carried over.
void finishGroup(Group& group, display::BarSpan span, const DayReport& report) {
    ChartDay& bar = group.bar;
    const qint64 full =
        bar.date ? fullDays(span, *bar.date) : static_cast<qint64>(undatedPerBar(span));
    const auto held = static_cast<qint64>(bar.date ? group.dates.size() : group.undated);
    // A bar is partial when one of its days is, or when days are missing. A June bar with 12
    // recorded dates is partial because 12 is less than 30, even if each of the 12 is complete.
    bar.partial = bar.partial || held < full;
    // Appended piece by piece: "literal" + a temporary makes GCC 12 at -O3 warn falsely.
    std::string tip = groupTitle(group, span);
    tip += '\n';
    tip += std::to_string(held);
    tip += held == 1 ? " day of records" : " days of records";
    if (bar.partial) {
        tip += ", some only in part";
    }
    for (std::size_t c = 0; c < 2; ++c) {
        tip += "\nChannel " + std::to_string(c + 1) + ": " + energy::EnergyText(bar.wattHours[c]) +
               " kWh, " + moneyText(bar.cost[c], report.symbol);
    }
    if (report.tariff) {
        const std::vector<PricedTariff>& tariffs = report.tariff->tariffs;
        for (std::size_t t = 0; t < tariffs.size() && t < bar.tariffKWh.size(); ++t) {
            if (tariffs.size() > 1) {
                tip += "\n" + tariffs[t].name + ":";
            }
            for (std::size_t b = 0; b < tariffs[t].bands.size() && b < bar.tariffKWh[t].size();
                 ++b) {
                // The kWh are sums of doubles and may fall just short of a whole watt-hour. Adding
                // a half before the cut rounds to the nearest: 1233.9999 gives 1234, not 1233.
                const auto wattHours = static_cast<long long>(bar.tariffKWh[t][b] * 1000.0 + 0.5);
                tip += std::string(tariffs.size() > 1 ? "\n  " : "\n") + tariffs[t].bands[b] +
                       ": " + energy::EnergyText(wattHours) + " kWh";
            }
        }
    }
    bar.toolTip = tip;
}

// Walks the days once, in order, and adds each to the last group or opens a new one. Since only
// the last group is looked at, the bars stay in record order, and a week interrupted by undated
// records gets two bars.
std::vector<ChartDay> barsOf(const DayReport& report, display::BarSpan span) {
    std::vector<Group> groups;
    std::size_t undatedSeen = 0;
    for (const ChartDay& day : report.chart) {
        const std::optional<QDate> start =
            day.date ? std::optional(display::barStart(*day.date, span)) : std::nullopt;
        // A dated day joins when it falls in the same span as the last group; an undated one joins
        // while that group is undated and has room. By weeks, 15 undated days in a row make bars
        // of 7, 7 and 1.
        const bool joins =
            !groups.empty() &&
            (start ? groups.back().bar.date == start
                   : !groups.back().bar.date && groups.back().undated < undatedPerBar(span));
        if (!joins) {
            Group group;
            group.bar.date = start;
            group.bar.label = start ? display::barLabel(*start, span) : std::string();
            group.firstUndated = undatedSeen;
            groups.push_back(std::move(group));
        }
        Group& group = groups.back();
        ChartDay& bar = group.bar;
        for (std::size_t c = 0; c < 2; ++c) {
            bar.kWh[c] += day.kWh[c];
            bar.wattHours[c] += day.wattHours[c];
            bar.cost[c] += day.cost[c];
        }
        // The lists grow to the longer of the two sizes, so a day with fewer tariffs or bands than
        // the bar loses nothing and the sums so far are kept.
        bar.tariffKWh.resize(std::max(bar.tariffKWh.size(), day.tariffKWh.size()));
        for (std::size_t t = 0; t < day.tariffKWh.size(); ++t) {
            std::vector<double>& bands = bar.tariffKWh[t];
            bands.resize(std::max(bands.size(), day.tariffKWh[t].size()), 0.0);
            for (std::size_t b = 0; b < day.tariffKWh[t].size(); ++b) {
                bands[b] += day.tariffKWh[t][b];
            }
        }
        bar.undatedKWh += day.undatedKWh;
        bar.partial = bar.partial || day.partial;
        if (day.date) {
            // One date can come up in more than one block of records. It is counted once, so that
            // a week with a repeated date does not pass for seven full days.
            if (std::find(group.dates.begin(), group.dates.end(), *day.date) == group.dates.end()) {
                group.dates.push_back(*day.date);
            }
        } else {
            ++group.undated;
            ++undatedSeen;
        }
    }
    std::vector<ChartDay> bars;
    for (Group& group : groups) {
        // The label of an undated bar gives its last day, which is known only now that all days
        // are placed.
        if (!group.bar.date && group.undated > 0) {
            group.bar.label = "Days " + std::to_string(group.firstUndated + 1) + "-" +
                              std::to_string(group.firstUndated + group.undated);
        }
        finishGroup(group, span, report);
        bars.push_back(std::move(group.bar));
    }
    return bars;
}

}  // namespace

// Expects bars of single days, since barsOf counts each bar it reads as one day. Weeks are tried
// first; months are taken however many they are, as there is no wider span to fall back on.
void fitChart(DayReport& report) {
    if (report.chart.size() <= display::kMostBars) {
        return;
    }
    for (const display::BarSpan span : {display::BarSpan::Week, display::BarSpan::Month}) {
        std::vector<ChartDay> bars = barsOf(report, span);
        if (bars.size() <= display::kMostBars || span == display::BarSpan::Month) {
            report.chart = std::move(bars);
            report.chartSpan = span;
            return;
        }
    }
}

QString pdfPathBeside(const QString& dataFile) {
    const QFileInfo file(dataFile);
    const QString name = file.fileName();
    // Only the last extension goes: "log.2.dat" becomes "log.2.pdf". A dot in first place is part
    // of the name, so ".dat" becomes ".dat.pdf".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    // The folder is cut from the path as given, so its separators and a relative start stay as
    // they were: "C:/logs/a.dat" less its 5 last characters leaves "C:/logs/".
    const QString folder = dataFile.left(dataFile.size() - name.size());
    return folder + base + QStringLiteral(".pdf");
}

std::string tabSeparated(const DayReport& report) {
    std::string out;
    auto addLine = [&out](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            out += c == 0 ? "" : "\t";
            for (const char ch : cells[c]) {
                // A tab or line break inside a cell would split it or its row when pasted, so it
                // becomes a space.
                out += ch == '\t' || ch == '\n' || ch == '\r' ? ' ' : ch;
            }
        }
        out += '\n';
    };
    // A spreadsheet sums plain numbers: each cost in the major unit, its currency in the title.
    std::vector<std::string> columns = report.columns;
    for (const std::size_t c : kCostColumns) {
        if (c < columns.size() && !report.symbol.empty()) {
            columns[c] += " (" + report.symbol + ")";
        }
    }
    addLine(columns);
    for (std::size_t r = 0; r < report.rows.size(); ++r) {
        std::vector<std::string> cells = report.rows[r];
        for (std::size_t channel = 0; channel < kCostColumns.size(); ++channel) {
            const std::size_t c = kCostColumns[channel];
            // A table without costs, such as tariffTable makes, passes with its cells unchanged;
            // it has no symbol either, so its titles stay too.
            if (c < cells.size() && r < report.costs.size()) {
                cells[c] = energy::DecimalMoneyText(report.costs[r][channel]);
            }
        }
        addLine(cells);
    }
    return out;
}

}  // namespace tessaran::report

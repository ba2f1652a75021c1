/*
 * Turns a finished VoltageReport into display strings and string tables, keeping no state and
 * leaving the report unchanged. The small formatters (placeText, countText, extremeText,
 * verdictText) feed headerLines and the table builders, and tabSeparated flattens whichever Table
 * it is given. VoltageWindow relies on the shape of these results as well as their wording: the
 * order of the header lines, the columns of the weeks table and the five cells of an event.
 */
#include "voltage/VoltageTexts.h"

#include <QDateTime>

#include "datafile/ClockTime.h"

namespace tessaran::voltage {

namespace {

// The share is taken of report.withSupply(), not of report.readings, so the percentage need not
// match the count on the "Readings" line.
std::string countText(std::size_t count, const VoltageReport& report) {
    return std::to_string(count) + " (" + percentText(count, report.withSupply()) + " %)";
}

std::string extremeText(const std::optional<Extreme>& extreme) {
    if (!extreme) {
        return "-";
    }
    return readingText(extreme->volts) + " V at " + placeText(extreme->at);
}

}  // namespace

std::string placeText(const Place& place) {
    if (!place.time) {
        return "minute " + std::to_string(place.record);
    }
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(place.time->utcMSecs, Qt::LocalTime);
    // From the moment and offset the report holds, so the text never asks the zone again.
    const std::string iso = datafile::isoLocalText(*place.time);  // 2026-11-18T07:12:00+00:00
    // Cuts by fixed position: characters 0-9 are the date and 11-15 the hour and minute, so the
    // sample above gives "2026-11-18 07:12". A text shorter than 11 characters would make substr
    // throw.
    return iso.substr(0, 10) + " " + iso.substr(11, 5) + datafile::zoneMark(time);
}

std::string periodText(const VoltageReport& report) {
    std::string text;
    std::size_t undated = 0;
    const Day* first = nullptr;
    const Day* last = nullptr;
    // Takes the first and last dated days in the order of report.days, without comparing dates, so
    // that order must be chronological. Undated days add only to the minute count: one with 30
    // readings and 2 minutes of no supply adds 32.
    for (const Day& day : report.days) {
        if (day.date) {
            first = first != nullptr ? first : &day;
            last = &day;
        } else {
            undated += day.readings + day.noSupply;
        }
    }
    if (first != nullptr) {
        // With a single dated day both pointers are equal, and its label stands alone.
        text = first->label + (last != first ? " to " + last->label : std::string());
    }
    if (undated > 0) {
        text +=
            (text.empty() ? "" : "; ") + std::to_string(undated) + " minutes without clock time";
    }
    return text.empty() ? "no readings" : text;
}

std::vector<HeaderLine> headerLines(const VoltageReport& report, const std::string& sourceLabel,
                                    const std::string& source) {
    // showHeader() lays these lines out by position: the first three alone, the counts from
    // "Readings" on together, and the last two as the extremes. Adding or moving a line means
    // changing its constants too.
    return {
        {sourceLabel, source},
        {"Period", periodText(report)},
        {"Limits", limitsDescription(report.limits)},
        {"Readings", std::to_string(report.readings) + ", one a minute"},
        {"Within " + rangeText(report.limits), countText(report.within(), report)},
        {"Below", countText(report.below, report)},
        {"Above", countText(report.above, report)},
        {"No supply",
         std::to_string(report.noSupply) + (report.noSupply == 1 ? " minute" : " minutes")},
        {"Lowest", extremeText(report.lowest)},
        {"Highest", extremeText(report.highest)},
    };
}

std::string verdictText(const Week& week) {
    // meets has three states; empty must be tested first, because the dereference below needs a
    // value.
    if (!week.meets) {
        return "no verdict (no complete 10-minute mean)";
    }
    return *week.meets ? "meets the limits" : "does not meet them";
}

Table weeksTable(const VoltageReport& report) {
    Table table;
    table.columns = {"Week", "From", "10-minute means", "Within the limits"};
    // The optional column is added here and again in each row under the same condition, which
    // keeps titles and cells in step. showTables() picks its alignments by this flag as well.
    if (report.limits.everyMeanInWideRange) {
        table.columns.push_back("Within 195.5-253.0 V");
    }
    table.columns.push_back("Verdict");
    for (const Week& week : report.weeks) {
        std::vector<std::string> row{
            week.label + (week.partial ? " (partial)" : ""),
            week.monday ? week.monday->toString(Qt::ISODate).toStdString() : "-",
            std::to_string(week.means), percentText(week.meansWithin, week.means) + " %"};
        if (report.limits.everyMeanInWideRange) {
            row.push_back(percentText(week.meansInWideRange, week.means) + " %");
        }
        row.push_back(verdictText(week));
        table.rows.push_back(std::move(row));
    }
    return table;
}

std::vector<std::string> eventCells(const Event& event) {
    // One cell for each of kEventColumns, in that order; EventRows::data() indexes the result by
    // column.
    return {kindName(event.kind), placeText(event.from), placeText(event.to),
            std::to_string(event.minutes),
            event.kind == Kind::NoSupply ? "-" : readingText(event.extreme) + " V"};
}

Table eventsTable(const VoltageReport& report, std::size_t most) {
    Table table;
    table.columns.assign(kEventColumns.begin(), kEventColumns.end());
    // The default for most is the largest size_t, so then only the number of events ends the loop.
    for (std::size_t e = 0; e < report.events.size() && e < most; ++e) {
        table.rows.push_back(eventCells(report.events[e]));
    }
    return table;
}

Table histogramTable(const VoltageReport& report) {
    Table table;
    table.columns = {"Volts", "Readings"};
    for (const HistogramBar& bar : report.histogram) {
        table.rows.push_back({std::to_string(bar.volts), std::to_string(bar.readings)});
    }
    return table;
}

std::string tabSeparated(const Table& table) {
    std::string text;
    const auto line = [&text](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // Cells are joined unescaped, so a tab or line break inside one would shift the
            // columns. {"Volts", "Readings"} becomes "Volts", a tab, "Readings" and a newline.
            text += (c == 0 ? "" : "\t") + cells[c];
        }
        text += '\n';
    };
    line(table.columns);
    for (const auto& row : table.rows) {
        line(row);
    }
    return text;
}

}  // namespace tessaran::voltage

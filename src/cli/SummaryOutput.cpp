/*
 * Turns a finished summary into aligned text or one JSON object; the figures arrive computed and
 * are just formatted here. The functions that return a string run the stream writers over a string
 * stream, so both ways give the same bytes. Every text table ends up in writeAlignedTable, which
 * measures all rows before it writes the first. Sessions go to the stream row by row in both
 * forms, while the shorter parts are built in memory first. The text shows amounts with units and
 * currency, the JSON plain integers for energy and cost.
 */
#include "cli/SummaryOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "datafile/ClockTime.h"
#include "datafile/DataFile.h"
#include "energy/Energy.h"
#include "platform/Text.h"

namespace tessaran::cli {

namespace {

// Stands in a table cell for a missing time; the JSON writes null there instead.
constexpr const char* kUnknownTime = "-";

// Counts the bytes that start a UTF-8 character by skipping continuation bytes, whose top two bits
// are 10. The euro sign, bytes E2 82 AC, counts as 1, so a currency symbol does not push its
// column out of line.
std::size_t characters(std::string_view utf8Text) {
    return static_cast<std::size_t>(std::count_if(utf8Text.begin(), utf8Text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string timeText(const std::optional<QDateTime>& time) {
    return time ? datafile::isoLocalText(*time) : kUnknownTime;
}

// The quotes come from jsonString, so a missing time is a bare null and not the string "null".
std::string jsonTime(const std::optional<QDateTime>& time) {
    return time ? jsonString(datafile::isoLocalText(*time)) : "null";
}

std::string money(long long cost, const SummaryLabels& labels) {
    return labels.currency + energy::MoneyText(cost);
}

std::string energy(long long wattHours) {
    return energy::EnergyColumnText(wattHours) + " kWh";
}

std::string volts(double value) {
    return numberText(value) + " V";
}

}  // namespace

// Calls rowAt twice for each row, first for the widths and then for the text. Both calls must give
// the same cells: a cell that grew in between would make the unsigned padding length wrap round to
// a huge number.
void writeAlignedTable(std::ostream& out, std::size_t count, const RowAt& rowAt,
                       const std::vector<bool>& right) {
    std::vector<std::size_t> widths;
    for (std::size_t r = 0; r < count; ++r) {
        const std::vector<std::string> row = rowAt(r);
        // The widths grow with the longest row so far, so rows may differ in length; a short row
        // simply ends early.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], characters(row[c]));
        }
    }
    for (std::size_t r = 0; r < count; ++r) {
        const std::vector<std::string> row = rowAt(r);
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // With "Downloaded" as the widest cell of a column, the width is 10 and "File" gets 6
            // blanks.
            const std::string padding(widths[c] - characters(row[c]), ' ');
            if (c > 0) {
                line += "  ";
            }
            // `right` may be shorter than the row, or empty: the columns it does not reach are
            // aligned to the left.
            const bool alignRight = c < right.size() && right[c];
            line += alignRight ? padding + row[c] : row[c] + padding;
        }
        // Blanks are left at the end by a padded last column or by empty cells.
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        out << line << '\n';
    }
}

std::string alignedTable(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<bool>& right) {
    std::ostringstream text;
    // The rows are already in memory here, so making one is a copy out of the caller's table.
    writeAlignedTable(
        text, rows.size(), [&rows](std::size_t r) { return rows[r]; }, right);
    return text.str();
}

std::string jsonString(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            default:
                // Without the cast, a platform with signed char would see the bytes from 0x80 up
                // as negative and escape them as control characters.
                if (static_cast<unsigned char>(c) < 0x20) {
                    // Holds the six characters of the escape and the closing null.
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    quoted += escape;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

std::string summaryText(const display::Summary& summary, const SummaryLabels& labels) {
    std::ostringstream text;
    writeSummaryText(text, summary, labels);
    return text.str();
}

void writeSummaryText(std::ostream& out, const display::Summary& summary,
                      const SummaryLabels& labels) {
    const display::RunFigures& whole = summary.whole;
    // One record is one minute, so the number of records is the duration.
    const auto minutes = static_cast<long long>(summary.records);
    // The skipped flag is tested before the moment, so a skipped download time shows its own
    // wording and not the dash of an unknown one. The empty list of right-aligned columns leaves
    // both columns on the left.
    out << alignedTable(
        {
            {"File", labels.file},
            {"Duration", energy::DurationText(minutes)},
            {"Downloaded", summary.downloadTimeSkipped ? datafile::kSkippedTimeText
                                                       : timeText(summary.downloadMoment)},
            // Both ends where a stretch of the archive holds several prices; the JSON's
            // "price" stays the one a data file of these records would carry.
            {"Price", display::pricePerKwhText(summary.priceRange, labels.currency)},
        },
        {});

    // A session a minute makes millions of rows: each is made when it is written.
    out << '\n';
    // Row 0 is the heading, hence the count of one more than the sessions: row r shows sessions[r
    // - 1] and carries the number r, the same number the JSON gives that session. Without sessions
    // the heading stands alone.
    writeAlignedTable(out, summary.sessions.size() + 1,
                      [&summary](std::size_t r) -> std::vector<std::string> {
                          if (r == 0) {
                              return {"Session", "First minute", "Start", "Length"};
                          }
                          const display::SessionFigures& session = summary.sessions[r - 1];
                          return {std::to_string(r), std::to_string(session.first),
                                  timeText(summary.startOf(session)),
                                  energy::TimeText(static_cast<long long>(session.count))};
                      },
                      {true, true, false, true});

    std::vector<std::vector<std::string>> channels{
        {"Channel", "Energy", "Cost", "Highest current", "At minute", "At"}};
    for (std::size_t c = 0; c < 2; ++c) {
        const display::ChannelFigures& channel = whole.channels[c];
        channels.push_back(
            {std::to_string(c + 1), energy(channel.wattHours), money(channel.cost, labels),
             datafile::amperesText(channel.peakAmps.value) + " A",
             std::to_string(channel.peakAmps.record), timeText(channel.peakAmps.time)});
    }
    out << '\n' << alignedTable(channels, {true, true, true, true, true, false});

    // The second heading is empty because "Volts" already names the figures; the column takes its
    // width from the values.
    out << '\n'
        << alignedTable({{"Volts", "", "At minute", "At"},
                         {"Lowest", volts(whole.lowVolts.value),
                          std::to_string(whole.lowVolts.record), timeText(whole.lowVolts.time)},
                         {"Highest", volts(whole.highVolts.value),
                          std::to_string(whole.highVolts.record), timeText(whole.highVolts.time)}},
                        {false, true, true, false});

    std::vector<std::vector<std::string>> days{
        {"Day", "First minute", "Minutes", "C1 energy", "C1 cost", "C2 energy", "C2 cost"}};
    for (const display::DayFigures& day : summary.days) {
        // The mark is part of the cell, so it counts towards the width of the day column.
        days.push_back({display::dayName(day) + (day.partial ? " (part)" : ""),
                        std::to_string(day.first), std::to_string(day.count),
                        energy(day.channels[0].wattHours), money(day.channels[0].cost, labels),
                        energy(day.channels[1].wattHours), money(day.channels[1].cost, labels)});
    }
    out << '\n' << alignedTable(days, {false, true, true, true, true, true, true});
}

std::string summaryJson(const display::Summary& summary, const SummaryLabels& labels,
                        const std::vector<tariff::TariffCost>& tariffs) {
    std::ostringstream json;
    writeSummaryJson(json, summary, labels, tariffs);
    return json.str();
}

// Writes the object in three steps: the members before the sessions, the sessions straight to the
// stream, then the rest from one string. The order matters, since `out` gets the pieces as they
// come.
void writeSummaryJson(std::ostream& out, const display::Summary& summary,
                      const SummaryLabels& labels, const std::vector<tariff::TariffCost>& tariffs) {
    const display::RunFigures& whole = summary.whole;
    // Makes three members from one name: "lowest" gives "lowest", "lowest_minute" and
    // "lowest_time". `value` goes in without quotes, so it has to be the text of a JSON number
    // already.
    auto reading = [](const char* name, const display::Reading& r, const std::string& value) {
        const std::string key(name);
        return "\"" + key + "\": " + value + ", \"" + key +
               "_minute\": " + std::to_string(r.record) + ", \"" + key +
               "_time\": " + jsonTime(r.time);
    };
    std::string json = "{\n";
    json += "  \"file\": " + jsonString(labels.file) + ",\n";
    json += "  \"minutes\": " + std::to_string(summary.records) + ",\n";
    json += "  \"download_time\": " + jsonTime(summary.downloadMoment) + ",\n";
    json += "  \"price\": " + std::to_string(summary.price) + ",\n";
    json += "  \"currency\": " + jsonString(labels.currency) + ",\n";

    json += "  \"sessions\": [";
    out << json;  // the sessions, millions in a file of a session a minute, go out one by one
    for (std::size_t s = 0; s < summary.sessions.size(); ++s) {
        const display::SessionFigures& session = summary.sessions[s];
        // The comma goes before each session but the first, so none is left after the last.
        // Without sessions the brackets close around a line break, still a valid empty array.
        out << (s == 0 ? "\n" : ",\n") << "    {\"number\": " << s + 1
            << ", \"first_minute\": " << session.first
            << ", \"time\": " << jsonTime(summary.startOf(session))
            << ", \"minutes\": " << session.count << "}";
    }
    // Assigned, not appended: the string still holds the head that was written above, which would
    // otherwise go out a second time.
    json = "\n  ],\n";

    json += "  \"channels\": [";
    for (std::size_t c = 0; c < 2; ++c) {
        const display::ChannelFigures& channel = whole.channels[c];
        json +=
            std::string(c == 0 ? "\n" : ",\n") + "    {\"channel\": " + std::to_string(c + 1) +
            ", \"energy_wh\": " + std::to_string(channel.wattHours) +
            ", \"cost\": " + std::to_string(channel.cost) + ", " +
            reading("peak_amps", channel.peakAmps, datafile::amperesText(channel.peakAmps.value)) +
            "}";
    }
    json += "\n  ],\n";

    json += "  \"volts\": {" + reading("lowest", whole.lowVolts, numberText(whole.lowVolts.value)) +
            ", " + reading("highest", whole.highVolts, numberText(whole.highVolts.value)) + "},\n";

    json += "  \"days\": [";
    for (std::size_t d = 0; d < summary.days.size(); ++d) {
        const display::DayFigures& day = summary.days[d];
        // Three forms of the same member: a dated day is a quoted ISO date, an undated day 6 is
        // the bare number 6, and with the label "undated" it is the string "undated 6".
        const std::string name =
            day.date ? jsonString(day.date->toString(Qt::ISODate).toStdString())
            : labels.undatedDay.empty()
                ? std::to_string(day.number)
                : jsonString(labels.undatedDay + ' ' + std::to_string(day.number));
        json += std::string(d == 0 ? "\n" : ",\n") + "    {\"day\": " + name +
                ", \"first_minute\": " + std::to_string(day.first) +
                ", \"minutes\": " + std::to_string(day.count) +
                ", \"partial\": " + (day.partial ? "true" : "false") +
                ", \"energy_wh_c1\": " + std::to_string(day.channels[0].wattHours) +
                ", \"cost_c1\": " + std::to_string(day.channels[0].cost) +
                ", \"energy_wh_c2\": " + std::to_string(day.channels[1].wattHours) +
                ", \"cost_c2\": " + std::to_string(day.channels[1].cost) + "}";
    }
    // The comma after the days is written together with the tariffs: without them "days" is the
    // last member, and JSON allows no comma there.
    json += "\n  ]" + (tariffs.empty() ? std::string() : ",\n" + tariffsJson(tariffs)) + "\n}\n";
    out << json;
}

}  // namespace tessaran::cli

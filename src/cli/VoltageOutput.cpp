/*
 * Turns one finished VoltageReport into output, either text laid out by alignedTable or a JSON
 * object joined together by hand. The table rows and the texts of volts and percentages come from
 * the voltage functions; here they are put in order, quoted and separated. In the JSON, what may
 * be absent (a clock time, a share of nothing, an extreme, a verdict on a week) is written as
 * null, so its member is still there.
 */
#include "cli/VoltageOutput.h"

#include "cli/SummaryOutput.h"
#include "voltage/VoltageTexts.h"

namespace tessaran::cli {

namespace {

using voltage::VoltageReport;

// The column titles go in as the first row, so alignedTable lays them out together with the cells.
// `right` holds one flag per column, in the order of table.columns.
std::string tableText(const voltage::Table& table, const std::vector<bool>& right) {
    std::vector<std::vector<std::string>> rows{table.columns};
    rows.insert(rows.end(), table.rows.begin(), table.rows.end());
    return alignedTable(rows, right);
}

std::string jsonTime(const voltage::Place& place) {
    return place.time ? jsonString(datafile::isoLocalText(*place.time)) : "null";
}

// A share of nothing is null, not 0, which would read as nothing within the limits. The text goes
// into the JSON without quotes, so percentText has to give a bare number.
std::string jsonPercent(std::size_t part, std::size_t whole) {
    return whole == 0 ? "null" : voltage::percentText(part, whole);
}

std::string jsonExtreme(const std::optional<voltage::Extreme>& extreme) {
    if (!extreme) {
        return "null";
    }
    // elapsed_minutes is the record's number, as a data file holds one record a minute: record 90
    // gives 90. It still places the reading when the time is null.
    return "{\"volts\": " + voltage::readingText(extreme->volts) +
           ", \"time\": " + jsonTime(extreme->at) +
           ", \"elapsed_minutes\": " + std::to_string(extreme->at.record) + "}";
}

// Lists every event; the cut at kEventsInText is for the text form only.
std::string jsonEvents(const VoltageReport& report) {
    std::string json = "[";
    for (std::size_t e = 0; e < report.events.size(); ++e) {
        const voltage::Event& event = report.events[e];
        json += (e == 0 ? "\n    " : ",\n    ");
        json += "{\"kind\": " + jsonString(voltage::kindName(event.kind)) +
                ", \"from\": " + jsonTime(event.from) + ", \"to\": " + jsonTime(event.to) +
                ", \"elapsed_minutes\": " + std::to_string(event.from.record) +
                ", \"minutes\": " + std::to_string(event.minutes) +
                ", \"extreme\": " + voltage::readingText(event.extreme) + "}";
    }
    return json + (report.events.empty() ? "]" : "\n  ]");
}

std::string jsonWeeks(const VoltageReport& report) {
    std::string json = "[";
    for (std::size_t w = 0; w < report.weeks.size(); ++w) {
        const voltage::Week& week = report.weeks[w];
        json += (w == 0 ? "\n    " : ",\n    ");
        // week.meets has three states and is dereferenced only once it is known to hold a value; a
        // week without a verdict gives null, not false.
        json += "{\"week\": " + jsonString(week.label) +
                ", \"ten_minute_means\": " + std::to_string(week.means) +
                ", \"within_percent\": " + jsonPercent(week.meansWithin, week.means) +
                ", \"meets\": " + (week.meets ? (*week.meets ? "true" : "false") : "null") + "}";
    }
    return json + (report.weeks.empty() ? "]" : "\n  ]");
}

std::string jsonHistogram(const VoltageReport& report) {
    std::string json = "[";
    for (std::size_t b = 0; b < report.histogram.size(); ++b) {
        json += (b == 0 ? "" : ", ");
        json += "{\"volts\": " + std::to_string(report.histogram[b].volts) +
                ", \"readings\": " + std::to_string(report.histogram[b].readings) + "}";
    }
    return json + "]";
}

}  // namespace

std::string voltageText(const VoltageReport& report, const std::string& sourceLabel,
                        const std::string& source) {
    std::vector<std::vector<std::string>> header;
    for (const voltage::HeaderLine& line : voltage::headerLines(report, sourceLabel, source)) {
        header.push_back({line.label, line.value});
    }
    std::string text = alignedTable(header, {});
    text += "\nWeeks (a week meets the limits when " + std::to_string(voltage::kWeekPercent) +
            " % of its 10-minute means lie within them)\n";
    const voltage::Table weeks = voltage::weeksTable(report);
    text +=
        report.weeks.empty() ? "none\n" : tableText(weeks, {false, false, true, true, true, false});
    text +=
        "\nEvents (runs of readings outside the limits): " + std::to_string(report.events.size()) +
        "\n";
    if (!report.events.empty()) {
        text += tableText(voltage::eventsTable(report, kEventsInText),
                          {false, false, false, true, true});
    }
    // With 23 events the table stops at 20 and this line says "and 3 more"; with exactly 20 there
    // is no such line.
    if (report.events.size() > kEventsInText) {
        text += "and " + std::to_string(report.events.size() - kEventsInText) + " more\n";
    }
    return text;
}

std::string voltageJson(const VoltageReport& report, const std::string& member,
                        const std::string& source) {
    const voltage::Limits& limits = report.limits;
    // `member` is put between the quotes as it stands, so it must need no escaping, while `source`
    // goes through jsonString. within_percent is a share of withSupply(), not of all readings.
    return "{\"" + member + "\": " + jsonString(source) + ",\n" +
           "  \"limits\": {\"name\": " + jsonString(limits.name) +
           ", \"low\": " + voltage::voltsText(limits.low) +
           ", \"high\": " + voltage::voltsText(limits.high) + "},\n" +
           "  \"readings\": " + std::to_string(report.readings) +
           ", \"below\": " + std::to_string(report.below) +
           ", \"above\": " + std::to_string(report.above) +
           ", \"no_supply\": " + std::to_string(report.noSupply) +
           ", \"within_percent\": " + jsonPercent(report.within(), report.withSupply()) + ",\n" +
           "  \"lowest\": " + jsonExtreme(report.lowest) + ",\n" +
           "  \"highest\": " + jsonExtreme(report.highest) + ",\n" +
           "  \"events\": " + jsonEvents(report) + ",\n" + "  \"weeks\": " + jsonWeeks(report) +
           ",\n" + "  \"histogram\": " + jsonHistogram(report) + "}\n";
}

}  // namespace tessaran::cli

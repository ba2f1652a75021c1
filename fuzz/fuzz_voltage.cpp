// The voltage report over any records, undated or dated across a clock change, under any limits
// the command line takes: every reading is counted once, in its events, its week, its day and
// the histogram, and a week's verdict follows from its means.

#include <fuzzer/FuzzedDataProvider.h>

#include <QDateTime>
#include <QTimeZone>
#include <cstdint>
#include <string>

#include "Property.h"
#include "voltage/VoltageReport.h"

using namespace tessaran;
using fuzz::require;
using fuzz::shown;

namespace {

// Each group of parts is summed and held against the report's own totals, so a reading dropped
// from a group, or put in twice, shows as a difference.
void checkCounts(const voltage::VoltageReport& report) {
    require(report.below + report.above + report.noSupply <= report.readings,
            "below, above and no supply are readings");
    std::size_t inEvents = 0;
    for (const voltage::Event& event : report.events) {
        // Both ends belong to the event, hence the + 1: records 5 to 7 make 3 minutes.
        require(event.minutes >= 1 && event.to.record - event.from.record + 1 == event.minutes,
                "an event is a run of its minutes");
        inEvents += event.minutes;
    }
    require(inEvents == report.below + report.above + report.noSupply,
            "every reading outside the limits is in one event");
    std::size_t inHistogram = 0;
    for (const voltage::HistogramBar& bar : report.histogram) {
        inHistogram += bar.readings;
    }
    // Readings without supply have no bar, so the sum is held against withSupply() and not against
    // readings.
    require(inHistogram == report.withSupply(), "every reading with supply is in the histogram");
    std::size_t inWeeks = 0;
    for (const voltage::Week& week : report.weeks) {
        inWeeks += week.readings;
        // Each mean needs ten readings of its own: 25 readings allow 2 means, and 3 would fail as
        // 30 > 25. The two counts are bounded separately because one mean may be in both.
        require(week.means * 10 <= week.readings && week.meansWithin <= week.means &&
                    week.meansInWideRange <= week.means,
                "a week's means are of its own readings");
        require(week.meets.has_value() == (week.means > 0), "a week with means has a verdict");
    }
    require(inWeeks == report.readings, "every reading is in one week");
    std::size_t inDays = 0;
    for (const voltage::Day& day : report.days) {
        // A day's readings leave out those without supply, while a week's include them, so they
        // are added here.
        inDays += day.readings + day.noSupply;
        // A day wholly without supply has no values to put in order.
        require(day.readings == 0 || (day.lowest <= day.mean && day.mean <= day.highest),
                "a day's mean lies between its lowest and highest");
    }
    require(inDays == report.readings, "every reading is in one day");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The string is taken from the front of the input and the two numbers from its end; the
    // records take all that is left, so they must come last.
    const std::string limitsText = input.ConsumeRandomLengthString(24);
    const bool dated = input.ConsumeBool();
    const int startMinute = input.ConsumeIntegralInRange(-3000, 3000);
    const std::string line = input.ConsumeRemainingBytesAsString();

    std::string why;
    const std::optional<voltage::Limits> limits = voltage::parseLimits(limitsText, why);
    if (!limits) {
        require(!why.empty() && why.find_first_of("\r\n") == std::string::npos,
                "a refusal is one line", shown(limitsText));
    }
    const datafile::Records records(line);
    // Around the night the clocks go back in London, where the replay runs.
    const QDateTime first =
        QDateTime(QDate(2026, 10, 25), QTime(1, 0), Qt::LocalTime).addSecs(60LL * startMinute);
    // The moment given is one minute a record after first: 90 records put it 90 minutes later,
    // with 30 as the last argument.
    const datafile::ClockTime clock =
        dated ? datafile::ClockTime(first.addSecs(60LL * static_cast<qint64>(records.size())),
                                    records.size(), records.size() / 3)
              : datafile::ClockTime();
    // Refused limits do not end the run: the records are still analysed, under euLimits().
    checkCounts(voltage::analyse(records, clock, limits.value_or(voltage::euLimits())));
    return 0;
}

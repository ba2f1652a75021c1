#include "display/Summary.h"

#include <algorithm>

#include "energy/Energy.h"

namespace tessaran::display {

namespace {

constexpr std::size_t kBlockRecords = 1440;  // a day of records where there is no clock time
constexpr qint64 kSecondsPerMinute = 60;

Reading readingAt(const datafile::Records& records, const datafile::ClockTime& clock, std::size_t r,
                  datafile::Field field) {
    return {records.value(r, field), r, clock.at(r)};
}

// The highest currents and the lowest and highest volts of the run's records.
void findReadings(const datafile::Records& records, const datafile::ClockTime& clock,
                  RunFigures& run) {
    using datafile::Field;
    std::size_t peak1 = run.first, peak2 = run.first, low = run.first, high = run.first;
    for (const RecordSpan& part : run.parts) {
        for (std::size_t r = part.first; r < part.first + part.count; ++r) {
            if (records.ampsC1(r) > records.ampsC1(peak1)) {
                peak1 = r;
            }
            if (records.ampsC2(r) > records.ampsC2(peak2)) {
                peak2 = r;
            }
            if (records.volts(r) < records.volts(low)) {
                low = r;
            }
            if (records.volts(r) > records.volts(high)) {
                high = r;
            }
        }
    }
    run.channels[0].peakAmps = readingAt(records, clock, peak1, Field::AmpsC1);
    run.channels[1].peakAmps = readingAt(records, clock, peak2, Field::AmpsC2);
    run.lowVolts = readingAt(records, clock, low, Field::Volts);
    run.highVolts = readingAt(records, clock, high, Field::Volts);
}

void setEnergy(RunFigures& run, const energy::ChannelTotals& sums, long long price) {
    const std::array<double, 2> channelSums{sums.S1, sums.S2};
    for (std::size_t c = 0; c < 2; ++c) {
        run.channels[c].wattHours = energy::EnergyFigure(channelSums[c]);
        run.channels[c].cost = energy::ChannelCost(run.channels[c].wattHours, price);
    }
}

// The energy of every part together, cut to whole watt-hours once.
void setEnergyOfParts(const datafile::Records& records, RunFigures& run, long long price) {
    if (run.parts.size() == 1) {
        setEnergy(run, energy::ChannelSums(records, run.first, run.first + run.count - 1), price);
        return;
    }
    energy::ChannelTotals hundredths;
    for (const RecordSpan& part : run.parts) {
        const energy::ChannelTotals sums =
            energy::ChannelHundredths(records, part.first, part.first + part.count - 1);
        hundredths.S1 += sums.S1;
        hundredths.S2 += sums.S2;
    }
    setEnergy(run, {hundredths.S1 / 100.0, hundredths.S2 / 100.0}, price);
}

void figureDay(const datafile::Records& records, const datafile::ClockTime& clock, long long price,
               DayFigures& day) {
    day.first = day.parts.front().first;
    day.count = 0;
    for (const RecordSpan& part : day.parts) {
        day.count += part.count;
    }
    setEnergyOfParts(records, day, price);
    findReadings(records, clock, day);
}

qint64 minutesOfDay(const QDate& date) {
    return date.startOfDay().secsTo(date.addDays(1).startOfDay()) / kSecondsPerMinute;
}

// Records [begin, end) without clock time, in blocks of 1440 from the first of them.
void addBlocks(const datafile::Records& records, const datafile::ClockTime& clock, long long price,
               std::size_t begin, std::size_t end, std::vector<DayFigures>& days) {
    for (std::size_t first = begin; first < end; first += kBlockRecords) {
        const std::size_t count = std::min(kBlockRecords, end - first);
        DayFigures day;
        day.parts = {{first, count}};
        figureDay(records, clock, price, day);
        day.partial = count < kBlockRecords;
        days.push_back(std::move(day));
    }
}

// Records [first, end), one dated run, by local calendar day. Records are one minute apart,
// so a day's records run up to the first one at or after the next local midnight. A run that
// meets a day an earlier run met (a restart that day) adds its records to that day's row:
// right after them as one part, or after undated records as a part of its own. The rows are
// figured once every run is in (figureCalendarDays).
void addCalendarDays(const datafile::ClockTime& clock, std::size_t first, std::size_t end,
                     std::vector<DayFigures>& days) {
    while (first < end) {
        const QDate date = clock.at(first)->date();
        const std::size_t count = datafile::recordsOnItsDay(clock, first, end);
        auto met = std::find_if(days.rbegin(), days.rend(),
                                [&](const DayFigures& d) { return d.date == date; });
        if (met == days.rend()) {
            days.emplace_back();
            days.back().date = date;
            met = days.rbegin();
        }
        DayFigures& day = *met;
        if (!day.parts.empty() && day.parts.back().first + day.parts.back().count == first) {
            day.parts.back().count += count;
        } else {
            day.parts.push_back({first, count});
        }
        first += count;
    }
}

void figureCalendarDays(const datafile::Records& records, const datafile::ClockTime& clock,
                        long long price, std::vector<DayFigures>& days) {
    for (DayFigures& day : days) {
        if (day.date) {
            figureDay(records, clock, price, day);
            day.partial = static_cast<qint64>(day.count) < minutesOfDay(*day.date);
        }
    }
}

}  // namespace

std::string dayName(const DayFigures& day) {
    return day.date ? day.date->toString(Qt::ISODate).toStdString()
                    : "Day " + std::to_string(day.number);
}

Summary summarize(const datafile::Records& records, long long price,
                  const datafile::ClockTime& fileClock) {
    // A clock counted for other records would place these wrongly: then none has clock time.
    const datafile::ClockTime clock =
        fileClock.recordCount() == records.size() ? fileClock : datafile::ClockTime();
    Summary summary;
    summary.records = records.size();
    summary.price = price;
    summary.priceRange = {price, price};
    summary.downloadMoment = fileClock.downloadMoment();
    summary.downloadTimeSkipped = fileClock.namesASkippedTime();
    summary.clock = clock;
    // Straight from the start flags, counted first: a file of a session a minute has as many
    // sessions as records, and a second list of them, or a list grown by doubling, would take
    // twice what they need.
    std::size_t sessionCount = 0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        sessionCount += datafile::startsSession(r, records.startFlag(r)) ? 1 : 0;
    }
    summary.sessions.reserve(sessionCount);
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (datafile::startsSession(r, records.startFlag(r))) {
            summary.sessions.push_back({r, 0});
        }
        ++summary.sessions.back().count;
    }
    setEnergy(summary.whole, energy::WholeRecordSums(records), price);
    if (records.empty()) {
        return summary;
    }
    summary.whole.count = records.size();
    summary.whole.parts = {{0, records.size()}};
    findReadings(records, clock, summary.whole);

    // Undated records keep their place between the dated runs.
    std::size_t undatedFrom = 0;
    for (const datafile::DatedRun& run : clock.datedRuns()) {
        addBlocks(records, clock, price, undatedFrom, run.first, summary.days);
        addCalendarDays(clock, run.first, run.first + run.count, summary.days);
        undatedFrom = run.first + run.count;
    }
    addBlocks(records, clock, price, undatedFrom, records.size(), summary.days);
    figureCalendarDays(records, clock, price, summary.days);
    for (std::size_t d = 0; d < summary.days.size(); ++d) {
        summary.days[d].number = static_cast<int>(d + 1);
    }
    return summary;
}

namespace {

void costAtOwnPrices(RunFigures& run, const datafile::Records& records,
                     const energy::PriceRuns& prices) {
    energy::OwnPriceCost cost(prices);
    for (const RecordSpan& part : run.parts) {
        if (part.count > 0) {
            cost.add(records, part.first, part.first + part.count - 1);
        }
    }
    const std::array<long long, 2> costs = cost.cost();
    run.channels[0].cost = costs[0];
    run.channels[1].cost = costs[1];
}

}  // namespace

void costAtOwnPrices(Summary& summary, const datafile::Records& records,
                     const energy::PriceRuns& prices) {
    summary.priceRange = energy::PriceRange(prices);
    costAtOwnPrices(summary.whole, records, prices);
    for (DayFigures& day : summary.days) {
        costAtOwnPrices(day, records, prices);
    }
}

std::string pricePerKwhText(const std::array<long long, 2>& range, std::string_view symbol) {
    // Piece by piece: GCC 12 at -O3 warns falsely of "literal" + std::string.
    std::string text(symbol);
    text += energy::MoneyText(range[0]);
    if (range[0] != range[1]) {
        text += " to ";
        text += symbol;
        text += energy::MoneyText(range[1]);
        text += " per kWh, each record at the price of its download";
        return text;
    }
    text += " per kWh";
    return text;
}

}  // namespace tessaran::display

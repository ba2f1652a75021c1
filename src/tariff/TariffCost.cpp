#include "tariff/TariffCost.h"

#include <algorithm>

#include "energy/Energy.h"

namespace tessaran::tariff {

namespace {

// Watt-minutes of a band gathered over the runs of records that fall in it, in hundredths of a
// watt-minute: whole numbers for a logger's fields, so the runs add up to exactly what one sum
// over all of them gives.
struct BandSums {
    std::array<double, 2> hundredths{};

    void add(const energy::ChannelTotals& run) {
        hundredths[0] += run.S1;
        hundredths[1] += run.S2;
    }
    long long wattHours(std::size_t c) const { return energy::EnergyFigure(hundredths[c] / 100.0); }
};

// The minute of the local day of each record of a calendar day [first, first + count).
// Records are a minute apart, so where the offset from UTC is the same at both ends of the day
// the clock advances a minute a record; across a clock change each record is read on its own.
std::vector<int> minutesOfDay(const datafile::ClockTime& clock, std::size_t first,
                              std::size_t count) {
    const QDateTime start = *clock.at(first);
    const QDateTime last = *clock.at(first + count - 1);
    std::vector<int> minutes(count);
    if (start.offsetFromUtc() == last.offsetFromUtc()) {
        const int startMinute = start.time().hour() * 60 + start.time().minute();
        for (std::size_t i = 0; i < count; ++i) {
            minutes[i] = std::min(startMinute + static_cast<int>(i), kMinutesPerDay - 1);
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const QTime time = clock.at(first + i)->time();
            minutes[i] = time.hour() * 60 + time.minute();
        }
    }
    return minutes;
}

// The watt-minutes of one calendar day, band by band, as the dated runs bring its records.
struct DaySums {
    QDate date;
    const Period* period = nullptr;
    std::size_t first = 0;
    std::size_t count = 0;
    std::vector<BandSums> bands;
};

void addToDay(DaySums& day, const datafile::Records& records, const datafile::ClockTime& clock,
              std::size_t first, std::size_t count) {
    const int weekday = day.date.dayOfWeek();
    const std::vector<int> minutes = minutesOfDay(clock, first, count);
    // Runs of records in one band, each summed by the one energy rule.
    for (std::size_t i = 0; i < count;) {
        const int band = day.period->bandAt(weekday, minutes[i]);
        std::size_t end = i + 1;
        while (end < count && day.period->bandAt(weekday, minutes[end]) == band) {
            ++end;
        }
        day.bands[static_cast<std::size_t>(band)].add(
            energy::ChannelHundredths(records, first + i, first + end - 1));
        i = end;
    }
    day.count += count;
}

DayCost costOfDay(const DaySums& sums) {
    const Period& period = *sums.period;
    const int weekday = sums.date.dayOfWeek();
    DayCost day;
    day.date = sums.date;
    day.first = sums.first;
    day.count = sums.count;
    std::array<long long, 2> beforeTax{};
    for (std::size_t b = 0; b < period.bands.size(); ++b) {
        const Band& band = period.bands[b];
        const bool applies = std::any_of(
            period.rates.begin(), period.rates.end(),
            [&](const Rate& rate) { return rate.name == band.name && rate.appliesOn(weekday); });
        if (!applies) {
            continue;
        }
        BandCost cost{band.name, {}, {}};
        for (std::size_t c = 0; c < 2; ++c) {
            cost.wattHours[c] = sums.bands[b].wattHours(c);
            const long long priced = energyCost(cost.wattHours[c], band.perKwh);
            beforeTax[c] += priced;
            cost.cost[c] = period.withTax(priced);
        }
        day.bands.push_back(std::move(cost));
    }
    for (std::size_t c = 0; c < 2; ++c) {
        day.cost[c] = period.withTax(beforeTax[c]);
    }
    day.standingCharge = period.withTax(period.standingChargePerDay);
    return day;
}

// Records [first, end), one dated run, by local calendar day: a day's records run up to the
// first one at or after the next local midnight, as the summary's days do. A day that another
// run has already met gathers these records too.
void addRun(const Tariff& tariff, const datafile::Records& records,
            const datafile::ClockTime& clock, std::size_t first, std::size_t end,
            std::vector<DaySums>& days) {
    while (first < end) {
        const QDate date = clock.at(first)->date();
        const std::size_t count = datafile::recordsOnItsDay(clock, first, end);
        auto day = std::find_if(days.rbegin(), days.rend(),
                                [&](const DaySums& d) { return d.date == date; });
        if (day == days.rend()) {
            const Period& period = tariff.periodOn(date);
            days.push_back({date, &period, first, 0, std::vector<BandSums>(period.bands.size())});
            day = days.rbegin();
        }
        addToDay(*day, records, clock, first, count);
        first += count;
    }
}

}  // namespace

TariffCost costUnder(const Tariff& tariff, const datafile::Records& records,
                     const datafile::ClockTime& fileClock, long long loggerPrice) {
    const datafile::ClockTime clock =
        fileClock.recordCount() == records.size() ? fileClock : datafile::ClockTime();
    TariffCost result;
    result.name = tariff.name;

    // Undated records keep their place between the dated runs; they are summed as one.
    BandSums undated;
    std::vector<DaySums> days;
    std::size_t undatedFrom = 0;
    const auto addUndated = [&](std::size_t end) {
        if (end > undatedFrom) {
            undated.add(energy::ChannelHundredths(records, undatedFrom, end - 1));
            result.undatedMinutes += end - undatedFrom;
        }
    };
    for (const datafile::DatedRun& run : clock.datedRuns()) {
        addUndated(run.first);
        addRun(tariff, records, clock, run.first, run.first + run.count, days);
        undatedFrom = run.first + run.count;
    }
    addUndated(records.size());

    for (std::size_t c = 0; c < 2; ++c) {
        result.undatedWattHours[c] = result.undatedMinutes > 0 ? undated.wattHours(c) : 0;
        result.undatedCost[c] = energy::ChannelCost(result.undatedWattHours[c], loggerPrice);
    }
    result.cost = result.undatedCost;
    for (const DaySums& sums : days) {
        DayCost day = costOfDay(sums);
        for (std::size_t c = 0; c < 2; ++c) {
            result.cost[c] += day.cost[c];
        }
        result.standingCharge += day.standingCharge;
        result.days.push_back(std::move(day));
    }
    return result;
}

std::vector<std::string> bandNames(const TariffCost& cost) {
    std::vector<std::string> names;
    for (const DayCost& day : cost.days) {
        for (const BandCost& band : day.bands) {
            if (std::find(names.begin(), names.end(), band.name) == names.end()) {
                names.push_back(band.name);
            }
        }
    }
    return names;
}

Coverage coverageOf(const TariffCost& cost) {
    return {cost.days.size(), cost.undatedMinutes};
}

std::string countText(std::size_t n) {
    // Built forwards: GCC 12 at -O3 warns falsely of inserting into the digits in place.
    const std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

std::string comparisonText(const std::vector<PricedTotal>& totals, std::string_view symbol,
                           const Coverage& coverage) {
    if (totals.size() < 2) {
        return {};
    }
    if (coverage.pricedDays == 0) {
        return kNothingPriced;
    }
    const auto money = [&](long long amount) {
        return std::string(symbol) + energy::MoneyText(amount);
    };
    std::string text = totals[0].name + " would have cost " + money(totals[0].total);
    for (std::size_t i = 1; i < totals.size(); ++i) {
        text += ", " + totals[i].name + " " + money(totals[i].total);
    }
    std::vector<PricedTotal> byTotal = totals;
    std::stable_sort(byTotal.begin(), byTotal.end(),
                     [](const PricedTotal& a, const PricedTotal& b) { return a.total < b.total; });
    const PricedTotal& cheapest = byTotal[0];
    const PricedTotal& next = byTotal[1];
    if (cheapest.total == next.total) {
        text += ": " + cheapest.name + " and " + next.name + " cost the same";
    } else {
        text += ": " + cheapest.name + " is " + money(next.total - cheapest.total) + " cheaper";
        if (totals.size() > 2) {
            text += " than " + next.name;
        }
    }
    const std::size_t days = coverage.pricedDays;
    text += days == 1 ? " over this day" : " over these " + countText(days) + " days";
    if (coverage.undatedMinutes > 0) {
        text += ", and " + countText(coverage.undatedMinutes) +
                (coverage.undatedMinutes == 1 ? " minute" : " minutes") +
                " without clock time, at the logger's price in " +
                (totals.size() == 2 ? "both" : "each");
    }
    return text;
}

}  // namespace tessaran::tariff

#include "tariff/TariffCost.h"

#include <QTimeZone>
#include <algorithm>
#include <map>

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

// The band of each record of a calendar day [first, first + count) under a period of rates: by
// the minute and the kind of day of its clock, the local one or the zone's standard time.
std::vector<int> bandsOfRecords(const Period& period, const QDate& date,
                                const datafile::ClockTime& clock, std::size_t first,
                                std::size_t count) {
    std::vector<int> bands(count);
    if (period.clock == Clock::Standard) {
        // Standard time keeps one offset all year: from the first record on, a minute a record,
        // its own day (and kind of day) from its own midnight.
        const QDateTime start = *clock.at(first);
        const QDateTime standard =
            start.toUTC().addSecs(start.timeZone().standardTimeOffset(start));
        QDate day = standard.date();
        int minute = standard.time().hour() * 60 + standard.time().minute();
        for (std::size_t i = 0; i < count; ++i) {
            bands[i] = period.bandAt(period.dayKind(day), minute);
            if (++minute == kMinutesPerDay) {
                minute = 0;
                day = day.addDays(1);
            }
        }
        return bands;
    }
    const int kind = period.dayKind(date);
    const std::vector<int> minutes = minutesOfDay(clock, first, count);
    for (std::size_t i = 0; i < count; ++i) {
        bands[i] = period.bandAt(kind, minutes[i]);
    }
    return bands;
}

// The slot of each record of a calendar day (-1 for one no slot holds). Records are a minute
// apart: each slot holds a run of them, found from the one before.
std::vector<std::ptrdiff_t> slotsOfRecords(const Period& period, const datafile::ClockTime& clock,
                                           std::size_t first, std::size_t count) {
    std::vector<std::ptrdiff_t> found(count);
    const qint64 start = clock.at(first)->toMSecsSinceEpoch();
    for (std::size_t i = 0; i < count; ++i) {
        const qint64 moment = start + static_cast<qint64>(i) * 60'000;
        const std::ptrdiff_t before = i == 0 ? -1 : found[i - 1];
        const bool same =
            before >= 0 && moment < period.timeSlots[static_cast<std::size_t>(before)].end;
        found[i] = same ? before : period.slotAt(moment);
    }
    return found;
}

// The watt-minutes of one calendar day, band by band (or slot by slot), as the dated runs
// bring its records.
struct DaySums {
    QDate date;
    const Period* period = nullptr;
    std::size_t first = 0;
    std::size_t count = 0;
    std::vector<BandSums> bands;
    std::vector<std::size_t> bandMinutes;         // beside bands
    std::map<std::ptrdiff_t, BandSums> slotSums;  // of a period of slots; -1: not priced
    std::size_t unpricedMinutes = 0;
};

// Runs of records of one key (a band, a slot), each summed by the one energy rule.
template <typename Key, typename Add>
void addRuns(const datafile::Records& records, std::size_t first, const std::vector<Key>& keys,
             const Add& add) {
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t end = i + 1;
        while (end < keys.size() && keys[end] == keys[i]) {
            ++end;
        }
        add(keys[i], energy::ChannelHundredths(records, first + i, first + end - 1), end - i);
        i = end;
    }
}

void addToDay(DaySums& day, const datafile::Records& records, const datafile::ClockTime& clock,
              std::size_t first, std::size_t count) {
    const Period& period = *day.period;
    if (period.bySlots()) {
        addRuns(records, first, slotsOfRecords(period, clock, first, count),
                [&](std::ptrdiff_t slot, const energy::ChannelTotals& sums, std::size_t n) {
                    day.slotSums[slot].add(sums);
                    day.unpricedMinutes += slot < 0 ? n : 0;
                });
    } else {
        addRuns(records, first, bandsOfRecords(period, day.date, clock, first, count),
                [&](int band, const energy::ChannelTotals& sums, std::size_t n) {
                    day.bands[static_cast<std::size_t>(band)].add(sums);
                    day.bandMinutes[static_cast<std::size_t>(band)] += n;
                });
    }
    day.count += count;
}

// A day under slots: each slot's watt-hours at its price, all of them shown as one band; the
// minutes no slot holds shown apart, not priced.
void costBySlots(const DaySums& sums, DayCost& day, std::array<long long, 2>& beforeTax) {
    const Period& period = *sums.period;
    BandCost priced{kSlotsBand, {}, {}};
    BandCost unpriced{kNotPricedBand, {}, {}};
    for (const auto& [slot, slotSums] : sums.slotSums) {
        for (std::size_t c = 0; c < 2; ++c) {
            const long long wattHours = slotSums.wattHours(c);
            if (slot < 0) {
                unpriced.wattHours[c] += wattHours;
                continue;
            }
            const long long cost =
                energyCost(wattHours, period.timeSlots[static_cast<std::size_t>(slot)].perKwh);
            beforeTax[c] += cost;
            priced.wattHours[c] += wattHours;
            priced.cost[c] += period.withTax(cost);
        }
    }
    if (sums.count > sums.unpricedMinutes) {
        day.bands.push_back(std::move(priced));
    }
    if (sums.unpricedMinutes > 0) {
        day.bands.push_back(std::move(unpriced));
    }
    day.unpricedMinutes = sums.unpricedMinutes;
}

DayCost costOfDay(const DaySums& sums) {
    const Period& period = *sums.period;
    const int kind = period.dayKind(sums.date);
    DayCost day;
    day.date = sums.date;
    day.first = sums.first;
    day.count = sums.count;
    std::array<long long, 2> beforeTax{};
    if (period.bySlots()) {
        costBySlots(sums, day, beforeTax);
    }
    for (std::size_t b = 0; b < period.bands.size() && !period.bySlots(); ++b) {
        const Band& band = period.bands[b];
        // The bands of the day's kind, and any other its records met (on a standard clock, a
        // night that began on the day before by that clock).
        const bool applies =
            sums.bandMinutes[b] > 0 ||
            std::any_of(period.rates.begin(), period.rates.end(), [&](const Rate& rate) {
                return rate.name == band.name && rate.appliesOn(kind);
            });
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
            days.push_back({date,
                            &period,
                            first,
                            0,
                            std::vector<BandSums>(period.bands.size()),
                            std::vector<std::size_t>(period.bands.size()),
                            {},
                            0});
            day = days.rbegin();
        }
        addToDay(*day, records, clock, first, count);
        first += count;
    }
}

}  // namespace

TariffCost costUnder(const Tariff& tariff, const datafile::Records& records,
                     const datafile::ClockTime& clock, long long loggerPrice) {
    return costUnder(tariff, records, clock, energy::OnePrice(loggerPrice));
}

TariffCost costUnder(const Tariff& tariff, const datafile::Records& records,
                     const datafile::ClockTime& fileClock, const energy::PriceRuns& loggerPrices) {
    const datafile::ClockTime clock =
        fileClock.recordCount() == records.size() ? fileClock : datafile::ClockTime();
    TariffCost result;
    result.name = tariff.name;

    // Undated records keep their place between the dated runs; their energy is summed as one,
    // their cost at each one's price.
    BandSums undated;
    energy::OwnPriceCost undatedCost(loggerPrices);
    std::vector<DaySums> days;
    std::size_t undatedFrom = 0;
    const auto addUndated = [&](std::size_t end) {
        if (end > undatedFrom) {
            undated.add(energy::ChannelHundredths(records, undatedFrom, end - 1));
            undatedCost.add(records, undatedFrom, end - 1);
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
    }
    result.undatedCost = undatedCost.cost();
    result.cost = result.undatedCost;
    for (const DaySums& sums : days) {
        DayCost day = costOfDay(sums);
        for (std::size_t c = 0; c < 2; ++c) {
            result.cost[c] += day.cost[c];
        }
        result.standingCharge += day.standingCharge;
        result.unpricedMinutes += day.unpricedMinutes;
        if (sums.period == &tariff.periods.back() && !sums.period->bySlots()) {
            result.carriedFrom = sums.period->from;
        }
        result.days.push_back(std::move(day));
    }
    return result;
}

TariffCost withChannel2(TariffCost both, const TariffCost& second) {
    both.name += " + " + second.name + " (C2)";
    both.cost[1] = second.cost[1];
    both.standingCharge += second.standingCharge;
    both.unpricedMinutes = std::max(both.unpricedMinutes, second.unpricedMinutes);
    for (DayCost& day : both.days) {
        for (BandCost& band : day.bands) {
            band.wattHours[1] = 0;
            band.cost[1] = 0;
        }
        const auto other = std::find_if(second.days.begin(), second.days.end(),
                                        [&](const DayCost& d) { return d.date == day.date; });
        if (other == second.days.end()) {
            continue;  // the same records give both the same days
        }
        day.cost[1] = other->cost[1];
        day.standingCharge += other->standingCharge;
        day.unpricedMinutes = std::max(day.unpricedMinutes, other->unpricedMinutes);
        for (const BandCost& band : other->bands) {
            day.bands.push_back({band.name + " (C2)", {0, band.wattHours[1]}, {0, band.cost[1]}});
        }
    }
    return both;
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

std::string carriedText(const TariffCost& cost) {
    return cost.carriedFrom.isValid()
               ? "prices of " + cost.carriedFrom.toString(Qt::ISODate).toStdString() +
                     " used for every later day"
               : std::string();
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
        return std::string(symbol) + energy::AmountText(amount);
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
    for (const PricedTotal& total : totals) {
        if (total.unpricedMinutes > 0) {
            text += "; " + countText(total.unpricedMinutes) + " minutes under " + total.name +
                    " are not priced: no slot holds them";
        }
    }
    return text;
}

}  // namespace tessaran::tariff

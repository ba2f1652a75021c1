// The tariff file's reader: any input is refused with one line, or gives a tariff whose bands
// cover every minute of every kind of day it prices (the days of the week, and the holidays it
// lists) exactly once, by rates of the band's own name; or whose slots rise on whole minutes
// without overlapping. Input up to the first NUL byte is the tariff, the rest the CSV of any
// slot file it names.

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <string>

#include "Property.h"
#include "tariff/Tariff.h"

using namespace tessaran;
using fuzz::require;
using fuzz::shown;

namespace {

void checkRates(const tariff::Period& period) {
    const int kinds = period.holidays.empty() ? 7 : tariff::kDayKinds;
    for (int day = 1; day <= kinds; ++day) {
        for (int minute = 0; minute < tariff::kMinutesPerDay; ++minute) {
            int covering = 0;
            const tariff::Rate* rate = nullptr;
            for (const tariff::Rate& r : period.rates) {
                if (r.appliesOn(day) && r.covers(minute)) {
                    ++covering;
                    rate = &r;
                }
            }
            require(covering == 1, "every minute of every kind of day has exactly one rate",
                    "day " + std::to_string(day) + " minute " + std::to_string(minute) + ": " +
                        std::to_string(covering));
            const int band = period.bandAt(day, minute);
            require(band >= 0 && static_cast<std::size_t>(band) < period.bands.size() &&
                        period.bands[static_cast<std::size_t>(band)].name == rate->name &&
                        period.bands[static_cast<std::size_t>(band)].perKwh == rate->perKwh,
                    "a minute's band is its rate's name and price");
        }
    }
}

void checkSlots(const tariff::Period& period) {
    for (std::size_t s = 0; s < period.timeSlots.size(); ++s) {
        const tariff::Slot& slot = period.timeSlots[s];
        require(slot.start < slot.end && slot.start % 60'000 == 0 && slot.end % 60'000 == 0,
                "a slot runs forward on whole minutes");
        require(s == 0 || period.timeSlots[s - 1].end <= slot.start, "slots do not overlap");
        require(slot.perKwh >= -tariff::kMoneyMax && slot.perKwh <= tariff::kMoneyMax,
                "a slot's price is within bounds");
        require(period.slotAt(slot.start) == static_cast<std::ptrdiff_t>(s) &&
                    period.slotAt(slot.end - 1) == static_cast<std::ptrdiff_t>(s),
                "a slot holds its own minutes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray json = split < 0 ? input : input.left(split);
    const QByteArray csv = split < 0 ? QByteArray() : input.mid(split + 1);
    try {
        const tariff::Tariff tariff =
            tariff::parseTariff(json, [&](const QString&) { return csv; });
        require(!tariff.name.empty() && !tariff.periods.empty(), "a tariff has a name and periods");
        for (std::size_t p = 0; p < tariff.periods.size(); ++p) {
            const tariff::Period& period = tariff.periods[p];
            require(p == 0 || tariff.periods[p - 1].from < period.from,
                    "periods follow in date order");
            require(std::adjacent_find(period.holidays.begin(), period.holidays.end(),
                                       [](const QDate& a, const QDate& b) { return !(a < b); }) ==
                        period.holidays.end(),
                    "holidays rise, each once");
            if (period.bySlots()) {
                checkSlots(period);
            } else {
                checkRates(period);
            }
        }
    } catch (const tariff::Refusal& refusal) {
        const std::string line = refusal.what();
        require(!line.empty() && line.find_first_of("\r\n") == std::string::npos,
                "a refusal is one line", shown(line));
    }
    return 0;
}

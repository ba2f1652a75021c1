// The tariff file's reader: any input is refused with one line, or gives a tariff whose bands
// cover every minute of every day of the week exactly once, by rates of the band's own name.

#include <QByteArray>
#include <cstdint>
#include <string>

#include "Property.h"
#include "tariff/Tariff.h"

using namespace tessaran;
using fuzz::require;
using fuzz::shown;

namespace {

// Works out the covering rate by asking each one about each minute, then holds bandAt to the same
// answer, so the lookup is checked against a plain search.
void checkPeriod(const tariff::Period& period) {
    for (int day = 1; day <= 7; ++day) {
        for (int minute = 0; minute < tariff::kMinutesPerDay; ++minute) {
            int covering = 0;
            const tariff::Rate* rate = nullptr;
            for (const tariff::Rate& r : period.rates) {
                if (r.appliesOn(day) && r.covers(minute)) {
                    ++covering;
                    rate = &r;
                }
            }
            // This check has to come before rate is used: with no covering rate the pointer is
            // still null, and with two it shows only the last.
            require(covering == 1, "every minute of every day has exactly one rate",
                    "day " + std::to_string(day) + " minute " + std::to_string(minute) + ": " +
                        std::to_string(covering));
            const int band = period.bandAt(day, minute);
            // The sign is tested before the cast, as -1 would become a huge index. Name and price
            // are compared rather than positions, since rates and bands are separate lists.
            require(band >= 0 && static_cast<std::size_t>(band) < period.bands.size() &&
                        period.bands[static_cast<std::size_t>(band)].name == rate->name &&
                        period.bands[static_cast<std::size_t>(band)].perKwh == rate->perKwh,
                    "a minute's band is its rate's name and price");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Only a Refusal is an accepted failure; another exception type leaves the function and the
    // fuzzer reports it as a crash.
    try {
        const tariff::Tariff tariff = tariff::parseTariff(json);
        require(!tariff.name.empty() && !tariff.periods.empty(), "a tariff has a name and periods");
        for (std::size_t p = 0; p < tariff.periods.size(); ++p) {
            // The first test keeps p - 1 from wrapping at 0. Two periods starting on the same date
            // fail, because the order is strict.
            require(p == 0 || tariff.periods[p - 1].from < tariff.periods[p].from,
                    "periods follow in date order");
            checkPeriod(tariff.periods[p]);
        }
    } catch (const tariff::Refusal& refusal) {
        const std::string line = refusal.what();
        require(!line.empty() && line.find_first_of("\r\n") == std::string::npos,
                "a refusal is one line", shown(line));
    }
    return 0;
}

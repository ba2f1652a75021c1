#pragma once
// A tariff file: a named list of periods, each from a local date on, with the rates that price
// each minute of the day by its clock time (local, or the zone's standard time all year), a tax
// and a standing charge a day; or with the slots of a CSV file, each a stretch of time at its
// own price, as suppliers of dynamic tariffs publish them. Money is counted in hundredths of the
// minor currency unit, like the logger's price (1350 is 13.50p); a price per kWh may be
// negative (a dynamic tariff pays for use at some times).
//
// A file is read whole and checked before anything is priced: any broken rule refuses the file
// with one line naming the rule, so every tariff of rates that reads has exactly one band for
// every minute of every day (and of every holiday it lists).

#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaran::tariff {

inline constexpr int kMinutesPerDay = 1440;
inline constexpr long long kMoneyMax = 999'999'999;  // as the logger's price
// The kinds of day a rate applies on: the ISO days of the week (Monday 1 ... Sunday 7), then the
// public holidays a period lists ("Hol"), which it prices by their own rates.
inline constexpr int kHoliday = 8;
inline constexpr int kDayKinds = 8;
inline constexpr std::uint8_t kEveryDay = 0xFF;  // every day of the week and every holiday

// A rate: a band of the day by clock time, on some kinds of day.
struct Rate {
    std::string name;
    int from = 0;  // minute of the day it starts
    int to = 0;    // minute it ends, not included; equal to `from`: the whole day
    long long perKwh = 0;
    std::uint8_t days = kEveryDay;  // bit k - 1 for kind of day k

    bool appliesOn(int dayKind) const { return ((days >> (dayKind - 1)) & 1U) != 0; }
    // Whether minute `minute` of a day falls in the band (a band may wrap midnight).
    bool covers(int minute) const {
        if (from == to) {
            return true;
        }
        return from < to ? minute >= from && minute < to : minute >= from || minute < to;
    }
};

// One band of a period: the rates of one name share it and its price.
struct Band {
    std::string name;
    long long perKwh = 0;
};

// The clock a period's rates read: the zone's local time, or its standard time all year (an
// Economy 7 meter that stays on GMT in summer).
enum class Clock { Local, Standard };

// A slot of a CSV: from `start` to `end` (milliseconds since the epoch, whole minutes, `end` not
// included) at its own price per kWh.
struct Slot {
    qint64 start = 0;
    qint64 end = 0;
    long long perKwh = 0;
};

inline constexpr const char* kSlotsBand = "slots";
inline constexpr const char* kNotPricedBand = "not priced";

struct Period {
    QDate from;                    // local date it applies from
    long long taxBasisPoints = 0;  // hundredths of a percent: 500 is 5 %
    long long standingChargePerDay = 0;
    Clock clock = Clock::Local;
    std::vector<QDate> holidays;  // rising, each once
    std::vector<Rate> rates;      // as the file gives them
    // The rates' names, in the order the file first names them; for a period of slots "slots"
    // and "not priced", whose minutes have no price.
    std::vector<Band> bands;
    std::vector<Slot> timeSlots;  // rising, none overlapping; empty: priced by its rates

    bool bySlots() const { return !timeSlots.empty(); }
    // The kind of day of a date: kHoliday for one the period lists, else its day of the week.
    int dayKind(const QDate& date) const;
    // The band (index into bands) of a minute of a kind of day.
    int bandAt(int dayKind, int minute) const {
        return bandOfMinute_[static_cast<std::size_t>(dayKind - 1)]
                            [static_cast<std::size_t>(minute)];
    }
    // The slot (index into slots) that holds a moment (milliseconds since the epoch), or -1.
    std::ptrdiff_t slotAt(qint64 moment) const;
    // An amount with the period's tax, rounded to a whole hundredth (a half up).
    long long withTax(long long amount) const;

    // Fills the band of every minute from the rates; gives the broken rule, or empty.
    std::string assignBands(const std::string& where);

  private:
    std::array<std::array<std::uint16_t, kMinutesPerDay>, kDayKinds> bandOfMinute_{};
};

struct Tariff {
    std::string name;             // UTF-8, as the file holds it
    std::vector<Period> periods;  // at least one, dates rising

    // The period of a local date: the last that starts on or before it; the first period also
    // prices days before its own date.
    const Period& periodOn(const QDate& date) const;
};

// A refused tariff file: the one line the user reads.
class Refusal : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The bytes of the CSV a period's "slots" names (a path relative to the tariff file); throws
// Refusal with the reason where it cannot be read.
using SlotFiles = std::function<QByteArray(const QString& name)>;

// The tariff in `json`, its slot files read through `slotFiles` (none given: a period of slots
// is refused); a broken rule throws Refusal with the rule alone.
Tariff parseTariff(const QByteArray& json, const SlotFiles& slotFiles = {});

// The slots of a CSV: the header "start,end,per_kwh", then a slot a line, times in ISO 8601 with
// their offset from UTC ("2026-10-30T00:00:00Z", "2026-10-30T01:00+01:00"). A broken rule
// throws Refusal with "line N: RULE".
std::vector<Slot> parseSlots(const QByteArray& csv);

// The tariff file at `path`, its slot files beside it; a file that cannot be read or breaks a
// rule throws Refusal with "PATH: RULE".
Tariff readTariffFile(const QString& path);

// Wh at a price per kWh, rounded to a whole hundredth (a half away from zero): 1 Wh at 1350 is
// 1.35, so 1; at -1350, -1.
long long energyCost(long long wattHours, long long perKwh);

}  // namespace tessaran::tariff

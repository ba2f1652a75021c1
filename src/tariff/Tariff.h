#pragma once
// A tariff file: a named list of periods, each from a local date on, with the rates that price
// each minute of the day by its local clock time, a tax and a standing charge a day. Money is
// counted in hundredths of the minor currency unit, like the logger's price (1350 is 13.50p).
//
// A file is read whole and checked before anything is priced: any broken rule refuses the file
// with one line naming the rule, so every tariff that reads has exactly one band for every
// minute of every day.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaran::tariff {

inline constexpr int kMinutesPerDay = 1440;
inline constexpr long long kMoneyMax = 999'999'999;  // as the logger's price
inline constexpr std::uint8_t kEveryDay = 0x7F;

// A rate: a band of the day by local clock time, on some days of the week.
struct Rate {
    std::string name;
    int from = 0;  // minute of the day it starts
    int to = 0;    // minute it ends, not included; equal to `from`: the whole day
    long long perKwh = 0;
    std::uint8_t days = kEveryDay;  // bit d - 1 for ISO day of week d (Monday 1 ... Sunday 7)

    bool appliesOn(int dayOfWeek) const { return ((days >> (dayOfWeek - 1)) & 1U) != 0; }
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

struct Period {
    QDate from;                    // local date it applies from
    long long taxBasisPoints = 0;  // hundredths of a percent: 500 is 5 %
    long long standingChargePerDay = 0;
    std::vector<Rate> rates;  // as the file gives them
    std::vector<Band> bands;  // the rates' names, in the order the file first names them

    // The band (index into bands) of a minute of a day of the week (ISO, Monday 1).
    int bandAt(int dayOfWeek, int minute) const {
        return bandOfMinute_[static_cast<std::size_t>(dayOfWeek - 1)]
                            [static_cast<std::size_t>(minute)];
    }
    // An amount with the period's tax, rounded to a whole hundredth (a half up).
    long long withTax(long long amount) const;

    // Fills the band of every minute from the rates; gives the broken rule, or empty.
    std::string assignBands(const std::string& where);

  private:
    std::array<std::array<std::uint16_t, kMinutesPerDay>, 7> bandOfMinute_{};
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

// The tariff in `json`; a broken rule throws Refusal with the rule alone.
Tariff parseTariff(const QByteArray& json);

// The tariff file at `path`; a file that cannot be read or breaks a rule throws Refusal with
// "PATH: RULE".
Tariff readTariffFile(const QString& path);

// Wh at a price per kWh, rounded to a whole hundredth (a half up): 1 Wh at 1350 is 1.35, so 1.
long long energyCost(long long wattHours, long long perKwh);

}  // namespace tessaran::tariff

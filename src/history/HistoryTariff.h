#pragma once
// The history window's figures under tariffs: each day's and month's cost under each, the
// energy of each chart bar by band, and the comparison over the days shown (of the tariffs, or
// of a single one with the logger's price). Every cost is the tariff's one rule over the
// logger's whole history, as `archive summary` prices it; texts are Windows-1252 bytes. No
// widgets.

#include <QDate>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "history/HistoryTable.h"
#include "tariff/TariffCost.h"

namespace tessaran::history {

// The days of a history under one tariff.
class HistoryTariff {
  public:
    explicit HistoryTariff(const tariff::TariffCost& cost);

    const std::string& name() const { return name_; }
    const std::string& utf8Name() const { return utf8Name_; }
    // Every band of the days, as they first come.
    const std::vector<std::string>& bands() const { return bands_; }

    // The cost of a day or a month under the tariff, standing charge and tax included; none
    // for a day the tariff did not price.
    std::optional<long long> dayCost(const QDate& date) const;
    long long monthCost(const MonthRow& month) const;
    // The dated minutes of `days` that no slot of the tariff holds.
    std::size_t unpricedMinutes(const std::vector<DayRow>& days) const;

    // The kWh of both channels in each band, for each bar of `chart` over the days shown.
    std::vector<std::vector<double>> barBands(const Chart& chart,
                                              const std::vector<DayRow>& days) const;

  private:
    std::string name_;
    std::string utf8Name_;
    std::vector<std::string> bands_;
    std::map<QDate, tariff::DayCost> days_;
};

// A logger's history under the tariffs chosen, channel 2 under its own where it has one.
class HistoryTariffs {
  public:
    HistoryTariffs(const std::vector<tariff::Tariff>& tariffs,
                   const std::optional<tariff::Tariff>& channel2, const archive::Stretch& history);

    const std::vector<HistoryTariff>& tariffs() const { return tariffs_; }

    // The command line's comparison over `days`: "Flat would have cost £x, Economy 7 £y: ...",
    // or of a single tariff with the logger's price.
    std::string comparison(const std::vector<DayRow>& days, const std::string& symbol) const;

  private:
    std::vector<HistoryTariff> tariffs_;
    std::size_t undatedMinutes_ = 0;
};

}  // namespace tessaran::history

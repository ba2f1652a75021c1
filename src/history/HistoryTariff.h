#pragma once
// The history window's figures under a tariff: each day's and month's cost under it, the
// energy of each chart bar by band, and the comparison with the logger's price over the days
// shown. Every cost is the tariff's one rule over the logger's whole history; texts are
// Windows-1252 bytes. No widgets.

#include <QDate>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "history/HistoryTable.h"
#include "tariff/TariffCost.h"

namespace tessaran::history {

class HistoryTariff {
  public:
    HistoryTariff(const tariff::Tariff& tariff, const archive::Stretch& history);

    const std::string& name() const { return name_; }
    // Every band of the days, as they first come.
    const std::vector<std::string>& bands() const { return bands_; }

    // The cost of a day or a month under the tariff, standing charge and tax included; none
    // for a day the tariff did not price.
    std::optional<long long> dayCost(const QDate& date) const;
    long long monthCost(const MonthRow& month) const;

    // The kWh of both channels in each band, for each bar of `chart` over the days shown.
    std::vector<std::vector<double>> barBands(const Chart& chart,
                                              const std::vector<DayRow>& days) const;

    // "Night and day would have cost £x, the logger's price £y: ..." over `days`.
    std::string comparison(const std::vector<DayRow>& days, const std::string& symbol) const;

  private:
    std::string name_;
    std::vector<std::string> bands_;
    std::map<QDate, tariff::DayCost> days_;
    std::size_t undatedMinutes_ = 0;
};

}  // namespace tessaran::history

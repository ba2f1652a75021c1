#pragma once
// The day-by-day report under a tariff: beside each day's cost at the logger's price, its cost
// under the tariff; the chart's bars stacked by band; the comparison in the header. No widgets.

#include "report/DayReport.h"
#include "tariff/Tariff.h"

namespace tessaran::report {

inline constexpr const char* kLoggersPrice = "the logger's price";

// Adds the tariff to `report`, built by buildReport from the same `input`. `file` names the
// tariff file in the header (Windows-1252).
void addTariff(DayReport& report, const ReportInput& input, const tariff::Tariff& tariff,
               const std::string& file);

// The tariff's table as a report of its own, for the page writer and the window's table.
DayReport tariffTable(const DayReport& report);

}  // namespace tessaran::report

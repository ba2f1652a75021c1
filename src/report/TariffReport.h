#pragma once
// The day-by-day report under tariffs: beside each day's cost at the logger's price, its cost
// under each tariff; the chart's bars stacked by band, a bar a tariff; the comparison in the
// header. No widgets.

#include <optional>
#include <string>
#include <vector>

#include "report/DayReport.h"
#include "tariff/Tariff.h"

namespace tessaran::report {

inline constexpr const char* kLoggersPrice = "the logger's price";

// A tariff and the name of its file, which the header shows (Windows-1252).
struct TariffFile {
    tariff::Tariff tariff;
    std::string file;
};

// The tariffs to compare, and channel 2's own where it is on a meter of its own.
struct TariffChoice {
    std::vector<TariffFile> tariffs;
    std::optional<TariffFile> channel2;
};

// Adds the tariffs to `report`, built by buildReport from the same `input`: their costs by
// the rule the command line's summary follows, and its comparison of them (of a single one,
// the comparison with the logger's price). Nothing without a tariff.
void addTariffs(DayReport& report, const ReportInput& input, const TariffChoice& choice);

// The tariffs' table as a report of its own, for the page writer and the window's table: a
// column a band, or (`bandRows`) a row a band under each day.
DayReport tariffTable(const DayReport& report, bool bandRows = false);

// `table` with its rows as columns: the days across, the bands and costs down, for a page
// too narrow for a column a band.
DayReport transposed(const DayReport& table);

}  // namespace tessaran::report

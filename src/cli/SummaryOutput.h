#pragma once
// The two forms of a summary: aligned text for people, one JSON object for scripts. Pure
// functions of the figures, so that both read the same numbers.

#include <QStringList>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "display/Summary.h"
#include "tariff/TariffCost.h"

namespace tessaran::cli {

struct SummaryLabels {
    std::string file;      // the data file as given, UTF-8
    std::string currency;  // the currency symbol, UTF-8
    // The JSON "day" of a day without a date: its number, or, when this is given, a string of
    // it and the number ("undated 6"), so that every "day" of an archive's summary is a string.
    std::string undatedDay{};
};

std::string summaryText(const display::Summary& summary, const SummaryLabels& labels);
// The same, written to `out` as it is made: a table of millions of sessions is never held.
void writeSummaryText(std::ostream& out, const display::Summary& summary,
                      const SummaryLabels& labels);
// With tariffs, the text gains a table for each and the comparison; the JSON its tariffs[].
std::string summaryJson(const display::Summary& summary, const SummaryLabels& labels,
                        const std::vector<tariff::TariffCost>& tariffs = {});
void writeSummaryJson(std::ostream& out, const display::Summary& summary,
                      const SummaryLabels& labels,
                      const std::vector<tariff::TariffCost>& tariffs = {});
std::string tariffsText(const SummaryLabels& labels,
                        const std::vector<tariff::TariffCost>& tariffs);
// The tariff files of --tariff, each read and checked before anything is computed: a refused
// one is a mistake in what was asked, like a bad option (a Failure with the usage status).
std::vector<tariff::Tariff> readTariffFiles(const QStringList& paths);
// The cost of the records under each tariff, the undated minutes at their own `prices`.
// With `channel2` (--tariff-c2), channel 2 of each is priced under it instead.
std::vector<tariff::TariffCost> costsUnder(const std::vector<tariff::Tariff>& tariffs,
                                           const datafile::Records& records,
                                           const datafile::ClockTime& clock,
                                           const energy::PriceRuns& prices,
                                           const std::optional<tariff::Tariff>& channel2 = {});
// The tariff file of --tariff-c2, where given.
std::optional<tariff::Tariff> readChannel2Tariff(const QString& path);

// The "tariffs" member of the JSON object, indented as a member, without the comma after it.
std::string tariffsJson(const std::vector<tariff::TariffCost>& tariffs);

// Columns padded to their widest cell (counted in characters, not bytes), two blanks apart;
// columns marked in `right` are aligned to the right. Each row ends with a line break and has
// no trailing blanks.
std::string alignedTable(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<bool>& right);
// The same for rows made one at a time, twice (to measure, then to write), so that a table of
// millions of rows is never held whole.
using RowAt = std::function<std::vector<std::string>(std::size_t row)>;
void writeAlignedTable(std::ostream& out, std::size_t count, const RowAt& rowAt,
                       const std::vector<bool>& right);

// A JSON string literal of a UTF-8 text.
std::string jsonString(std::string_view text);

}  // namespace tessaran::cli

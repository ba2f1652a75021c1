// Times the summary of a nine-chip file (what the day-by-day report computes after a load) and
// its cost under a tariff (after the CSVs, so as not to touch their peak memory), and
// writes the CSV of a nine-chip file and of one 100 times as long to a sink that only counts,
// printing each CSV's size, its time and the process's peak memory after it: the CSV goes out
// in pieces, so the peak grows with the data line, not with the CSV.
//
//   core_bench

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BenchData.h"
#include "datafile/ClockTime.h"
#include "datafile/DataFile.h"
#include "display/Summary.h"
#include "export/CsvExport.h"
#include "tariff/TariffCost.h"

namespace {

using namespace tessaran;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kNineChipRecords = 9 * bench::kChipRecords;
constexpr const char* kDownloadName = "Tessaran 07Jun04 09-05-03.txt";

long peakMegabytes() {
    return bench::peakKilobytes() / 1024;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Day-shaped records with one restart, a third of the way in.
std::string dataLine(std::size_t records) {
    return bench::dayShapedLine(records, records / 3 + 1);
}

void timeSummary() {
    const std::string line = dataLine(kNineChipRecords);
    const datafile::Records records(line);
    const auto clock = datafile::ClockTime::of(kDownloadName, records);
    const auto start = Clock::now();
    const display::Summary summary = display::summarize(records, 750, clock);
    std::printf("summary of a nine-chip file: %zu days in %.1f ms\n", summary.days.size(),
                millisecondsSince(start));
}

void timeCsv(const char* what, std::size_t records) {
    const std::string line = dataLine(records);
    const long before = peakMegabytes();
    std::size_t bytes = 0;
    const auto start = Clock::now();
    writeCsv(line, datafile::ClockTime::of(kDownloadName, line),
             [&](std::string_view piece) { bytes += piece.size(); });
    std::printf(
        "csv of %s: %zu records, %.1f MB in %.0f ms; peak memory %ld MB before, %ld MB "
        "after (data line %.1f MB)\n",
        what, records, bytes / 1e6, millisecondsSince(start), before, peakMegabytes(),
        line.size() / 1e6);
}

// The cost under a two-band tariff of records whose last session ends at `downloadName`, as
// tessaran summary --tariff and the report compute it; a record of many days crosses clock
// changes, whose days are read a record at a time.
void timeTariff(const char* what, std::size_t records, const char* downloadName) {
    const tariff::Tariff tariff = tariff::parseTariff(R"({"name": "Night and day", "periods": [
        {"from": "2000-01-01", "tax_percent": 5, "standing_charge_per_day": 6000, "rates": [
         {"name": "night", "from": "00:30", "to": "07:30", "per_kwh": 1350},
         {"name": "day", "from": "07:30", "to": "00:30", "per_kwh": 2703}]}]})");
    const std::string line = bench::dayShapedLine(records, records + 1);  // one session: all dated
    const datafile::Records parsed(line);
    const auto clock = datafile::ClockTime::of(downloadName, parsed);
    const auto start = Clock::now();
    const tariff::TariffCost cost = tariff::costUnder(tariff, parsed, clock, 750);
    std::printf("cost under a tariff of %s: %zu days in %.1f ms\n", what, cost.days.size(),
                millisecondsSince(start));
}

}  // namespace

int main() {
    timeSummary();
    timeCsv("a nine-chip file", kNineChipRecords);
    timeCsv("100 nine-chip files", 100 * kNineChipRecords);
    timeTariff("a nine-chip file", kNineChipRecords, kDownloadName);
    timeTariff("a nine-chip file across the autumn clock change", kNineChipRecords,
               "Tessaran 10Nov04 09-05-03.txt");
    timeTariff("100 nine-chip files", 100 * kNineChipRecords, kDownloadName);
    return EXIT_SUCCESS;
}

// Times the summary of a nine-chip file (what the day-by-day report computes after a load) and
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

}  // namespace

int main() {
    timeSummary();
    timeCsv("a nine-chip file", kNineChipRecords);
    timeCsv("100 nine-chip files", 100 * kNineChipRecords);
    return EXIT_SUCCESS;
}

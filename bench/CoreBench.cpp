// Times the summary of a nine-chip file (what the day-by-day report computes after a load) and
// writes the CSV of a nine-chip file and of one 100 times as long to a sink that only counts,
// printing each CSV's size, its time and the process's peak memory after it: the CSV goes out
// in pieces, so the peak grows with the data line, not with the CSV.
//
//   core_bench

#include <sys/resource.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "datafile/ClockTime.h"
#include "datafile/DataFile.h"
#include "display/Summary.h"
#include "export/CsvExport.h"

namespace {

using namespace tessaran;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kNineChipRecords = 9 * 4095;
constexpr const char* kDownloadName = "Tessaran 07Jun04 09-05-03.txt";

long peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Mains around 240 V, a daily load on channel 1, a heater on channel 2, a restart a third in.
std::string dataLine(std::size_t records) {
    std::string line;
    line.reserve(records * datafile::kRecordLength);
    for (std::size_t k = 0; k < records; ++k) {
        const double minute = static_cast<double>(k);
        const double day = std::sin(minute / 1440 * 2 * M_PI);
        datafile::SampleRecord r;
        r.startFlag = k == 0 || k == records / 3 ? 1 : 0;
        r.volts = std::lround(240 + 6 * std::sin(minute / 37) + 3 * day);
        r.ampsC1 = std::lround(80 + 600 * std::max(0.0, day));
        r.ampsC2 = (k / 45) % 3 == 0 ? 1250 : 0;
        line += datafile::recordText(r);
    }
    return line;
}

void timeSummary() {
    const std::string line = dataLine(kNineChipRecords);
    const datafile::Records records(line);
    const auto clock = datafile::ClockTime::of(kDownloadName, records);
    const auto start = Clock::now();
    const display::Summary summary = display::summarize(line, records, 750, clock);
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

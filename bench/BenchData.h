#pragma once
// The data lines and measures the benchmarks share.

#include <sys/resource.h>
#include <algorithm>
#include <cmath>
#include <string>

#include "datafile/DataFile.h"

namespace tessaran::bench {

inline constexpr std::size_t kChipRecords = 4095;

// A day-shaped record k: mains wandering around 240 V, a base load with evening peaks on
// channel 1, a heater switching on channel 2, a new session every `sessionMinutes` minutes.
inline std::string dayShapedRecord(std::size_t k, std::size_t sessionMinutes) {
    const double minute = static_cast<double>(k);
    const double day = std::sin(minute / 1440 * 2 * M_PI);
    datafile::SampleRecord r;
    r.startFlag = k % sessionMinutes == 0 ? 1 : 0;
    r.volts = std::lround(240 + 6 * std::sin(minute / 37) + 3 * day);
    r.ampsC1 = std::lround(80 + 600 * std::max(0.0, day) + 40 * std::sin(minute / 7));
    r.ampsC2 = (k / 45) % 3 == 0 ? 1250 : 0;
    return datafile::recordText(r);
}

inline std::string dayShapedLine(std::size_t records, std::size_t sessionMinutes) {
    std::string line;
    line.reserve(records * datafile::kRecordLength);
    for (std::size_t k = 0; k < records; ++k) {
        line += dayShapedRecord(k, sessionMinutes);
    }
    return line;
}

// The process's peak resident memory so far.
inline long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace tessaran::bench

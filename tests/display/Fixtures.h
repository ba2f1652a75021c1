#pragma once
// Data lines for the display tests, built record by record through the writer's own format.

#include <functional>
#include <string>

#include "datafile/DataFile.h"

namespace tessaran::testing {

inline std::string dataLine(std::size_t records,
                            const std::function<datafile::SampleRecord(std::size_t)>& record) {
    std::string line;
    line.reserve(records * datafile::kRecordLength);
    for (std::size_t k = 0; k < records; ++k) {
        line += datafile::recordText(record(k));
    }
    return line;
}

// The line of the worked example: 230 V and 4.35 A on channel 1 in every record.
inline std::string steadyLine(std::size_t records) {
    return dataLine(records, [](std::size_t) { return datafile::SampleRecord{0, 230, 435, 0}; });
}

inline const std::string kPound = "\xA3";

}  // namespace tessaran::testing

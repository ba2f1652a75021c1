#include "datafile/Records.h"

#include "datafile/DataFile.h"

namespace tessaran::datafile {

Records::Records(std::string_view dataLine) {
    const std::size_t count = recordCount(dataLine);
    values_.reserve(count * 4);
    for (std::size_t r = 0; r < count; ++r) {
        const std::size_t base = r * kRecordLength;
        for (std::size_t offset : {kFlagOffset, kVoltsOffset, kAmpsC1Offset, kAmpsC2Offset}) {
            values_.push_back(valueAt(dataLine, base + offset));
        }
    }
}

}  // namespace tessaran::datafile

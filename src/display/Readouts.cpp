#include "display/Readouts.h"

#include <utility>

#include "datafile/DataFile.h"
#include "display/Energy.h"
#include "display/RecordLayout.h"
#include "platform/Text.h"

namespace tessaran::display {

CursorReadouts cursorReadouts(std::string_view dataLine, const std::array<CursorPlace, 2>& cursors,
                              long long price, std::string_view symbol) {
    const RecordLayout layout(datafile::recordCount(dataLine));
    std::array<std::size_t, 2> records{};
    CursorReadouts out;
    for (std::size_t c = 0; c < 2; ++c) {
        records[c] = layout.recordAt(cursors[c].half, cursors[c].x);
        const std::size_t base = records[c] * datafile::kRecordLength;
        out.timing[c] = TimeText(static_cast<long long>(records[c]));
        out.value[c] =
            numberText(datafile::valueAt(dataLine, base + datafile::kVoltsOffset)) + "Vac";
        out.value[2 + c] =
            numberText(datafile::valueAt(dataLine, base + datafile::kAmpsC1Offset) / 100) + "A";
        out.value[4 + c] =
            numberText(datafile::valueAt(dataLine, base + datafile::kAmpsC2Offset) / 100) + "A";
    }
    if (records[1] < records[0]) {
        std::swap(records[0], records[1]);
    }
    out.period = TimeText(static_cast<long long>(records[1] - records[0]));
    const ChannelTotals sums = RecordSums(dataLine, records[0], records[1]);
    out.costChan1 = ChannelCaption(sums.S1, price, symbol);
    out.costChan2 = ChannelCaption(sums.S2, price, symbol);
    return out;
}

std::string durationText(std::string_view dataLine) {
    return TimeText(static_cast<long long>(datafile::recordCount(dataLine)));
}

}  // namespace tessaran::display

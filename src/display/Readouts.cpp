#include "display/Readouts.h"

#include <utility>

#include "datafile/DataFile.h"
#include "energy/Energy.h"
#include "platform/Text.h"

namespace tessaran::display {

std::string cursorAnnouncement(const CursorReadouts& readouts, int panel, std::size_t cursor,
                               std::string_view clockText) {
    const std::size_t quantity = static_cast<std::size_t>(panel / 2);
    std::string said = std::string(cursor == 0 ? "Red" : "Blue") +
                       " cursor: " + readouts.value.at(2 * quantity + cursor) + " at " +
                       readouts.timing.at(cursor);
    if (!clockText.empty()) {
        said += ", ";
        said += clockText;
    }
    return said;
}

CursorReadouts cursorReadouts(const datafile::Records& records,
                              const std::array<std::size_t, 2>& cursors, long long price,
                              std::string_view symbol) {
    auto field = [&](std::size_t r, datafile::Field f) {
        return r < records.size() ? records.value(r, f) : 0.0;
    };
    CursorReadouts out;
    for (std::size_t c = 0; c < 2; ++c) {
        const std::size_t r = cursors[c];
        out.timing[c] = energy::TimeText(static_cast<long long>(r));
        out.value[c] = numberText(field(r, datafile::Field::Volts)) + "Vac";
        out.value[2 + c] = numberText(field(r, datafile::Field::AmpsC1) / 100) + "A";
        out.value[4 + c] = numberText(field(r, datafile::Field::AmpsC2) / 100) + "A";
    }
    std::array<std::size_t, 2> period = cursors;
    if (period[1] < period[0]) {
        std::swap(period[0], period[1]);
    }
    out.period = energy::TimeText(static_cast<long long>(period[1] - period[0]));
    const energy::ChannelTotals sums = energy::ChannelSums(records, period[0], period[1]);
    out.costChan1 = energy::ChannelCaption(sums.S1, price, symbol);
    out.costChan2 = energy::ChannelCaption(sums.S2, price, symbol);
    return out;
}

std::string durationText(std::string_view dataLine) {
    return energy::TimeText(static_cast<long long>(datafile::recordCount(dataLine)));
}

}  // namespace tessaran::display

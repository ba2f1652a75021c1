/*
 * Formats records, cursor positions and prices into display text; no state is kept between calls.
 * Building a CursorReadouts comes first: it fills the timing and value slots per cursor, then has
 * costCaptions price the span between the cursors. cursorAnnouncement later picks strings out of
 * that finished struct, so both must agree on the slot order of value.
 */
#include "display/Readouts.h"

#include <utility>

#include "datafile/DataFile.h"
#include "energy/Energy.h"
#include "platform/Text.h"

namespace tessaran::display {

std::string cursorAnnouncement(const CursorReadouts& readouts, int panel, std::size_t cursor,
                               std::string_view clockText) {
    // Two panels share a quantity, so panels 0 to 5 give 0, 0, 1, 1, 2, 2. Panel 3 with cursor 1
    // reads value[2 * 1 + 1], the blue C1 amps.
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

std::array<std::string, 2> costCaptions(const datafile::Records& records, std::size_t r0,
                                        std::size_t r1, const energy::PriceRuns& prices,
                                        std::string_view symbol) {
    // One pass over the records: at one price this is the sum ChannelSums makes.
    energy::OwnPriceCost period(prices);
    period.add(records, r0, r1);
    const std::array<long long, 2> wattHours = period.wattHours();
    const std::array<long long, 2> cost = period.cost();
    return {energy::CostCaption(wattHours[0], cost[0], symbol),
            energy::CostCaption(wattHours[1], cost[1], symbol)};
}

std::string unitCostText(const energy::PriceRuns& prices, std::string_view symbol) {
    const std::array<long long, 2> range = energy::PriceRange(prices);
    if (!energy::SeveralPrices(prices)) {
        return energy::UnitCostCaption(range[0], symbol);
    }
    // Piece by piece: GCC 12 at -O3 warns falsely of "literal" + std::string.
    std::string text = "Per kWh ";
    text += symbol;
    text += energy::MoneyText(range[0]);
    text += " to ";
    text += symbol;
    text += energy::MoneyText(range[1]);
    return text;
}

CursorReadouts cursorReadouts(const datafile::Records& records,
                              const std::array<std::size_t, 2>& cursors, long long price,
                              std::string_view symbol) {
    // A single price becomes a PriceRuns, so both overloads share one calculation.
    return cursorReadouts(records, cursors, energy::OnePrice(price), symbol);
}

CursorReadouts cursorReadouts(const datafile::Records& records,
                              const std::array<std::size_t, 2>& cursors,
                              const energy::PriceRuns& prices, std::string_view symbol) {
    // Guards the lookup, so a cursor past the last record reads 0 and never indexes outside the
    // records.
    auto field = [&](std::size_t r, datafile::Field f) {
        return r < records.size() ? records.value(r, f) : 0.0;
    };
    CursorReadouts out;
    for (std::size_t c = 0; c < 2; ++c) {
        const std::size_t r = cursors[c];
        out.timing[c] = energy::TimeText(static_cast<long long>(r));
        out.value[c] = numberText(field(r, datafile::Field::Volts)) + "Vac";
        // Currents are held in hundredths of an ampere: a field of 250 is 2.5 A.
        out.value[2 + c] = numberText(field(r, datafile::Field::AmpsC1) / 100) + "A";
        out.value[4 + c] = numberText(field(r, datafile::Field::AmpsC2) / 100) + "A";
    }
    // Sorts a copy, as the unsigned subtraction below would wrap if the later record came first.
    std::array<std::size_t, 2> period = cursors;
    if (period[1] < period[0]) {
        std::swap(period[0], period[1]);
    }
    // The time is the distance between the records, while the cost includes both ends: cursors on
    // 10 and 70 show "1h 0m" but cost 61 records.
    out.period = energy::TimeText(static_cast<long long>(period[1] - period[0]));
    std::array<std::string, 2> costs = costCaptions(records, period[0], period[1], prices, symbol);
    out.costChan1 = std::move(costs[0]);
    out.costChan2 = std::move(costs[1]);
    return out;
}

std::string durationText(std::string_view dataLine) {
    // Each record is one minute, so the count serves directly as minutes: 125 records give "2h
    // 5m".
    return energy::TimeText(static_cast<long long>(datafile::recordCount(dataLine)));
}

}  // namespace tessaran::display

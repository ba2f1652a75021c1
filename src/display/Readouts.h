#pragma once
// The texts the main window shows for the two cursors and the period between them.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "datafile/Records.h"
#include "energy/OwnPrices.h"

namespace tessaran::display {

struct CursorReadouts {
    std::array<std::string, 2> timing;  // red, blue: "1h 59m"
    std::array<std::string, 6> value;   // volts red, blue; amps C1 red, blue; amps C2 red, blue
    std::string period;                 // Label6
    std::string costChan1;
    std::string costChan2;
};

// The readouts for the red and blue cursors on records `cursors` (a record past the end reads
// 0); the period runs from the earlier to the later of the two records, both included, each
// record costed at its own price.
CursorReadouts cursorReadouts(const datafile::Records& records,
                              const std::array<std::size_t, 2>& cursors,
                              const energy::PriceRuns& prices, std::string_view symbol);
// The same with every record at `price`, as in a data file.
CursorReadouts cursorReadouts(const datafile::Records& records,
                              const std::array<std::size_t, 2>& cursors, long long price,
                              std::string_view symbol);

// The captions of both channels' energy and cost over records r0 to r1, each record at its own
// price: "68.284kWh = £5.12:13". At one price they are energy::ChannelCaption's.
std::array<std::string, 2> costCaptions(const datafile::Records& records, std::size_t r0,
                                        std::size_t r1, const energy::PriceRuns& prices,
                                        std::string_view symbol);

// The caption of the price per kWh: "Cost per kWh £0.07:50"; for records at several prices
// their range, "Per kWh £0.09:00 to £0.13:50", which fits the same box.
std::string unitCostText(const energy::PriceRuns& prices, std::string_view symbol);

// What the focused panel `panel` (0..5) says of cursor `cursor` (0 red, 1 blue) once a key has
// moved it: its panel's reading and its time into the record, then `clockText` when not empty.
// "Red cursor: 201Vac at 0h 1m, Sat 24 Oct 2026 14:03".
std::string cursorAnnouncement(const CursorReadouts& readouts, int panel, std::size_t cursor,
                               std::string_view clockText);

// The whole-record duration of a data line: "68h 15m" for 4095 records.
std::string durationText(std::string_view dataLine);

}  // namespace tessaran::display

#pragma once
// The texts the main window shows for the two cursors and the period between them.

#include <array>
#include <string>
#include <string_view>

namespace tessaran::display {

struct CursorPlace {
    int half = 0;    // 0 graph 1, 1 graph 2
    double x = 0.0;  // panel units
};

struct CursorReadouts {
    std::array<std::string, 2> timing;  // red, blue: "1h 59m"
    std::array<std::string, 6> value;   // volts red, blue; amps C1 red, blue; amps C2 red, blue
    std::string period;                 // Label6
    std::string costChan1;
    std::string costChan2;
};

// The readouts for the red and blue cursors over `dataLine`: each cursor names the record drawn
// under it; the period runs from the earlier to the later of the two records, both included.
CursorReadouts cursorReadouts(std::string_view dataLine, const std::array<CursorPlace, 2>& cursors,
                              long long price, std::string_view symbol);

// The whole-record duration of a data line: "68h 15m" for 4095 records.
std::string durationText(std::string_view dataLine);

}  // namespace tessaran::display

#pragma once
// What the panels show, kept between loads: the records of the loaded data line, the view
// (zoom and pan), the records under the two cursors, and the scales the records were drawn at.
// Plain computation; the panels draw from it and the handlers change it.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "datafile/ClockTime.h"
#include "datafile/Records.h"
#include "display/RecordLayout.h"
#include "energy/OwnPrices.h"

namespace tessaran::display {

// The closest zoom: each half of the view holds 360 records, which lie 2 pixels apart.
inline constexpr std::size_t kClosestView = 720;

// The scales of one load: a change of volts range shows at the next load, not at a zoom.
struct PlotScale {
    std::array<double, 6> height{100, 100, 256, 256, 256, 256};  // ScaleHeight of each panel
    double nominal = 230;
    double gain = 0.1;
    double reference = 70;  // y of the yellow line
};

// The amps gain at a position of the main window's multiplier slider: 0, 1 and 2 give 0.1, 1
// and 10.
double ampsGainAt(int sliderPosition);

struct Plot {
    datafile::Records records;
    std::string path;  // the file the records came from
    View view;         // empty: the whole record
    // The records of the red and blue cursor; none: not placed since the load (record 0).
    std::array<std::optional<std::size_t>, 2> cursor;
    PlotScale scale;
    datafile::ClockTime clock;  // of the records: by the file's name, or the stretch's own
    // The price of each record where a stretch holds several downloads' records; empty: every
    // record at the loaded price, as a data file's.
    energy::PriceRuns prices;

    RecordLayout layout() const { return RecordLayout(records.size(), view); }
    // The price of each record, where `loadedPrice` is the price of the last load.
    energy::PriceRuns pricesWith(long long loadedPrice) const {
        return prices.empty() ? energy::OnePrice(loadedPrice) : prices;
    }
};

// Records put together from elsewhere than one data file (a stretch of the archive), to be
// drawn as a file is.
struct Stretch {
    std::string key;       // names what is drawn, as a file's path does: its reload keeps the view
    std::string name;      // what the loaded-file label shows
    std::string dataLine;  // the records, in the data-file format, for a file written of them
    datafile::Records records;  // the same records, as the panels and figures read them
    long long price = 0;        // per kWh, hundredths of the minor unit: a data file's line 2
    energy::PriceRuns prices;   // each record's own price, which its figures are costed at
    datafile::ClockTime clock;  // of these records; one of another record count is none
};

// The pixel row of a record's value on panel `panel` (0, 1 volts; 2 to 5 amps).
int rowOf(const PlotScale& scale, int panel, double value);

// The view after `notches` of the wheel over `column` of `half`'s panels: each notch in
// (> 0) halves the view about the record under the pointer, which stays under it where the
// record's ends allow, down to kClosestView records; each notch out doubles it, up to the
// whole record (an empty view).
View zoomedView(const RecordLayout& layout, int half, int column, int notches);
// The view moved by a quarter of itself for each notch, towards the start for notches > 0,
// never past either end of the record.
View pannedView(const RecordLayout& layout, int notches);

// The text under the pointer on `column` of panel `panel`: the time since the start of the
// record the column reads, its clock time where known, and the panel's value there ("231 V", "4.35
// A"), or for a column holding several records their lowest and highest; one line each. No records:
// empty.
std::string pointerText(const Plot& plot, int panel, int column);

// A clock time as the tooltips show it: "Tue 08 Jun 2004 11:46", with the zone's abbreviation
// inside the hour that repeats when the clocks go back ("Sun 31 Oct 2004 01:38 BST"), or always
// with `withZone`.
std::string clockText(const QDateTime& time, bool withZone = false);
// The clock time of a cursor's record, or why it has none; empty when there are no records.
std::string cursorClockText(const datafile::ClockTime& clock, std::size_t record);
// The clock times of the first and the last record of a period, or why they have none.
std::string periodClockText(const datafile::ClockTime& clock, std::size_t first, std::size_t last);

// A panel's value: volts as read, amperes with two decimals.
std::string quantityText(int panel, double value);

}  // namespace tessaran::display

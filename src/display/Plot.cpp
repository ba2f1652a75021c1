#include "display/Plot.h"

#include <algorithm>
#include <cmath>

#include "datafile/DataFile.h"
#include "energy/Energy.h"
#include "platform/Text.h"

namespace tessaran::display {

namespace {

// Two panels to a quantity: 0 and 1 volts, 2 and 3 the first channel. Everything else falls to the
// second, so the caller checks the range first.
datafile::Field fieldOf(int panel) {
    switch (panel / 2) {
        case 0:
            return datafile::Field::Volts;
        case 1:
            return datafile::Field::AmpsC1;
        default:
            return datafile::Field::AmpsC2;
    }
}

// Moves the start back so that the view ends inside the record. Needs count <= records, as the
// unsigned difference would wrap otherwise.
View held(std::size_t records, std::size_t first, std::size_t count) {
    return View{std::min(first, records - count), count};
}

}  // namespace

double ampsGainAt(int sliderPosition) {
    return std::pow(10.0, sliderPosition) / 10.0;
}

int rowOf(const PlotScale& scale, int panel, double value) {
    const double height = scale.height.at(static_cast<std::size_t>(panel));
    // y runs downwards. With height 100 and nominal 230, 230 V gives y = 70, the yellow line's
    // default place, and row 42 of 61. On the amps panels the 3 units lift zero off the bottom
    // edge: height 256 gives y = 253, row 60.
    const double y =
        panel < 2 ? height - (value - scale.nominal + 30) : height - scale.gain * value - 3;
    return pixelOf(y, height, kAreaRows);
}

View zoomedView(const RecordLayout& layout, int half, int column, int notches) {
    const std::size_t records = layout.count();
    const std::size_t shown = layout.view().count;
    const View unchanged = layout.whole() ? View{} : layout.view();
    if (records == 0 || notches == 0) {
        return unchanged;
    }
    std::size_t count = shown;
    // Zooming out stops doubling once the whole record is reached, so a long turn cannot overflow
    // the count.
    for (int i = 0; i < std::abs(notches) && (notches > 0 || count < records); ++i) {
        count = notches > 0 ? count / 2 : count * 2;
    }
    if (notches < 0) {
        if (count >= records) {
            return View{};
        }
    } else {
        // Halving 1000 gives 500, which is raised to 720; a record of fewer than 720 is held at
        // its own length.
        count = std::max(count, std::min(records, kClosestView));
        if (count >= shown) {
            // A record shorter than the closest zoom, drawn a unit a minute, is spread out over
            // both panels; closer than that it cannot come.
            return layout.whole() && !layout.compressed() ? View{0, records} : unchanged;
        }
    }
    // The new view keeps the record under the pointer under it: its own layout says which of
    // its records that column reads, and the view starts that many records before.
    const std::size_t record = layout.recordAtColumn(half, column);
    // For 4095 records shown whole, one notch in at column 0 of graph 2 reads record 2051. The new
    // view has 2047 records, 1024 of them on graph 1, so that column reads its record 1024 and the
    // view starts at 2051 - 1024 = 1027.
    const std::size_t before = RecordLayout(count, View{0, count}).recordAtColumn(half, column);
    return held(records, record > before ? record - before : 0, count);
}

View pannedView(const RecordLayout& layout, int notches) {
    if (layout.whole()) {
        return View{};
    }
    const View view = layout.view();
    // Signed, because the new start may fall below zero before it is held: 1000 records from 100,
    // moved one notch to the start, give 100 - 250 = -150, held to 0. The minimum of 1 keeps tiny
    // views moving.
    const auto step = static_cast<long long>(std::max<std::size_t>(view.count / 4, 1));
    const long long first = static_cast<long long>(view.first) - notches * step;
    return held(layout.count(), static_cast<std::size_t>(std::max(first, 0LL)), view.count);
}

std::string quantityText(int panel, double value) {
    if (panel < 2) {
        return numberText(value) + " V";
    }
    return datafile::amperesText(value) + " A";
}

std::string clockText(const QDateTime& time, bool withZone) {
    // Day and month names in English, whatever the desktop's language, as every other text.
    return time.toString(QStringLiteral("ddd dd MMM yyyy hh:mm")).toStdString() +
           datafile::zoneMark(time, withZone);
}

namespace {
const char* const kBeforeRestart = "before the logger's last restart";
const char* const kUndated = "no download dated";

// Why a stretch's record has no clock time, or the time.
std::string stretchTimeText(const std::optional<QDateTime>& time, bool withZone) {
    return time ? clockText(*time, withZone) : std::string("an undated record");
}

// Ends on either side of a change of the clocks name their zones.
bool zonesDiffer(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to) {
    return from && to && from->offsetFromUtc() != to->offsetFromUtc();
}
}  // namespace

std::string cursorClockText(const datafile::ClockTime& clock, std::size_t record) {
    if (clock.recordCount() == 0) {
        return {};
    }
    const auto time = clock.at(record);
    // A stretch is handled before the download moment is asked for, since its records are dated or
    // undated one by one.
    if (clock.origin() == datafile::ClockTime::Origin::Stretch) {
        return time ? clockText(*time) : "No clock time: " + std::string(kUndated) + " this record";
    }
    if (!clock.downloadMoment()) {
        return "No clock time: " + clock.whyNoDownloadMoment();
    }
    if (time) {
        return clockText(*time);
    }
    return "No clock time: " + std::string(kBeforeRestart);
}

std::string periodClockText(const datafile::ClockTime& clock, std::size_t first, std::size_t last) {
    if (clock.recordCount() == 0) {
        return {};
    }
    const auto from = clock.at(first);
    const auto to = clock.at(last);
    if (clock.origin() == datafile::ClockTime::Origin::Stretch) {
        if (!from && !to) {
            return "No clock time: " + std::string(kUndated) + " the period's first or last record";
        }
        const bool zones = zonesDiffer(from, to);
        return "From " + stretchTimeText(from, zones) + " to " + stretchTimeText(to, zones);
    }
    if (!clock.downloadMoment()) {
        return "No clock time: " + clock.whyNoDownloadMoment();
    }
    // The last record alone decides: without a time for it the whole period is put before the
    // restart, which relies on first not being later than last.
    if (!to) {
        return "No clock time: the period lies " + std::string(kBeforeRestart);
    }
    const bool zones = zonesDiffer(from, to);
    const std::string start =
        from ? clockText(*from, zones) : std::string(kBeforeRestart) + " (no clock time)";
    return "From " + start + " to " + clockText(*to, zones);
}

std::string pointerText(const Plot& plot, int panel, int column) {
    if (plot.records.empty() || panel < 0 || panel > 5) {
        return {};
    }
    const RecordLayout layout = plot.layout();
    const int half = panel % 2;
    // Past the trace of a short record the panel is blank, and so is its tooltip.
    const std::size_t drawn = layout.countOf(half);
    if (drawn == 0 || column > layout.columnOf(layout.firstOf(half) + drawn - 1)) {
        return {};
    }
    const std::size_t record = layout.recordAtColumn(half, column);
    const datafile::Field field = fieldOf(panel);
    std::string text = energy::TimeText(static_cast<long long>(record)) + "\n";
    if (const auto time = plot.clock.at(record)) {
        text += clockText(*time) + "\n";
    } else {
        text += "no clock time\n";  // before a restart, or a file without a download name
    }
    const auto [first, last] = layout.recordsIn(half, column);
    if (first < last) {
        const auto [low, high] = plot.records.extent(first, last, field);
        if (low != high) {
            return text + "lowest " + quantityText(panel, low) + ", highest " +
                   quantityText(panel, high);
        }
    }
    return text + quantityText(panel, plot.records.value(record, field));
}

}  // namespace tessaran::display

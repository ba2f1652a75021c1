/*
 * Draws controls.plot into the six panels and answers the input that changes its view. Panels come
 * in pairs by quantity, index half + 2 x quantity, so index % 2 gives the half and 0, 2 and 4 are
 * the first panels of volts and the two current channels. A handler works out a view, stores it in
 * the plot and calls drawPlot, which clears the panels and draws markers, traces and cursors in
 * that order. Functions that need a layout build it afresh from the record count and the view, so
 * it cannot lag behind either.
 */
#include "display/Panels.h"

#include <cmath>
#include <limits>
#include <vector>

#include <QLabel>

#include "platform/Colours.h"
#include "platform/Text.h"

namespace tessaran {

namespace {

using colour::kNavy;
using colour::kWhite;
using colour::kYellow;
// Indexed as Plot::cursor is: 0 the red cursor, 1 the blue.
constexpr std::array<QColor, 2> kCursorColours{colour::kRed, colour::kBlue};

// Whitens a column on all three quantities' panels of a half when any record drawn in it carries
// the flag, so a flagged record still shows when it shares its column with others.
void drawMarkers(DisplayControls& controls, const display::RecordLayout& layout,
                 const datafile::Records& records) {
    for (int half = 0; half < 2; ++half) {
        for (int column = 0; column < display::kAreaColumns; ++column) {
            const auto [first, last] = layout.recordsIn(half, column);
            // An empty column comes back as first > last, which must be ruled out before the
            // records are asked.
            if (first <= last && records.anyFlagOfOne(first, last)) {
                for (int quantity = 0; quantity < 3; ++quantity) {
                    controls.Picture1.at(half + 2 * quantity)->drawColumn(column, kWhite);
                }
            }
        }
    }
}

// The rows of a panel's values, each worked out once: the fields a logger writes are whole
// numbers of a few thousand values at most.
class RowCache {
  public:
    RowCache(const display::PlotScale& scale, int panel)
        : scale_(scale), panel_(panel), rows_(kHighest - kLowest, kUnknown) {}
    int operator()(double value) {
        // Only whole values from -1000 to 9999 have a slot: 231 uses index 1231. Fractions, values
        // out of range and NaN fail the test and are worked out directly, so the index stays
        // inside rows_.
        if (value >= kLowest && value < kHighest && value == std::floor(value)) {
            int& row = rows_[static_cast<std::size_t>(value - kLowest)];
            if (row == kUnknown) {
                row = display::rowOf(scale_, panel_, value);
            }
            return row;
        }
        return display::rowOf(scale_, panel_, value);
    }

  private:
    static constexpr int kLowest = -1000;
    static constexpr int kHighest = 10000;
    // No real row can equal this, since pixelOf holds its results within a million either way.
    static constexpr int kUnknown = std::numeric_limits<int>::min();
    const display::PlotScale& scale_;
    int panel_;
    std::vector<int> rows_;
};

// One trace over its two panels: each half's polyline starts at its first record's own point
// on graph 1, and on graph 2 at its left edge at the height where graph 1 left off.
//
// A column's span is its first and last record's rows and the rows of its lowest and highest
// value (a row falls as the value rises, on every panel), so a column of a million records
// costs what its extent costs (Records::extent), and draws what each record's point would.
void drawTrace(DisplayControls& controls, const display::RecordLayout& layout, int firstPanel,
               datafile::Field field) {
    const display::Plot& plot = controls.plot;
    display::TraceBuilder trace;
    // Outlives the loop over the halves: it carries the height where graph 1 ended to the start of
    // graph 2.
    std::optional<int> lastRow;
    for (int half = 0; half < 2; ++half) {
        const std::size_t count = layout.countOf(half);
        if (count == 0) {
            continue;
        }
        const int panel = firstPanel + half;
        GraphPanel& p = *controls.Picture1.at(panel);
        if (field == datafile::Field::Volts) {
            p.drawLine(0, plot.scale.reference, p.scaleWidth(), plot.scale.reference, kYellow);
        }
        trace.clear();
        RowCache rows(plot.scale, panel);
        const std::size_t start = layout.firstOf(half);
        for (int column = 0; column < display::kAreaColumns; ++column) {
            const auto [first, last] = layout.recordsIn(half, column);
            if (first > last) {
                continue;
            }
            const int entry = rows(plot.records.value(first, field));
            // True only in the column that holds the half's first record. Graph 1 has no earlier
            // row and starts at its own entry.
            if (first == start) {
                trace.add(0, lastRow.value_or(entry));
            }
            trace.add(column, entry);
            // A single record is its own extent, so the lookup is skipped.
            if (first < last) {
                const datafile::Extent extent = plot.records.extent(first, last, field);
                trace.add(column, rows(extent.high));
                trace.add(column, rows(extent.low));
                trace.add(column, rows(plot.records.value(last, field)));
            }
            lastRow = trace.spans().back().exit;
        }
        p.drawTrace(trace.spans(), kNavy);
    }
}

}  // namespace

// The clearing must come first and the markers before the traces, or the white columns would be
// drawn over the curves.
void drawPlot(DisplayControls& controls) {
    for (GraphPanel* panel : controls.Picture1) {
        panel->clear();
    }
    const display::RecordLayout layout = controls.plot.layout();
    drawMarkers(controls, layout, controls.plot.records);
    drawTrace(controls, layout, 0, datafile::Field::Volts);
    drawTrace(controls, layout, 2, datafile::Field::AmpsC1);
    drawTrace(controls, layout, 4, datafile::Field::AmpsC2);
    showCursors(controls);
}

void showCursors(DisplayControls& controls) {
    const display::RecordLayout layout = controls.plot.layout();
    for (std::size_t c = 0; c < 2; ++c) {
        const std::optional<std::size_t> record = controls.plot.cursor[c];
        // halfOf and columnOf hold only for a record of the view, so both are used only once this
        // is true.
        const bool shown = record && layout.contains(*record);
        for (int i = 0; i < 6; ++i) {
            // A cursor shows on the three panels of its record's half; on the others the empty
            // column takes away a line left from before.
            const bool here = shown && layout.halfOf(*record) == i % 2;
            controls.Picture1.at(i)->setOverlayLine(
                static_cast<int>(c), here ? std::optional(layout.columnOf(*record)) : std::nullopt,
                kCursorColours[c]);
        }
    }
}

void Picture1_MouseWheel(DisplayControls& controls, int index, int notches, bool pan, int column) {
    display::Plot& plot = controls.plot;
    const display::RecordLayout layout = plot.layout();
    const display::View view = pan ? display::pannedView(layout, notches)
                                   : display::zoomedView(layout, index % 2, column, notches);
    // A wheel turn that changes nothing, such as panning the whole record, costs no redraw.
    if (view == plot.view) {
        return;
    }
    plot.view = view;
    drawPlot(controls);
}

void showWholeRecord(DisplayControls& controls) {
    // A short record spread over both panels has a view of {0, n}, not the empty one, so it too
    // goes back to one unit a minute.
    if (controls.plot.view != display::View{}) {
        controls.plot.view = display::View{};
        drawPlot(controls);
    }
}

void showClockTimes(DisplayControls& controls, std::size_t red, std::size_t blue, std::size_t first,
                    std::size_t last) {
    const datafile::ClockTime& clock = controls.plot.clock;
    const std::array<std::size_t, 2> records{red, blue};
    for (std::size_t c = 0; c < 2; ++c) {
        QLabel* timing = controls.Timing.at(c);
        if (timing == nullptr) {
            continue;
        }
        // The label's own tooltip, as the window gave it, comes first.
        const char* const own = "ownToolTip";
        // Saved on the first call only. Without this, each call would take the previous clock line
        // for the label's own text and the tooltip would grow. An empty tooltip is saved as a
        // valid value too.
        if (!timing->property(own).isValid()) {
            timing->setProperty(own, timing->toolTip());
        }
        const QString base = timing->property(own).toString();
        const QString clockLine = toQString(display::cursorClockText(clock, records[c]));
        // The line break goes in only when there is text on both sides of it.
        timing->setToolTip(base.isEmpty() || clockLine.isEmpty() ? base + clockLine
                                                                 : base + "\n" + clockLine);
    }
    if (controls.Label6 != nullptr) {
        controls.Label6->setToolTip(toQString(display::periodClockText(clock, first, last)));
    }
}

QString Picture1_ToolTip(const DisplayControls& controls, int index, int column) {
    return toQString(display::pointerText(controls.plot, index, column));
}

}  // namespace tessaran

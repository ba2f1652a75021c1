#include "display/Cursors.h"

#include <QLabel>
#include <algorithm>

#include "display/Panels.h"
#include "display/Readouts.h"
#include "display/RecordLayout.h"
#include "platform/Colours.h"
#include "platform/Text.h"

namespace tessaran {

namespace {

Rgb rgbOf(const QColor& colour) {
    return Rgb{colour.red(), colour.green(), colour.blue()};
}

// The state keeps the colours the lines are drawn in: the screens' own red and blue.
const std::array<Rgb, 2> kCursorColours{rgbOf(colour::kRed), rgbOf(colour::kBlue)};

void setText(QLabel* label, const std::string& text) {
    if (label != nullptr) {
        label->setText(toQString(text));
    }
}

void showLineAsPressed(DisplayControls& controls, const AppState& state, std::size_t c) {
    const Rgb rgb = state.CursorColour[c];
    const int column =
        display::pixelOf(state.CursorX[c], display::kScaleWidth, display::kAreaColumns);
    for (int i = state.CursorPanel[c]; i < 6; i += 2) {
        controls.Picture1.at(i)->setOverlayLine(static_cast<int>(c), column,
                                                QColor(rgb.red, rgb.green, rgb.blue));
    }
}

// The focused panel says the reading a key moved its cursor to: the labels that show it do not
// have the focus, so a screen reader would say nothing of them.
void announceReading(DisplayControls& controls, const display::CursorReadouts& out, int index,
                     std::size_t c) {
    const display::Plot& plot = controls.plot;
    const std::size_t record = plot.cursor[c].value_or(0);
    const std::string clock =
        plot.clock.at(record) ? display::cursorClockText(plot.clock, record) : std::string();
    controls.Picture1.at(static_cast<std::size_t>(index))
        ->announceReading(toQString(display::cursorAnnouncement(out, index, c, clock)));
}

}  // namespace

void Picture1_MouseDown(Shell& shell, DisplayControls& controls, int index, int button, double x) {
    if (button == 4) {
        showWholeRecord(controls);
        return;
    }
    if ((button != 1 && button != 2) || index < 0 || index > 5) {
        return;
    }
    AppState& state = shell.state();
    display::Plot& plot = controls.plot;
    const auto c = static_cast<std::size_t>(button - 1);
    const int half = index % 2;
    // A press on a panel's border still places the cursor, at the nearest edge of the area.
    x = x > 0.0 ? std::min(x, display::kScaleWidth) : 0.0;

    state.CursorColour = kCursorColours;
    state.CursorX[c] = static_cast<float>(x);
    state.CursorPanel[c] = half;
    const display::RecordLayout layout = plot.layout();
    plot.cursor[c] = layout.recordAt(half, x);
    // The lines lie over the retained graph: moving one uncovers what it hid.
    showCursors(controls);
    if (plot.records.empty()) {
        // Nothing is drawn yet, so no record places a line: each placed cursor's line stands
        // where it was pressed, the other cursor's too.
        for (std::size_t k = 0; k < 2; ++k) {
            if (plot.cursor[k]) {
                showLineAsPressed(controls, state, k);
            }
        }
    }

    showCursorReadouts(shell, controls);
}

void Picture1_KeyDown(Shell& shell, DisplayControls& controls, int index, display::PanelKey key,
                      bool blue) {
    using display::PanelKey;
    if (index < 0 || index > 5) {
        return;
    }
    display::Plot& plot = controls.plot;
    const int half = index % 2;
    const display::RecordLayout layout = plot.layout();
    if (key == PanelKey::ZoomIn || key == PanelKey::ZoomOut) {
        // About the red cursor where it is in view, else about the middle of this panel.
        const std::optional<std::size_t> red = plot.cursor[0];
        const bool aboutRed = red && layout.contains(*red);
        Picture1_MouseWheel(controls, aboutRed ? layout.halfOf(*red) : half,
                            key == PanelKey::ZoomIn ? 1 : -1, false,
                            aboutRed ? layout.columnOf(*red) : display::kAreaColumns / 2);
        return;
    }
    const std::size_t c = blue ? 1 : 0;
    const std::optional<display::KeyedCursor> keyed =
        display::cursorAfterKey(layout, plot.cursor[c], half, key);
    if (!keyed) {
        return;
    }
    if (keyed->view) {
        plot.view = *keyed->view;
        drawPlot(controls);
    }
    AppState& state = shell.state();
    const display::RecordLayout shown = plot.layout();
    state.CursorColour = kCursorColours;
    state.CursorX[c] = static_cast<float>(shown.xOf(keyed->record));
    state.CursorPanel[c] = shown.halfOf(keyed->record);
    plot.cursor[c] = keyed->record;
    showCursors(controls);
    announceReading(controls, showCursorReadouts(shell, controls), index, c);
}

display::CursorReadouts showCursorReadouts(Shell& shell, DisplayControls& controls) {
    const AppState& state = shell.state();
    const display::Plot& plot = controls.plot;
    const std::string symbol = controls.currencySymbol();
    const display::CursorReadouts out = display::cursorReadouts(
        plot.records, {plot.cursor[0].value_or(0), plot.cursor[1].value_or(0)},
        plot.pricesWith(state.KwhPrice), symbol);
    for (std::size_t i = 0; i < 2; ++i) {
        setText(controls.Timing.at(i), out.timing[i]);
    }
    for (std::size_t i = 0; i < 6; ++i) {
        setText(controls.Value.at(i), out.value[i]);
    }
    setText(controls.Label6, out.period);
    setText(controls.CostChan1, out.costChan1);
    setText(controls.CostChan2, out.costChan2);
    const std::size_t red = plot.cursor[0].value_or(0);
    const std::size_t blue = plot.cursor[1].value_or(0);
    showClockTimes(controls, red, blue, std::min(red, blue), std::max(red, blue));
    return out;
}

}  // namespace tessaran

#include "display/Cursors.h"

#include <QLabel>
#include <algorithm>

#include "display/Readouts.h"
#include "display/RecordLayout.h"
#include "platform/Text.h"

namespace tessaran {

namespace {

const std::array<Rgb, 2> kCursorColours{Rgb{255, 0, 0}, Rgb{0, 0, 255}};

void setText(QLabel* label, const std::string& text) {
    if (label != nullptr) {
        label->setText(toQString(text));
    }
}

}  // namespace

void PictureMouseDown(Shell& shell, DisplayControls& controls, int index, int button, double x) {
    if ((button != 1 && button != 2) || index < 0 || index > 5) {
        return;
    }
    AppState& state = shell.state();
    const auto c = static_cast<std::size_t>(button - 1);
    const int half = index % 2;
    // A press on a panel's border still places the cursor, at the nearest edge of the area.
    x = x > 0.0 ? std::min(x, display::kScaleWidth) : 0.0;

    state.CursorColour = kCursorColours;
    const Rgb rgb = state.CursorColour[c];
    const QColor colour(rgb.red, rgb.green, rgb.blue);
    // The lines lie over the retained graph: moving one uncovers what it hid.
    for (int i = 0; i < 6; ++i) {
        if (GraphPanel* panel = controls.Picture1.at(i)) {
            if (i % 2 == half) {
                panel->setOverlayLine(static_cast<int>(c), x, colour);
            } else {
                panel->setOverlayLine(static_cast<int>(c), std::nullopt, colour);
            }
        }
    }
    state.CursorX[c] = static_cast<float>(x);
    state.CursorPanel[c] = half;

    const std::string symbol = controls.Text1 ? toCp1252(controls.Text1->text()) : std::string();
    const display::CursorReadouts out =
        display::cursorReadouts(state.LoadedData,
                                {display::CursorPlace{state.CursorPanel[0], state.CursorX[0]},
                                 display::CursorPlace{state.CursorPanel[1], state.CursorX[1]}},
                                state.KwhPrice, symbol);
    for (std::size_t i = 0; i < 2; ++i) {
        setText(controls.Timing.at(i), out.timing[i]);
    }
    for (std::size_t i = 0; i < 6; ++i) {
        setText(controls.Value.at(i), out.value[i]);
    }
    setText(controls.Label6, out.period);
    setText(controls.CostChan1, out.costChan1);
    setText(controls.CostChan2, out.costChan2);
}

}  // namespace tessaran

#pragma once

#include "display/CursorKeys.h"
#include "display/DisplayControls.h"
#include "display/Readouts.h"
#include "state/Shell.h"

namespace tessaran {

// A mouse press on graph panel `index` (0 to 5) at user x: the left button (1) places the red
// cursor, the right button (2) the blue one, on the record that x's pixel column reads; every
// readout is then recomputed from both cursors. The middle button (4) returns the panels to
// the whole record. Other buttons do nothing. Connect it to every panel's mousePressed signal.
void Picture1_MouseDown(Shell& shell, DisplayControls& controls, int index, int button, double x);

// A key on graph panel `index` while it has the focus: the movement keys place and move the red
// cursor (the blue one with `blue`) a record, a tenth of the view, or to either end, the view
// following it; + and - zoom about the red cursor (about the panel's middle while it is not in
// view). The readouts are then those of a press on the cursor's record, and the panel itself
// says the reading (see GraphPanel::announceReading). Connect it to every panel's keyPressed
// signal.
void Picture1_KeyDown(Shell& shell, DisplayControls& controls, int index, display::PanelKey key,
                      bool blue);

// Every readout recomputed from both cursors' records; the texts shown.
display::CursorReadouts showCursorReadouts(Shell& shell, DisplayControls& controls);

}  // namespace tessaran

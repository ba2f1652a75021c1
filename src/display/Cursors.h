#pragma once

#include "display/DisplayControls.h"
#include "state/Shell.h"

namespace tessaran {

// A mouse press on graph panel `index` (0 to 5) at user x: the left button (1) places the red
// cursor, the right button (2) the blue one, on the record that x's pixel column reads; every
// readout is then recomputed from both cursors. The middle button (4) returns the panels to
// the whole record. Other buttons do nothing. Connect it to every panel's mousePressed signal.
void Picture1_MouseDown(Shell& shell, DisplayControls& controls, int index, int button, double x);

}  // namespace tessaran

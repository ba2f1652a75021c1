#pragma once

#include "state/Shell.h"
#include "display/DisplayControls.h"

namespace tessaran {

// A mouse press on graph panel `index` (0 to 5) at user x: the left button (1) places the red
// cursor, the right button (2) the blue one, on the three panels of the half pressed; every
// readout is then recomputed from both cursors. Other buttons do nothing. Connect it to every
// panel's mousePressed signal.
void PictureMouseDown(Shell& shell, DisplayControls& controls, int index, int button, double x);

}  // namespace tessaran

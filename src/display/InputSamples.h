#pragma once

#include "display/DisplayControls.h"
#include "state/Shell.h"

namespace tessaran {

// The loader: reads the data file of the current slot, draws the six panels and shows the
// whole-record figures. Handles its own failures.
void InputSamples(Shell& shell, DisplayControls& controls);

}  // namespace tessaran

#pragma once

#include "display/DisplayControls.h"
#include "state/Shell.h"

namespace tessaran {

// The loader: reads the data file of the current slot, draws the six panels and shows the
// whole-record figures. Handles its own failures.
void InputSamples(Shell& shell, DisplayControls& controls);

// Draws a stretch of records that no one data file holds, exactly as the loader draws a file,
// with the stretch's own clock times. Reads no file and fails in no way of its own.
void InputStretch(Shell& shell, DisplayControls& controls, const display::Stretch& stretch);

}  // namespace tessaran

#pragma once
// The main window's " Excel Format" command over the spreadsheet copy of export/.

#include "state/Shell.h"

namespace tessaran {

// Writes the copy of the current slot's data file and tells the user where it went. Reports its
// own failures on the error screen; a failed export leaves the data file and any earlier copy
// whole.
void ExcelIt(Shell& shell);
// The same for the data file at `dataPath` (a stretch of the archive written as one).
void ExcelIt(Shell& shell, const std::string& dataPath);

}  // namespace tessaran

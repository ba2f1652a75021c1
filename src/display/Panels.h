#pragma once
// Drawing the view into the six panels, and the handlers that change the view: the wheel
// zooms and pans, the middle button returns to the whole record, and the pointer resting on
// a panel reads the record under it.

#include <QString>
#include <cstddef>

#include "display/DisplayControls.h"
#include "state/Shell.h"

namespace tessaran {

// Draws the plot's view from nothing: start markers, the volts trace over its yellow line, the
// two current channels, and the cursors that lie in the view.
void drawPlot(DisplayControls& controls);

// Puts each placed cursor's line where its record is drawn, or nowhere when it is outside the
// view.
void showCursors(DisplayControls& controls);

// The wheel over panel `index`: zoom about the record under `column`, or pan.
void Picture1_MouseWheel(DisplayControls& controls, int index, int notches, bool pan, int column);

// Back to the whole record (the middle button).
void showWholeRecord(DisplayControls& controls);

// The clock times in the tooltips of the cursors' times (after the tooltip's own text) and of
// the period: the records of the red and the blue cursor, and the first and last of the period.
void showClockTimes(DisplayControls& controls, std::size_t red, std::size_t blue, std::size_t first,
                    std::size_t last);

// The tooltip of `column` of panel `index`.
QString Picture1_ToolTip(const DisplayControls& controls, int index, int column);

}  // namespace tessaran

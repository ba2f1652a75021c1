#pragma once
// The charts of the voltage report: each day's lowest, mean and highest reading with the limits
// drawn across, and the readings per whole volt. One builder for the window and the PDF, so both
// show the same charts.

#include <QtCharts/QChart>

#include "voltage/VoltageReport.h"

namespace tessaran::voltage {

inline const QColor kLowestColour(0, 90, 200);
inline const QColor kMeanColour(40, 40, 40);
inline const QColor kHighestColour(200, 30, 30);
inline const QColor kLimitColour(230, 120, 0);

// A new chart of the report's days.
QChart* makeDayChart(const VoltageReport& report);
// A new chart of the histogram, the limits' volts marked.
QChart* makeHistogramChart(const VoltageReport& report);

}  // namespace tessaran::voltage

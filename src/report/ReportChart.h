#pragma once
// The bar chart of the report: each day's energy, channel 1 beside channel 2. One builder for
// the window and the page, so both show the same chart.

#include <QtCharts/QChart>

#include "report/DayReport.h"

namespace tessaran::report {

inline const QColor kChannel1Colour(0, 90, 200);
inline const QColor kChannel2Colour(230, 120, 0);

// A new chart of the report's days; partial days' bars are drawn paler.
QChart* makeChart(const DayReport& report);

}  // namespace tessaran::report

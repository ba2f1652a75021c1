#pragma once
// The bar chart of the report: each day's energy, channel 1 beside channel 2. One builder for
// the window and the page, so both show the same chart.

#include <QtCharts/QChart>

#include "report/DayReport.h"

namespace tessaran::report {

inline const QColor kChannel1Colour(0, 90, 200);
inline const QColor kChannel2Colour(230, 120, 0);

// A new chart of the report's days, for a view `width` pixels wide; partial days' bars are
// drawn paler. Under tariffs each day has a bar a tariff, stacked by its bands.
QChart* makeChart(const DayReport& report, int width);

}  // namespace tessaran::report

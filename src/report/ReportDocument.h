#pragma once
// The report laid out on pages, for the PDF and the printer: the header, the chart and the
// table, on one page when they fit, the table going on over further pages when they do not.

#include <QString>

#include "report/DayReport.h"

class QPagedPaintDevice;

namespace tessaran::report {

// Paints the report onto `device`; false when the device cannot be painted on.
bool paintReport(QPagedPaintDevice& device, const DayReport& report);

// Writes the report as an A4 portrait PDF to `path`, replacing the file only when the whole
// document was written. False when it could not be written.
bool writePdf(const QString& path, const DayReport& report);

}  // namespace tessaran::report

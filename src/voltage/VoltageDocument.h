#pragma once
// The voltage report laid out on A4 pages for the PDF a user sends to the network operator: what
// was read and over which days, the limits and where they come from, how the readings were
// taken, the counts, the chart, each week's verdict and the events.

#include <QString>
#include <string>

#include "voltage/VoltageReport.h"

class QPagedPaintDevice;

namespace tessaran::voltage {

// What the report names: "File" or "Logger", and the file or the logger (Windows-1252).
struct ReportSource {
    std::string label;
    std::string name;
};

bool paintVoltageReport(QPagedPaintDevice& device, const VoltageReport& report,
                        const ReportSource& source);

// Writes the report as an A4 portrait PDF to `path`, replacing the file only when the whole
// document was written. False when it could not be written.
bool writeVoltagePdf(const QString& path, const VoltageReport& report, const ReportSource& source);

}  // namespace tessaran::voltage

#pragma once
// Data lines for the report tests.

#include "display/Fixtures.h"
#include "report/DayReport.h"
#include "support/TimeZone.h"

#include <memory>

namespace tessaran::testing {

inline constexpr const char* kDownloadPath = "C:\\DATA\\TESSARAN 09JUN04 00-30-00.TXT";

// 1500 records downloaded at 00:30 on 9 June 2004 (summer time), restarted at record 10:
// records 10 to 29 are 23:40 to 23:59 on 7 June, 30 to 1469 all of 8 June, 1470 to 1499
// 00:00 to 00:29 on 9 June. 230 V, 6 A and 1 A, with a few records that stand out.
inline std::string twoMidnightsLine() {
    return dataLine(1500, [](std::size_t k) {
        datafile::SampleRecord r{k == 0 || k == 10 ? 1 : 0, 230, 600, 100};
        if (k == 15) {
            r.volts = 250;
        } else if (k == 100) {
            r.ampsC1 = 1000;
        } else if (k == 1475) {
            r.volts = 210;
        } else if (k == 1480) {
            r.ampsC2 = 300;
        }
        return r;
    });
}

// A report's input together with the records it points at, read from a data line.
struct ReportCase {
    std::unique_ptr<datafile::Records> records;
    report::ReportInput input;

    operator const report::ReportInput&() const { return input; }
};

inline ReportCase reportInput(const std::string& path, std::string_view line) {
    ReportCase c{std::make_unique<datafile::Records>(line), {}};
    c.input.path = path;
    c.input.name = path.substr(
        path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1);
    c.input.records = c.records.get();
    c.input.price = 1500;
    c.input.symbol = std::string(1, '\xA3');
    return c;
}

}  // namespace tessaran::testing

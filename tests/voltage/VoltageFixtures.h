#pragma once
// Records of chosen readings, dated from a chosen local start or undated, for the voltage tests.

#include <QDateTime>
#include <memory>
#include <vector>

#include "datafile/ClockTime.h"
#include "datafile/DataFile.h"
#include "datafile/Records.h"
#include "display/Fixtures.h"

namespace tessaran::testing {

// Readings as a data line; a session begins at record 0 and at each record in `restarts`.
inline std::string voltsLine(const std::vector<double>& volts,
                             const std::vector<std::size_t>& restarts = {}) {
    return dataLine(volts.size(), [&](std::size_t k) {
        const bool restart =
            k == 0 || std::find(restarts.begin(), restarts.end(), k) != restarts.end();
        return datafile::SampleRecord{restart ? 1 : 0, static_cast<long long>(volts[k]), 0, 0};
    });
}

// `count` readings of `volts`.
inline std::vector<double> steady(std::size_t count, double volts) {
    return std::vector<double>(count, volts);
}

// The clock of `records` whose first record was taken at local time `first`.
inline datafile::ClockTime datedFrom(const QDateTime& first, std::size_t records) {
    return datafile::ClockTime(first.addSecs(60 * static_cast<qint64>(records)), records, 0);
}

inline QDateTime local(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

}  // namespace tessaran::testing

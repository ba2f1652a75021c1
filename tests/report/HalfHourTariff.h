#pragma once
// A tariff of 48 half-hour bands, as dynamic tariffs price a day: more bands than a table
// has room for as columns.

#include <QString>
#include <QTime>
#include <string>

namespace tessaran::testing {

// Bands "00:00" to "23:30" at prices from 5.00p to 28.50p a kWh, from `from` on.
inline std::string halfHourTariff(const std::string& from) {
    std::string rates;
    for (int band = 0; band < 48; ++band) {
        const QString start = QTime(0, 0).addSecs(band * 1800).toString("hh:mm");
        const QString end = QTime(0, 0).addSecs((band + 1) * 1800 % 86400).toString("hh:mm");
        rates += (band == 0 ? "" : ",\n") +
                 QStringLiteral(R"({"name": "%1", "from": "%1", "to": "%2", "per_kwh": %3})")
                     .arg(start, end)
                     .arg(500 + 50 * ((band * 7) % 48))
                     .toStdString();
    }
    return R"({"name": "Half-hourly", "periods": [{"from": ")" + from + R"(", "rates": [)" + rates +
           "]}]}";
}

}  // namespace tessaran::testing

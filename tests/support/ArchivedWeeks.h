#pragma once
// A simulated logger's days in an archive: a one-chip ring downloaded every day, each download
// imported as the history window's "Add data files..." would, with the truth beside it: every
// record the archive holds, by the local date its clock time falls on.

#include <QDate>
#include <QDateTime>
#include <map>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "energy/Energy.h"
#include "support/RingLogger.h"

namespace tessaran::testing {

class ArchivedWeeks {
  public:
    static constexpr int kSeconds = 17;  // past the minute of each download
    static constexpr long long kPrice = 750;

    // `days` downloads a day apart into `folder`, imported into `logger` of the archive at
    // `location`; the logger started its ring at `start` (local time).
    ArchivedWeeks(const QString& folder, const QString& location, int days,
                  const std::string& logger = archive::kDefaultLoggerName,
                  const QDateTime& start = QDateTime(QDate(2026, 10, 17), QTime(20, 0)),
                  unsigned seed = 11)
        : ring(1, seed, start, kPrice), folder_(folder), location_(location), logger_(logger) {
        for (int d = 0; d < days; ++d) {
            ring.run(1440);
            downloadAndImport();
        }
    }

    // Downloads the ring now and imports the file.
    const RingDownload& downloadAndImport() {
        if (firstHeld_ < 0) {
            firstHeld_ = static_cast<long long>(ring.truth().size() - ring.capacity());
        }
        downloads.push_back(ring.download(folder_, kSeconds));
        const RingDownload& d = downloads.back();
        archive::Archive(location_).import(logger_, {d.name, d.price, d.dataLine});
        return d;
    }

    // The clock time the archive gives a record: the download's rule, which puts the newest
    // record in the minute before the download's moment.
    static std::int64_t datedMs(const TakenRecord& record) {
        return record.takenMs + kSeconds * 1000 - 60'000;
    }

    // The records the archive holds, by the local date of their clock time.
    std::map<QDate, std::vector<TakenRecord>> byDate() const {
        std::map<QDate, std::vector<TakenRecord>> days;
        for (std::size_t r = static_cast<std::size_t>(firstHeld_); r < ring.truth().size(); ++r) {
            const TakenRecord& record = ring.truth()[r];
            days[QDateTime::fromMSecsSinceEpoch(datedMs(record)).date()].push_back(record);
        }
        return days;
    }

    // A day's energy of a channel (0 or 1) in whole watt-hours, straight from the fields.
    static long long wattHours(const std::vector<TakenRecord>& records, int channel) {
        long long hundredths = 0;
        for (const TakenRecord& r : records) {
            hundredths += (channel == 0 ? r.fields.ampsC1 : r.fields.ampsC2) * r.fields.volts;
        }
        return hundredths / 6000;
    }

    RingLogger ring;
    std::vector<RingDownload> downloads;

  private:
    QString folder_;
    QString location_;
    std::string logger_;
    long long firstHeld_ = -1;  // the first record of the truth any download held
};

}  // namespace tessaran::testing

#pragma once
// An archive as a household's logger makes it: a download every morning at 08:00 for weeks,
// each the last two days of the logger's memory, and one restart. The logger was off from
// 13:30 to 14:00 on the sixth day; the records of that morning after the download, 08:00 to
// 13:29, are in no download's last session, so they stay undated beside that day.

#include <QDate>
#include <QDateTime>
#include <vector>

#include "archive/Archive.h"
#include "datafile/DataFile.h"

namespace tessaran::testing {

inline constexpr std::size_t kRecordsADownload = 2880;

// Readings that differ from minute to minute, as the merge matches downloads by content.
inline datafile::SampleRecord readingAt(qint64 minute, bool sessionStart) {
    const auto hash = static_cast<unsigned>((minute * 2654435761LL) >> 7);
    return {sessionStart ? 1 : 0, 225 + static_cast<int>(hash % 21),
            50 + static_cast<int>((hash >> 5) % 1200), 20 + static_cast<int>((hash >> 13) % 400)};
}

// `days` downloads, the first at 08:00 on `first` (local time).
inline std::vector<archive::DataFileContent> dailyDownloads(const QDate& first, int days) {
    struct Minute {
        qint64 minute;  // since the epoch
        bool start;
    };
    const qint64 begin = QDateTime(first.addDays(-2), QTime(8, 0)).toSecsSinceEpoch() / 60;
    const qint64 off = QDateTime(first.addDays(5), QTime(13, 30)).toSecsSinceEpoch() / 60;
    const qint64 on = off + 30;
    const qint64 end = QDateTime(first.addDays(days - 1), QTime(8, 0)).toSecsSinceEpoch() / 60;
    std::vector<Minute> memory;
    for (qint64 m = begin; m < end; ++m) {
        if (m < off || m >= on) {
            memory.push_back({m, m == begin || m == on});
        }
    }
    std::vector<archive::DataFileContent> downloads;
    for (int d = 0; d < days; ++d) {
        const QDateTime moment(first.addDays(d), QTime(8, 0));
        const qint64 at = moment.toSecsSinceEpoch() / 60;
        std::size_t last = 0;
        while (last < memory.size() && memory[last].minute < at) {
            ++last;
        }
        std::string line;
        for (std::size_t k = last > kRecordsADownload ? last - kRecordsADownload : 0; k < last;
             ++k) {
            line += datafile::recordText(readingAt(memory[k].minute, memory[k].start));
        }
        downloads.push_back(
            {moment.toString("'Tessaran 'ddMMMyy hh-mm-ss'.txt'").toStdString(), 1500, line});
    }
    return downloads;
}

}  // namespace tessaran::testing

#include "history/HistoryStretch.h"

namespace tessaran::history {

namespace {
constexpr std::int64_t kMSecsPerMinute = 60'000;

std::string isoDate(const QDate& date) {
    return date.toString(Qt::ISODate).toStdString();
}
}  // namespace

std::string rangeText(const StretchChoice& choice) {
    return isoDate(choice.from) + " to " + isoDate(choice.to);
}

std::string stretchFileName(const StretchChoice& choice) {
    return "Tessaran archive " + rangeText(choice) + ".txt";
}

std::vector<datafile::DatedRun> datedRuns(const std::vector<archive::ArchivedRecord>& records) {
    std::vector<datafile::DatedRun> runs;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const std::optional<std::int64_t>& time = records[r].timeMs;
        if (!time) {
            continue;
        }
        if (!runs.empty()) {
            datafile::DatedRun& last = runs.back();
            const auto expected =
                last.firstMSecs + static_cast<std::int64_t>(last.count) * kMSecsPerMinute;
            if (last.first + last.count == r && *time == expected) {
                ++last.count;
                continue;
            }
        }
        runs.push_back({r, 1, *time});
    }
    return runs;
}

display::Stretch panelStretch(const archive::Stretch& stretch, const StretchChoice& choice) {
    display::Stretch shown;
    shown.key = choice.logger + "\n" + stretchFileName(choice);
    shown.name = rangeText(choice);
    shown.dataLine = stretch.dataLine();
    shown.price = stretch.records.empty() ? 0 : stretch.records.back().price;
    shown.clock = datafile::ClockTime::ofRuns(stretch.records.size(), datedRuns(stretch.records));
    return shown;
}

display::Summary historySummary(const archive::Stretch& history) {
    const display::Stretch shown = panelStretch(history, {});
    return display::summarize(datafile::Records(shown.dataLine), shown.price, shown.clock);
}

}  // namespace tessaran::history

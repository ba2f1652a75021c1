#pragma once
// What the archive must hold after a set of downloads of a RingLogger, worked out from the
// logger's own truth rather than from the merge: every downloaded record once, in the order
// taken; dated where some download held it in its last session, less than a minute before the
// time it was taken; sessions counted from 1 (a new one at each restart and after each gap no
// download covers); the price of the earliest download holding it.

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "archive/Archive.h"
#include "archive/Merge.h"
#include "support/RingLogger.h"

namespace tessaran::testing {

inline archive::DataFileContent contentOf(const RingDownload& d) {
    return {d.path.toStdString(), d.price, d.dataLine};
}

inline std::vector<std::string> historyText(const std::vector<archive::ArchivedRecord>& records) {
    std::vector<std::string> lines;
    for (const archive::ArchivedRecord& record : records) {
        lines.push_back(datafile::recordText(record.fields) + " " +
                        (record.timeMs ? std::to_string(*record.timeMs) : "-") + " s" +
                        std::to_string(record.session) + " p" + std::to_string(record.price));
    }
    return lines;
}

inline void expectHistoryIsTheTruth(archive::Archive& archive, const std::string& logger,
                                    const RingLogger& ring,
                                    const std::vector<RingDownload>& downloads) {
    std::set<std::size_t> held;
    std::set<std::size_t> dated;
    std::map<std::size_t, std::pair<std::int64_t, long long>> price;  // (moment, price)
    for (const RingDownload& d : downloads) {
        const std::int64_t moment = d.momentMs.value_or(archive::kNoMoment);
        for (std::size_t j = 0; j < d.taken.size(); ++j) {
            const std::size_t t = d.taken[j];
            held.insert(t);
            if (d.momentMs && j >= d.lastSessionFirst) {
                dated.insert(t);
            }
            const auto candidate = std::make_pair(moment, d.price);
            const auto found = price.find(t);
            if (found == price.end() || candidate < found->second) {
                price[t] = candidate;
            }
        }
    }
    const std::vector<archive::ArchivedRecord> history = archive.history(logger);
    ASSERT_EQ(history.size(), held.size()) << "every downloaded record once";
    std::size_t at = 0;
    int session = 0;
    std::optional<std::size_t> previous;
    for (const std::size_t t : held) {
        const TakenRecord& truth = ring.truth()[t];
        const archive::ArchivedRecord& record = history[at++];
        if (!previous || *previous + 1 != t || ring.truth()[*previous].session != truth.session) {
            ++session;
        }
        previous = t;
        SCOPED_TRACE("record " + std::to_string(at - 1) + " (taken " + std::to_string(t) + ")");
        ASSERT_EQ(datafile::recordText(record.fields), datafile::recordText(truth.fields));
        ASSERT_EQ(record.dated(), dated.count(t) == 1);
        if (record.timeMs) {
            const std::int64_t early = truth.takenMs - *record.timeMs;
            ASSERT_TRUE(early >= 0 && early < 60'000) << early << " ms early";
        }
        ASSERT_EQ(record.session, session);
        ASSERT_EQ(record.price, price[t].second);
    }
}

}  // namespace tessaran::testing

#include "archive/Merge.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "archive/Alignment.h"

namespace tessaran::archive {

using alignment::Alignment;
using alignment::contentHash;
using alignment::kPhaseTolerance;
using alignment::TimeLine;

namespace {

bool earlier(std::int64_t source, std::int64_t value, std::int64_t otherSource,
             std::int64_t otherValue) {
    return std::tie(source, value) < std::tie(otherSource, otherValue);
}

// Gives every session of the island the one time line that ranks first among those dating it.
void retime(Island& island) {
    std::size_t start = 0;
    while (start < island.size()) {
        std::size_t end = start + 1;
        while (end < island.size() && !island[end].fields.startsSession()) {
            ++end;
        }
        bool any = false;
        std::int64_t source = kNoMoment;
        std::int64_t base = 0;  // the time of position 0 on the chosen line
        for (std::size_t p = start; p < end; ++p) {
            const HistoryRecord& record = island[p];
            if (!record.dated) {
                continue;
            }
            const std::int64_t recordBase =
                record.timeMs - static_cast<std::int64_t>(p) * kMinuteMs;
            if (!any || earlier(record.timeSource, recordBase, source, base)) {
                any = true;
                source = record.timeSource;
                base = recordBase;
            }
        }
        for (std::size_t p = start; any && p < end; ++p) {
            HistoryRecord& record = island[p];
            if (record.dated) {
                record.timeMs = base + static_cast<std::int64_t>(p) * kMinuteMs;
                record.timeSource = source;
            }
        }
        start = end;
    }
}

// A dated record `gap` places before an island's first record.
struct Lead {
    std::int64_t timeMs = 0;
    std::int64_t gap = 0;
};

// Whether the dated records of the island (after `lead`, where there is one) follow each other
// in time: a record k places after another lies at least k - 1 minutes later (one minute apart
// in a session, more across a switch-off).
bool timesIncrease(const Island& island, const std::optional<Lead>& lead) {
    std::optional<std::int64_t> previous;  // the place of the last dated record, and its time
    std::int64_t previousMs = 0;
    if (lead) {
        previous = -lead->gap;
        previousMs = lead->timeMs;
    }
    for (std::size_t p = 0; p < island.size(); ++p) {
        if (!island[p].dated) {
            continue;
        }
        const auto at = static_cast<std::int64_t>(p);
        if (previous && island[p].timeMs - previousMs <= (at - *previous - 1) * kMinuteMs) {
            return false;
        }
        previous = at;
        previousMs = island[p].timeMs;
    }
    return true;
}

// Download record j as the history would keep it.
HistoryRecord incomingRecord(const Download& download, const TimeLine& line, std::size_t j) {
    HistoryRecord incoming;
    incoming.fields = download.records[j];
    incoming.dated = line.dated(j);
    if (incoming.dated) {
        incoming.timeMs = line.timeOf(j, download.records.size());
        incoming.timeSource = line.rank;
    }
    incoming.price = download.price;
    incoming.priceSource = line.moment;
    return incoming;
}

// Adds what `incoming` says of a record to `kept`, which holds the same fields.
void combine(HistoryRecord& kept, const HistoryRecord& incoming, std::int64_t position) {
    if (incoming.dated) {
        const std::int64_t incomingBase = incoming.timeMs - position * kMinuteMs;
        const std::int64_t keptBase = kept.timeMs - position * kMinuteMs;
        if (!kept.dated || earlier(incoming.timeSource, incomingBase, kept.timeSource, keptBase)) {
            kept.timeMs = incoming.timeMs;
            kept.timeSource = incoming.timeSource;
        }
        kept.dated = true;
    }
    if (earlier(incoming.priceSource, incoming.price, kept.priceSource, kept.price)) {
        kept.priceSource = incoming.priceSource;
        kept.price = incoming.price;
    }
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The island a merge makes. Only the sessions from the one holding the download's first record
// on can change, so when the download lies within one island or runs on past its end (the
// common case: the newest download of a logger) the records before them are kept as they are
// and only the tail is rebuilt. A download that joins islands, or reaches before one, rebuilds
// the island it makes whole.
struct Combined {
    std::size_t primary = kNone;  // the island whose first `keep` records stay as they are
    std::size_t keep = 0;
    Island tail;
    std::vector<bool> filled;
    std::ptrdiff_t downloadAt = 0;      // the tail's place of the download's first record
    std::vector<std::ptrdiff_t> shift;  // by island: where its first record lands; -1 not joined
};

Combined combinedOf(const LoggerHistory& history,
                    const std::vector<std::pair<std::size_t, Alignment>>& aligned, std::size_t n,
                    Refusal& refusal) {
    Combined combined;
    combined.shift.assign(history.islands.size(), -1);
    if (aligned.size() == 1 && aligned[0].second.offset >= 0) {
        const Island& island = history.islands[aligned[0].first];
        auto from = static_cast<std::size_t>(aligned[0].second.offset);
        while (from > 0 && !island[from].fields.startsSession()) {
            --from;
        }
        combined.primary = aligned[0].first;
        combined.keep = from;
        // At the size it will have once the download is added, so it is never grown by copying.
        combined.tail.reserve(
            std::max(island.size(), static_cast<std::size_t>(aligned[0].second.offset) + n) - from);
        combined.tail.assign(island.begin() + static_cast<std::ptrdiff_t>(from), island.end());
        combined.filled.assign(combined.tail.size(), true);
        combined.downloadAt = aligned[0].second.offset - static_cast<std::ptrdiff_t>(from);
        combined.shift[aligned[0].first] = 0;
        return combined;
    }
    // Positions counted from the download's first record: island i's record p is at p - offset.
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(n);
    for (const auto& [index, place] : aligned) {
        lo = std::min(lo, -place.offset);
        hi =
            std::max(hi, static_cast<std::ptrdiff_t>(history.islands[index].size()) - place.offset);
    }
    combined.tail.resize(static_cast<std::size_t>(hi - lo));
    combined.filled.assign(combined.tail.size(), false);
    combined.downloadAt = -lo;
    for (const auto& [index, place] : aligned) {
        const Island& island = history.islands[index];
        combined.shift[index] = -place.offset - lo;
        for (std::size_t p = 0; p < island.size(); ++p) {
            const auto at =
                static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + combined.shift[index]);
            if (!combined.filled[at]) {
                combined.tail[at] = island[p];
                combined.filled[at] = true;
            } else if (!(combined.tail[at].fields == island[p].fields)) {
                refusal = Refusal::JoinsDisagreeing;
                return combined;
            } else {
                combine(combined.tail[at], island[p], static_cast<std::int64_t>(at));
            }
        }
    }
    return combined;
}

// The check before a merge is committed: the island's times follow each other, and dated
// islands kept apart share no minute.
Refusal checkCombined(const LoggerHistory& history, const Combined& combined) {
    std::optional<std::size_t> before;  // the last dated record kept before the tail
    if (combined.primary != kNone) {
        const Island& island = history.islands[combined.primary];
        for (std::size_t p = combined.keep; p-- > 0;) {
            if (island[p].dated) {
                before = p;
                break;
            }
        }
    }
    // The tail after the last dated record kept before it, undated records in between keeping
    // the gap (never copied: the tail may hold years of one session).
    std::optional<Lead> lead;
    if (before) {
        lead = Lead{history.islands[combined.primary][*before].timeMs,
                    static_cast<std::int64_t>(combined.keep - *before)};
    }
    if (!timesIncrease(combined.tail, lead)) {
        return Refusal::OutOfOrder;
    }
    std::vector<TimeRange> ranges;
    for (std::size_t i = 0; i < history.islands.size(); ++i) {
        if (combined.shift[i] < 0) {
            if (const auto range = datedTimeRange(history.islands[i])) {
                ranges.push_back(*range);
            }
        }
    }
    std::optional<TimeRange> range = datedTimeRange(combined.tail);
    if (before) {
        const Island& island = history.islands[combined.primary];
        const auto first = std::find_if(island.begin(), island.end(),
                                        [](const HistoryRecord& record) { return record.dated; });
        range = TimeRange{first->timeMs, range ? range->last : island[*before].timeMs};
    }
    if (range) {
        ranges.push_back(*range);
    }
    return rangesApart(std::move(ranges)) ? Refusal::None : Refusal::DiffersInContent;
}

}  // namespace

std::optional<TimeRange> datedTimeRange(const Island& island) {
    // Dated records are in time order, so the first and the last dated ones bound the range.
    const auto first = std::find_if(island.begin(), island.end(),
                                    [](const HistoryRecord& record) { return record.dated; });
    if (first == island.end()) {
        return std::nullopt;
    }
    const auto last = std::find_if(island.rbegin(), island.rend(),
                                   [](const HistoryRecord& record) { return record.dated; });
    return TimeRange{first->timeMs, last->timeMs};
}

bool rangesApart(std::vector<TimeRange> ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const TimeRange& a, const TimeRange& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first <= ranges[i - 1].last) {
            return false;
        }
    }
    return true;
}

std::int64_t timeRank(const Download& download) {
    if (!download.momentMs) {
        return kNoMoment;
    }
    switch (download.kind) {
        case Dating::Corrected:
            return *download.momentMs - kRankShift;
        case Dating::EarlierHour:
            return *download.momentMs + kRankShift;
        default:
            return *download.momentMs;
    }
}

std::string refusalReason(Refusal refusal) {
    switch (refusal) {
        case Refusal::DiffersInContent:
            return "its records overlap the logger's history in time but differ in content";
        case Refusal::OutOfOrder:
            return "its clock times put the logger's records out of order";
        case Refusal::JoinsDisagreeing:
            return "it joins two stretches of the logger's history that disagree";
        case Refusal::None:
            break;
    }
    return {};
}

std::vector<std::size_t> sortIslands(std::vector<Island>& islands) {
    struct Keyed {
        bool undated;
        std::int64_t first;
        std::uint64_t hash;
        std::size_t size;
        std::size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(islands.size());
    for (std::size_t i = 0; i < islands.size(); ++i) {
        const Island& island = islands[i];
        const auto range = datedTimeRange(island);
        const std::uint64_t hash =
            range ? 0 : contentHash(island.size(), [&](std::size_t p) { return island[p].fields; });
        keyed.push_back({!range, range ? range->first : 0, hash, island.size(), i});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.undated, a.first, a.hash, a.size) <
               std::tie(b.undated, b.first, b.hash, b.size);
    });
    std::vector<Island> sorted;
    sorted.reserve(islands.size());
    std::vector<std::size_t> newIndex(islands.size());
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        newIndex[keyed[k].index] = k;
        sorted.push_back(std::move(islands[keyed[k].index]));
    }
    islands = std::move(sorted);
    return newIndex;
}

std::vector<int> sessionNumbers(const LoggerHistory& history) {
    std::vector<int> numbers;
    int session = 0;
    for (const Island& island : history.islands) {
        for (std::size_t p = 0; p < island.size(); ++p) {
            if (p == 0 || island[p].fields.startsSession()) {
                ++session;
            }
            numbers.push_back(session);
        }
    }
    return numbers;
}

namespace {

// The islands the download shares records with, and where: by content or clock time, else by
// the reading of most overlap where only repeated values are shared (counted in `assumed`).
std::vector<std::pair<std::size_t, Alignment>> alignedIslands(const LoggerHistory& history,
                                                              const Download& download,
                                                              const TimeLine& line,
                                                              std::size_t& assumed) {
    const auto runs = alignment::distinctiveRuns(download);
    std::vector<std::pair<std::size_t, Alignment>> aligned;
    for (std::size_t i = 0; i < history.islands.size(); ++i) {
        if (const auto found = alignment::align(history.islands[i], download, line, runs)) {
            aligned.emplace_back(i, *found);
        }
    }
    if (!aligned.empty()) {
        return aligned;
    }
    for (std::size_t i = 0; i < history.islands.size(); ++i) {
        const auto found = alignment::assumedAlignment(history.islands[i], download, line);
        if (found && (aligned.empty() || found->overlap > aligned[0].second.overlap)) {
            aligned = {{i, *found}};
        }
    }
    assumed = aligned.empty() ? 0 : aligned[0].second.overlap;
    return aligned;
}

// Adds the download's records to the island being made.
void addRecords(Combined& combined, const Download& download, const TimeLine& line,
                MergeResult& result) {
    const std::size_t n = download.records.size();
    const auto end = static_cast<std::size_t>(combined.downloadAt) + n;
    if (combined.tail.size() < end) {
        combined.tail.resize(end);
        combined.filled.resize(end, false);
    }
    for (std::size_t j = 0; j < n; ++j) {
        const auto at = static_cast<std::size_t>(combined.downloadAt) + j;
        const HistoryRecord incoming = incomingRecord(download, line, j);
        if (!combined.filled[at]) {
            combined.tail[at] = incoming;
            combined.filled[at] = true;
            ++result.newRecords;
        } else {
            if (incoming.dated && !combined.tail[at].dated) {
                ++result.newlyDated;
            }
            combine(combined.tail[at], incoming, static_cast<std::int64_t>(at));
        }
    }
    retime(combined.tail);
}

// Commits the island made: the islands not joined as they are, then it, in history order; says
// where every island and the download now lie.
void commit(LoggerHistory& history, Combined& combined, MergeResult& result) {
    std::vector<Island> islands;
    std::vector<Placement> moved(history.islands.size());
    islands.reserve(history.islands.size() + 1);
    std::size_t made = kNone;
    for (std::size_t i = 0; i < history.islands.size(); ++i) {
        if (i == combined.primary) {
            Island& island = history.islands[i];
            if (combined.keep == 0) {
                island = std::move(combined.tail);  // never both held at the tail's length
            } else {
                island.resize(combined.keep);
                island.insert(island.end(), combined.tail.begin(), combined.tail.end());
            }
            made = islands.size();
            islands.push_back(std::move(island));
        } else if (combined.shift[i] < 0) {
            moved[i] = {islands.size(), 0};
            islands.push_back(std::move(history.islands[i]));
        }
    }
    if (made == kNone) {
        made = islands.size();
        islands.push_back(std::move(combined.tail));
    }
    for (std::size_t i = 0; i < history.islands.size(); ++i) {
        if (combined.shift[i] >= 0) {
            moved[i] = {made, static_cast<std::size_t>(combined.shift[i])};
        }
    }
    const std::vector<std::size_t> newIndex = sortIslands(islands);
    for (Placement& place : moved) {
        place.island = newIndex[place.island];
    }
    result.moved = std::move(moved);
    result.placed = {newIndex[made], combined.keep + static_cast<std::size_t>(combined.downloadAt)};
    history.islands = std::move(islands);
}

}  // namespace

void aloneInPieces(const Download& download, std::size_t size,
                   const std::function<void(const Island&)>& each) {
    // One time line, one price: every session keeps the line it has, so retime changes nothing.
    const TimeLine line(download);
    Island piece;
    piece.reserve(size);
    for (std::size_t j = 0; j < download.records.size(); ++j) {
        piece.push_back(incomingRecord(download, line, j));
        if (piece.size() == size || j + 1 == download.records.size()) {
            each(piece);
            piece.clear();
        }
    }
}

MergeResult merge(LoggerHistory& history, const Download& download) {
    MergeResult result;
    if (download.records.empty()) {
        for (std::size_t i = 0; i < history.islands.size(); ++i) {
            result.moved.push_back({i, 0});
        }
        return result;
    }
    const TimeLine line(download);
    const auto aligned = alignedIslands(history, download, line, result.assumed);
    Combined combined = combinedOf(history, aligned, download.records.size(), result.refusal);
    if (result.refused()) {
        return result;
    }
    addRecords(combined, download, line, result);
    if (const Refusal refusal = checkCombined(history, combined); refusal != Refusal::None) {
        return MergeResult{refusal, 0, 0, 0, {}, {}};
    }
    commit(history, combined, result);
    return result;
}

}  // namespace tessaran::archive

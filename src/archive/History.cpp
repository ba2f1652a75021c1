#include "archive/History.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>

namespace tessaran::archive {

namespace {

// Two datings of one record may differ by the seconds of their download names, never more.
constexpr std::int64_t kPhaseTolerance = kMinuteMs;
// How many alignments found by content are checked in full, the most often seen first.
constexpr std::size_t kMostCandidates = 16;

std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// The hash of every run of kAlignRun records, by the run's first record.
template <typename FieldsAt>
std::vector<std::uint64_t> runHashes(std::size_t count, FieldsAt fieldsAt) {
    std::vector<std::uint64_t> hashes;
    if (count < kAlignRun) {
        return hashes;
    }
    constexpr std::uint64_t kBase = 0x100000001b3ULL;
    std::uint64_t lead = 1;  // kBase to the power kAlignRun - 1
    for (std::size_t i = 1; i < kAlignRun; ++i) {
        lead *= kBase;
    }
    hashes.resize(count - kAlignRun + 1);
    std::vector<std::uint64_t> mixed(count);
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < count; ++i) {
        mixed[i] = mix(fieldsAt(i).packed());
        if (i >= kAlignRun) {
            hash -= mixed[i - kAlignRun] * lead;
        }
        hash = hash * kBase + mixed[i];
        if (i + 1 >= kAlignRun) {
            hashes[i + 1 - kAlignRun] = hash;
        }
    }
    return hashes;
}

// What one download says of its records: the first of its last session, and the time line.
struct Dating {
    std::size_t firstDated = 0;  // records from here on are dated (none without a moment)
    std::int64_t moment = kNoMoment;

    Dating(const Download& download) {
        const std::size_t n = download.records.size();
        if (!download.momentMs) {
            firstDated = n;
            return;
        }
        moment = *download.momentMs;
        for (std::size_t j = n; j-- > 0;) {
            if (j == 0 || download.records[j].startsSession()) {
                firstDated = j;
                break;
            }
        }
    }
    bool dated(std::size_t j) const { return moment != kNoMoment && j >= firstDated; }
    std::int64_t timeOf(std::size_t j, std::size_t n) const {
        return moment - static_cast<std::int64_t>(n - j) * kMinuteMs;
    }
};

// Download record j lies at island position j + offset.
struct Alignment {
    std::ptrdiff_t offset = 0;
    std::size_t overlap = 0;
};

struct Overlap {
    std::size_t first = 0;  // in the download
    std::size_t end = 0;
};

Overlap overlapOf(std::ptrdiff_t offset, std::size_t n, std::size_t m) {
    const auto lo = std::max<std::ptrdiff_t>(0, -offset);
    const auto hi = std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(n),
                                             static_cast<std::ptrdiff_t>(m) - offset);
    if (hi <= lo) {
        return {};
    }
    return {static_cast<std::size_t>(lo), static_cast<std::size_t>(hi)};
}

// Whether the download holds the island's records at this offset: every shared record equal.
// `timesAgree` tells whether, where both date a record, they date it alike: a download taken
// while the logger was off dates its last session too late, so content decides, and the
// earliest download's time line wins (see retime).
bool agrees(const Island& island, const Download& download, const Dating& dating,
            std::ptrdiff_t offset, std::size_t& overlap, bool& timesAgree) {
    const std::size_t n = download.records.size();
    const Overlap shared = overlapOf(offset, n, island.size());
    overlap = shared.end - shared.first;
    timesAgree = true;
    if (overlap == 0) {
        return false;
    }
    for (std::size_t j = shared.first; j < shared.end; ++j) {
        const HistoryRecord& kept =
            island[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(j) + offset)];
        if (!(kept.fields == download.records[j])) {
            return false;
        }
        if (kept.dated && dating.dated(j) &&
            std::llabs(kept.timeMs - dating.timeOf(j, n)) >= kPhaseTolerance) {
            timesAgree = false;
        }
    }
    return true;
}

// The records of the download whose run of kAlignRun begins there occur nowhere else in it and
// are not one record repeated (a run of identical records proves nothing).
std::unordered_map<std::uint64_t, std::ptrdiff_t> distinctiveRuns(const Download& download) {
    const auto& records = download.records;
    const std::size_t n = records.size();
    std::unordered_map<std::uint64_t, std::ptrdiff_t> runs;
    const auto hashes = runHashes(n, [&](std::size_t i) { return records[i]; });
    // sameUntil[i]: the first record from i on that differs from record i.
    std::vector<std::size_t> sameUntil(n);
    for (std::size_t i = n; i-- > 0;) {
        sameUntil[i] = (i + 1 < n && records[i + 1] == records[i]) ? sameUntil[i + 1] : i + 1;
    }
    runs.reserve(hashes.size());
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        if (sameUntil[i] >= i + kAlignRun) {
            continue;
        }
        const auto [place, added] = runs.emplace(hashes[i], static_cast<std::ptrdiff_t>(i));
        if (!added) {
            place->second = -1;
        }
    }
    return runs;
}

// Offsets at which the island holds a distinctive run of the download.
std::vector<std::ptrdiff_t> contentOffsets(
    const Island& island, const std::unordered_map<std::uint64_t, std::ptrdiff_t>& runs) {
    std::map<std::ptrdiff_t, std::size_t> hits;
    const auto hashes = runHashes(island.size(), [&](std::size_t i) { return island[i].fields; });
    // Every kProbeStride-th run of the island is looked up: an overlap of kShortestOverlap
    // records or more holds one of them whole. Shorter ones of dated records are found by their
    // clock times.
    for (std::size_t p = 0; p < hashes.size(); p += kProbeStride) {
        const auto found = runs.find(hashes[p]);
        if (found != runs.end() && found->second >= 0) {
            ++hits[static_cast<std::ptrdiff_t>(p) - found->second];
        }
    }
    std::vector<std::pair<std::size_t, std::ptrdiff_t>> ranked;
    for (const auto& [offset, count] : hits) {
        ranked.emplace_back(count, offset);
    }
    std::sort(ranked.begin(), ranked.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::ptrdiff_t> offsets;
    for (std::size_t i = 0; i < ranked.size() && i < kMostCandidates; ++i) {
        offsets.push_back(ranked[i].second);
    }
    return offsets;
}

// Offsets at which the clock times of the download and of the island put the same minute: a
// short overlap that no run of kAlignRun shows is still found where both are dated.
std::vector<std::ptrdiff_t> timeOffsets(const Island& island, const Download& download,
                                        const Dating& dating) {
    std::vector<std::ptrdiff_t> offsets;
    const std::size_t n = download.records.size();
    if (dating.moment == kNoMoment || dating.firstDated >= n) {
        return offsets;
    }
    const std::int64_t from = dating.timeOf(dating.firstDated, n);
    const std::int64_t to = dating.timeOf(n - 1, n);
    for (std::size_t p = 0; p < island.size(); ++p) {
        const HistoryRecord& record = island[p];
        if (!record.dated || record.timeMs < from - kPhaseTolerance ||
            record.timeMs > to + kPhaseTolerance) {
            continue;
        }
        // The download's record of that minute, to the nearest minute.
        const std::int64_t minutes = (record.timeMs - from + kMinuteMs / 2) / kMinuteMs;
        const auto j = static_cast<std::ptrdiff_t>(dating.firstDated) + minutes;
        if (j >= 0 && j < static_cast<std::ptrdiff_t>(n)) {
            const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(p) - j;
            if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end()) {
                offsets.push_back(offset);
            }
        }
    }
    return offsets;
}

// The best alignment of the download with the island: among the offsets where the records
// agree, those where the clock times agree too, then the longest overlap (ties to the offset
// nearest the island's end, where a newer download goes).
std::optional<Alignment> align(const Island& island, const Download& download, const Dating& dating,
                               const std::unordered_map<std::uint64_t, std::ptrdiff_t>& runs) {
    std::vector<std::ptrdiff_t> offsets = contentOffsets(island, runs);
    for (std::ptrdiff_t offset : timeOffsets(island, download, dating)) {
        if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end()) {
            offsets.push_back(offset);
        }
    }
    std::optional<Alignment> best;
    bool bestTimesAgree = false;
    for (std::ptrdiff_t offset : offsets) {
        std::size_t overlap = 0;
        bool timesAgree = true;
        if (!agrees(island, download, dating, offset, overlap, timesAgree)) {
            continue;
        }
        if (!best || std::tie(timesAgree, overlap, offset) >
                         std::tie(bestTimesAgree, best->overlap, best->offset)) {
            best = Alignment{offset, overlap};
            bestTimesAgree = timesAgree;
        }
    }
    return best;
}

bool earlier(std::int64_t source, std::int64_t value, std::int64_t otherSource,
             std::int64_t otherValue) {
    return std::tie(source, value) < std::tie(otherSource, otherValue);
}

// Gives every session of the island the one time line of the earliest download dating it.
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

// Whether the dated records of the island follow each other in time: a record k places after
// another lies at least k - 1 minutes later (one minute apart in a session, more across a
// switch-off).
bool timesIncrease(const Island& island) {
    std::optional<std::size_t> previous;
    for (std::size_t p = 0; p < island.size(); ++p) {
        if (!island[p].dated) {
            continue;
        }
        if (previous) {
            const auto gap = static_cast<std::int64_t>(p - *previous);
            if (island[p].timeMs - island[*previous].timeMs <= (gap - 1) * kMinuteMs) {
                return false;
            }
        }
        previous = p;
    }
    return true;
}

struct TimeRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

std::optional<TimeRange> datedRange(const Island& island) {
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

// Whether dated ranges of different islands, kept apart, share no minute.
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

constexpr const char* kOverlapsInTime =
    "its records overlap the logger's history in time but differ in content";
constexpr const char* kOutOfOrder = "its clock times put the logger's records out of order";

// Download record j as the history would keep it.
HistoryRecord incomingRecord(const Download& download, const Dating& dating, std::size_t j) {
    HistoryRecord incoming;
    incoming.fields = download.records[j];
    incoming.dated = dating.dated(j);
    if (incoming.dated) {
        incoming.timeMs = dating.timeOf(j, download.records.size());
        incoming.timeSource = dating.moment;
    }
    incoming.price = download.price;
    incoming.priceSource = dating.moment;
    return incoming;
}

std::uint64_t contentHash(const Island& island) {
    std::uint64_t hash = island.size();
    for (const HistoryRecord& record : island) {
        hash = mix(hash ^ record.fields.packed());
    }
    return hash;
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

// The common case: the download lies within one island or runs on past its end (the newest
// download of a logger). Only the sessions from the one holding the download's first record on
// can change, so only they are rebuilt; the rest of the history is left as it is.
MergeResult mergeIntoTail(LoggerHistory& history, std::size_t index, std::size_t offset,
                          const Download& download, const Dating& dating) {
    Island& island = history.islands[index];
    const std::size_t n = download.records.size();
    std::size_t from = offset;  // the first record of the session holding the download's first
    while (from > 0 && !island[from].fields.startsSession()) {
        --from;
    }
    MergeResult result;
    Island tail(island.begin() + static_cast<std::ptrdiff_t>(from), island.end());
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t at = offset + j - from;
        const HistoryRecord incoming = incomingRecord(download, dating, j);
        if (at < tail.size()) {
            if (incoming.dated && !tail[at].dated) {
                ++result.newlyDated;
            }
            combine(tail[at], incoming, static_cast<std::int64_t>(at));
        } else {
            tail.push_back(incoming);
            ++result.newRecords;
        }
    }
    retime(tail);

    // The tail's times follow those of the island before it, and of each other.
    std::optional<std::size_t> before;
    for (std::size_t p = from; p-- > 0;) {
        if (island[p].dated) {
            before = p;
            break;
        }
    }
    Island joint;
    if (before) {
        joint.push_back(island[*before]);
        joint.resize(from - *before);  // undated records in between keep the gap
    }
    joint.insert(joint.end(), tail.begin(), tail.end());
    if (!timesIncrease(joint)) {
        return MergeResult{true, kOutOfOrder, 0, 0};
    }
    std::vector<TimeRange> ranges;
    for (std::size_t i = 0; i < history.islands.size(); ++i) {
        if (i != index) {
            if (const auto range = datedRange(history.islands[i])) {
                ranges.push_back(*range);
            }
        }
    }
    std::optional<TimeRange> head;
    if (before) {
        const auto first = std::find_if(island.begin(), island.end(),
                                        [](const HistoryRecord& record) { return record.dated; });
        head = TimeRange{first->timeMs, island[*before].timeMs};
    }
    const auto rest = datedRange(tail);
    if (head || rest) {
        ranges.push_back({head ? head->first : rest->first, rest ? rest->last : head->last});
    }
    if (!rangesApart(std::move(ranges))) {
        return MergeResult{true, kOverlapsInTime, 0, 0};
    }
    island.resize(from);
    island.insert(island.end(), tail.begin(), tail.end());
    sortIslands(history.islands);
    return result;
}

}  // namespace

void sortIslands(std::vector<Island>& islands) {
    struct Keyed {
        bool undated;
        std::int64_t first;
        std::uint64_t hash;
        std::size_t size;
        Island island;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(islands.size());
    for (Island& island : islands) {
        const auto range = datedRange(island);
        keyed.push_back({!range, range ? range->first : 0, range ? 0 : contentHash(island),
                         island.size(), std::move(island)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.undated, a.first, a.hash, a.size) <
               std::tie(b.undated, b.first, b.hash, b.size);
    });
    islands.clear();
    for (Keyed& entry : keyed) {
        islands.push_back(std::move(entry.island));
    }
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

MergeResult merge(LoggerHistory& history, const Download& download) {
    MergeResult result;
    const std::size_t n = download.records.size();
    if (n == 0) {
        return result;
    }
    const Dating dating(download);
    const auto runs = distinctiveRuns(download);

    // The islands the download shares records with, and where.
    std::vector<std::pair<std::size_t, Alignment>> aligned;
    for (std::size_t i = 0; i < history.islands.size(); ++i) {
        if (const auto alignment = align(history.islands[i], download, dating, runs)) {
            aligned.emplace_back(i, *alignment);
        }
    }

    if (aligned.size() == 1 && aligned[0].second.offset >= 0) {
        return mergeIntoTail(history, aligned[0].first,
                             static_cast<std::size_t>(aligned[0].second.offset), download, dating);
    }

    // Positions counted from the download's first record: island i's record p is at p - offset.
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(n);
    for (const auto& [index, alignment] : aligned) {
        lo = std::min(lo, -alignment.offset);
        hi = std::max(
            hi, static_cast<std::ptrdiff_t>(history.islands[index].size()) - alignment.offset);
    }
    Island merged(static_cast<std::size_t>(hi - lo));
    std::vector<bool> filled(merged.size(), false);
    for (const auto& [index, alignment] : aligned) {
        const Island& island = history.islands[index];
        for (std::size_t p = 0; p < island.size(); ++p) {
            const auto at =
                static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) - alignment.offset - lo);
            if (!filled[at]) {
                merged[at] = island[p];
                filled[at] = true;
            } else if (!(merged[at].fields == island[p].fields)) {
                result.refused = true;
                result.reason = "it joins two stretches of the logger's history that disagree";
                return result;
            } else {
                combine(merged[at], island[p], static_cast<std::int64_t>(at));
            }
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        const auto at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(j) - lo);
        const HistoryRecord incoming = incomingRecord(download, dating, j);
        if (!filled[at]) {
            merged[at] = incoming;
            filled[at] = true;
            ++result.newRecords;
        } else {
            if (incoming.dated && !merged[at].dated) {
                ++result.newlyDated;
            }
            combine(merged[at], incoming, static_cast<std::int64_t>(at));
        }
    }
    retime(merged);
    if (!timesIncrease(merged)) {
        return MergeResult{true, kOutOfOrder, 0, 0};
    }

    // Stretches that share no records cannot share a minute either.
    std::vector<bool> joined(history.islands.size(), false);
    for (const auto& entry : aligned) {
        joined[entry.first] = true;
    }
    std::vector<TimeRange> ranges;
    for (std::size_t i = 0; i < history.islands.size(); ++i) {
        if (!joined[i]) {
            if (const auto range = datedRange(history.islands[i])) {
                ranges.push_back(*range);
            }
        }
    }
    if (const auto range = datedRange(merged)) {
        ranges.push_back(*range);
    }
    if (!rangesApart(std::move(ranges))) {
        return MergeResult{true, kOverlapsInTime, 0, 0};
    }
    std::vector<Island> islands;
    islands.reserve(history.islands.size() + 1);
    for (std::size_t i = 0; i < history.islands.size(); ++i) {
        if (!joined[i]) {
            islands.push_back(std::move(history.islands[i]));
        }
    }
    islands.push_back(std::move(merged));
    sortIslands(islands);
    history.islands = std::move(islands);
    return result;
}

}  // namespace tessaran::archive

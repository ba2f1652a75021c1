#include "archive/Merge.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>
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
struct TimeLine {
    std::size_t firstDated = 0;  // records from here on are dated (none without a moment)
    std::int64_t moment = kNoMoment;
    std::int64_t rank = kNoMoment;

    explicit TimeLine(const Download& download) : rank(timeRank(download)) {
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

// How the download meets the island at one offset.
struct Fit {
    bool agrees = false;      // every shared record equal
    std::size_t overlap = 0;  // records shared
    // Where both date a record, they date it alike (within the seconds of two names). A
    // download taken while the logger was off dates its last session too late, so content
    // decides there, and the time line that ranks first wins (see retime).
    bool timesAgree = true;
    std::size_t bothDated = 0;
    std::int64_t deviation = 0;  // the largest difference of two datings of one record
};

Fit fitAt(const Island& island, const Download& download, const TimeLine& line,
          std::ptrdiff_t offset) {
    Fit fit;
    const std::size_t n = download.records.size();
    const Overlap shared = overlapOf(offset, n, island.size());
    fit.overlap = shared.end - shared.first;
    if (fit.overlap == 0) {
        return fit;
    }
    for (std::size_t j = shared.first; j < shared.end; ++j) {
        const HistoryRecord& kept =
            island[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(j) + offset)];
        if (!(kept.fields == download.records[j])) {
            return fit;
        }
        if (kept.dated && line.dated(j)) {
            const std::int64_t difference = std::llabs(kept.timeMs - line.timeOf(j, n));
            ++fit.bothDated;
            fit.deviation = std::max(fit.deviation, difference);
            if (difference >= kPhaseTolerance) {
                fit.timesAgree = false;
            }
        }
    }
    fit.agrees = true;
    return fit;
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

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// Offsets at which the clock times of the download and of the island put the same minute: a
// short overlap that no run of kAlignRun shows is still found where both are dated. Two names'
// seconds may put a record in either neighbouring minute, so both are tried; content decides.
std::vector<std::ptrdiff_t> timeOffsets(const Island& island, const Download& download,
                                        const TimeLine& line) {
    std::vector<std::ptrdiff_t> offsets;
    const std::size_t n = download.records.size();
    if (line.moment == kNoMoment || line.firstDated >= n) {
        return offsets;
    }
    const std::int64_t from = line.timeOf(line.firstDated, n);
    const std::int64_t to = line.timeOf(n - 1, n);
    for (std::size_t p = 0; p < island.size(); ++p) {
        const HistoryRecord& record = island[p];
        if (!record.dated || record.timeMs <= from - kPhaseTolerance ||
            record.timeMs >= to + kPhaseTolerance) {
            continue;
        }
        const std::int64_t minutes = floorDiv(record.timeMs - from, kMinuteMs);
        for (const std::int64_t minute : {minutes, minutes + 1}) {
            const auto j = static_cast<std::ptrdiff_t>(line.firstDated) + minute;
            if (j < static_cast<std::ptrdiff_t>(line.firstDated) ||
                j >= static_cast<std::ptrdiff_t>(n)) {
                continue;
            }
            const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(p) - j;
            if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end()) {
                offsets.push_back(offset);
            }
        }
    }
    return offsets;
}

// The best alignment of the download with the island: among the offsets where the records
// agree, those where the clock times agree too (the closest first), then the longest overlap
// (ties to the offset nearest the island's end, where a newer download goes).
std::optional<Alignment> align(const Island& island, const Download& download, const TimeLine& line,
                               const std::unordered_map<std::uint64_t, std::ptrdiff_t>& runs) {
    std::vector<std::ptrdiff_t> offsets = contentOffsets(island, runs);
    for (std::ptrdiff_t offset : timeOffsets(island, download, line)) {
        if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end()) {
            offsets.push_back(offset);
        }
    }
    std::optional<Alignment> best;
    auto bestKey = std::make_tuple(false, std::int64_t{0}, std::size_t{0}, std::ptrdiff_t{0});
    for (std::ptrdiff_t offset : offsets) {
        const Fit fit = fitAt(island, download, line, offset);
        if (!fit.agrees) {
            continue;
        }
        const auto key = std::make_tuple(fit.timesAgree, fit.timesAgree ? -fit.deviation : 0,
                                         fit.overlap, offset);
        if (!best || key > bestKey) {
            best = Alignment{offset, fit.overlap};
            bestKey = key;
        }
    }
    return best;
}

// Runs of one record repeated.
struct Repeat {
    std::size_t first = 0;
    std::size_t length = 0;
    Fields fields;
};

template <typename FieldsAt>
std::vector<Repeat> repeatsOf(std::size_t count, FieldsAt fieldsAt) {
    std::vector<Repeat> repeats;
    for (std::size_t i = 0; i < count; ++i) {
        if (repeats.empty() || !(repeats.back().fields == fieldsAt(i))) {
            repeats.push_back({i, 0, fieldsAt(i)});
        }
        ++repeats.back().length;
    }
    return repeats;
}

// Where neither content nor clock time places the download, records that repeat one value may
// still be the same records: the readings in which only such records are shared, the one of
// most overlap first. The ring allows each of them, so the merge never keeps them twice.
std::optional<Alignment> assumedAlignment(const Island& island, const Download& download,
                                          const TimeLine& line) {
    const std::size_t n = download.records.size();
    const std::size_t m = island.size();
    if (n == 0 || m == 0) {
        return std::nullopt;
    }
    const auto own = repeatsOf(n, [&](std::size_t j) { return download.records[j]; });
    const auto kept = repeatsOf(m, [&](std::size_t p) { return island[p].fields; });
    std::vector<std::ptrdiff_t> offsets;
    // The download runs on past the island's end, or ends inside its first records.
    if (own.front().fields == kept.back().fields) {
        const std::size_t shared = std::min(own.front().length, kept.back().length);
        offsets.push_back(static_cast<std::ptrdiff_t>(m) - static_cast<std::ptrdiff_t>(shared));
    }
    if (own.back().fields == kept.front().fields) {
        const std::size_t shared = std::min(own.back().length, kept.front().length);
        offsets.push_back(static_cast<std::ptrdiff_t>(shared) - static_cast<std::ptrdiff_t>(n));
    }
    // One lies whole inside a run of the other: as late as it can.
    if (own.size() == 1) {
        for (auto r = kept.rbegin(); r != kept.rend(); ++r) {
            if (r->fields == own.front().fields && r->length >= n) {
                offsets.push_back(static_cast<std::ptrdiff_t>(r->first + r->length - n));
                break;
            }
        }
    }
    if (kept.size() == 1) {
        for (auto r = own.rbegin(); r != own.rend(); ++r) {
            if (r->fields == kept.front().fields && r->length >= m) {
                offsets.push_back(-static_cast<std::ptrdiff_t>(r->first));
                break;
            }
        }
    }
    std::optional<Alignment> best;
    for (std::ptrdiff_t offset : offsets) {
        const Fit fit = fitAt(island, download, line, offset);
        if (fit.agrees && fit.timesAgree && fit.overlap > 0 &&
            (!best || std::tie(fit.overlap, offset) > std::tie(best->overlap, best->offset))) {
            best = Alignment{offset, fit.overlap};
        }
    }
    return best;
}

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

template <typename FieldsAt>
std::uint64_t contentHash(std::size_t count, FieldsAt fieldsAt) {
    std::uint64_t hash = count;
    for (std::size_t i = 0; i < count; ++i) {
        hash = mix(hash ^ fieldsAt(i).packed());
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
        combined.tail.assign(island.begin() + static_cast<std::ptrdiff_t>(from), island.end());
        combined.filled.assign(combined.tail.size(), true);
        combined.downloadAt = aligned[0].second.offset - static_cast<std::ptrdiff_t>(from);
        combined.shift[aligned[0].first] = 0;
        return combined;
    }
    // Positions counted from the download's first record: island i's record p is at p - offset.
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(n);
    for (const auto& [index, alignment] : aligned) {
        lo = std::min(lo, -alignment.offset);
        hi = std::max(
            hi, static_cast<std::ptrdiff_t>(history.islands[index].size()) - alignment.offset);
    }
    combined.tail.resize(static_cast<std::size_t>(hi - lo));
    combined.filled.assign(combined.tail.size(), false);
    combined.downloadAt = -lo;
    for (const auto& [index, alignment] : aligned) {
        const Island& island = history.islands[index];
        combined.shift[index] = -alignment.offset - lo;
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
// stretches kept apart share no minute.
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
    Island joint;
    if (before) {
        joint.push_back(history.islands[combined.primary][*before]);
        joint.resize(combined.keep - *before);  // undated records in between keep the gap
    }
    joint.insert(joint.end(), combined.tail.begin(), combined.tail.end());
    if (!timesIncrease(joint)) {
        return Refusal::OutOfOrder;
    }
    std::vector<TimeRange> ranges;
    for (std::size_t i = 0; i < history.islands.size(); ++i) {
        if (combined.shift[i] < 0) {
            if (const auto range = datedRange(history.islands[i])) {
                ranges.push_back(*range);
            }
        }
    }
    std::optional<TimeRange> range = datedRange(combined.tail);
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
        const auto range = datedRange(island);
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

MergeResult merge(LoggerHistory& history, const Download& download) {
    MergeResult result;
    const std::size_t n = download.records.size();
    if (n == 0) {
        for (std::size_t i = 0; i < history.islands.size(); ++i) {
            result.moved.push_back({i, 0});
        }
        return result;
    }
    const TimeLine line(download);
    const auto runs = distinctiveRuns(download);

    // The islands the download shares records with, and where.
    std::vector<std::pair<std::size_t, Alignment>> aligned;
    for (std::size_t i = 0; i < history.islands.size(); ++i) {
        if (const auto alignment = align(history.islands[i], download, line, runs)) {
            aligned.emplace_back(i, *alignment);
        }
    }
    if (aligned.empty()) {
        for (std::size_t i = 0; i < history.islands.size(); ++i) {
            const auto alignment = assumedAlignment(history.islands[i], download, line);
            if (alignment && (aligned.empty() || alignment->overlap > aligned[0].second.overlap)) {
                aligned = {{i, *alignment}};
            }
        }
        if (!aligned.empty()) {
            result.assumed = aligned[0].second.overlap;
        }
    }

    Combined combined = combinedOf(history, aligned, n, result.refusal);
    if (result.refused()) {
        return result;
    }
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
    if (const Refusal refusal = checkCombined(history, combined); refusal != Refusal::None) {
        return MergeResult{refusal, 0, 0, 0, {}, {}};
    }

    // Commit: the islands not joined as they are, then the one made.
    std::vector<Island> islands;
    std::vector<Placement> moved(history.islands.size());
    islands.reserve(history.islands.size() + 1);
    std::size_t made = kNone;
    for (std::size_t i = 0; i < history.islands.size(); ++i) {
        if (i == combined.primary) {
            Island& island = history.islands[i];
            island.resize(combined.keep);
            island.insert(island.end(), combined.tail.begin(), combined.tail.end());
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
    return result;
}

Placement movedPlacement(const Placement& placement, const std::vector<Placement>& moved) {
    if (placement.island >= moved.size()) {
        return placement;
    }
    const Placement& island = moved[placement.island];
    return {island.island, island.first + placement.first};
}

std::vector<Fields> recordsAt(const LoggerHistory& history, const Placement& placement,
                              std::size_t count) {
    std::vector<Fields> records;
    if (placement.island >= history.islands.size()) {
        return records;
    }
    const Island& island = history.islands[placement.island];
    records.reserve(count);
    for (std::size_t p = placement.first; p < placement.first + count && p < island.size(); ++p) {
        records.push_back(island[p].fields);
    }
    return records;
}

std::vector<std::size_t> mergeOrder(const std::vector<KeptDownload>& downloads) {
    struct Key {
        std::int64_t moment;
        std::uint64_t content;
        const std::string* name;
        std::size_t index;
    };
    std::vector<Key> keys;
    for (std::size_t i = 0; i < downloads.size(); ++i) {
        const Download& d = downloads[i].download;
        const std::uint64_t content =
            contentHash(d.records.size(), [&](std::size_t j) { return d.records[j]; });
        keys.push_back({d.momentMs.value_or(kNoMoment), content, &downloads[i].name, i});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.moment, a.content, *a.name, a.index) <
               std::tie(b.moment, b.content, *b.name, b.index);
    });
    std::vector<std::size_t> order;
    for (const Key& key : keys) {
        order.push_back(key.index);
    }
    return order;
}

namespace {

// Whether the download, dated at `moment`, dates some record of `other` alike.
bool agreesInTime(const Download& other, Download download, std::int64_t moment) {
    LoggerHistory scratch;
    if (merge(scratch, other).refused() || scratch.islands.empty()) {
        return false;
    }
    download.momentMs = moment;
    download.kind = Dating::Name;
    download.laterReadingMs.reset();
    const TimeLine line(download);
    const auto runs = distinctiveRuns(download);
    for (const Island& island : scratch.islands) {
        const auto alignment = align(island, download, line, runs);
        if (alignment) {
            const Fit fit = fitAt(island, download, line, alignment->offset);
            if (fit.timesAgree && fit.bothDated > 0) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void resolveReadings(std::vector<KeptDownload>& downloads) {
    for (KeptDownload& kept : downloads) {
        Download& d = kept.download;
        if (!d.laterReadingMs || !d.momentMs) {
            continue;
        }
        bool earlierAgrees = false;
        bool laterAgrees = false;
        for (const KeptDownload& other : downloads) {
            const Download& o = other.download;
            if (&other == &kept || !o.momentMs || o.laterReadingMs) {
                continue;
            }
            const auto reach = static_cast<std::int64_t>(o.records.size() + d.records.size() + 120);
            if (std::llabs(*o.momentMs - *d.momentMs) > reach * kMinuteMs) {
                continue;
            }
            earlierAgrees = earlierAgrees || agreesInTime(o, d, *d.momentMs);
            laterAgrees = laterAgrees || agreesInTime(o, d, *d.laterReadingMs);
        }
        if (laterAgrees && !earlierAgrees) {
            d.momentMs = d.laterReadingMs;
            d.kind = Dating::RepeatedHour;
        } else {
            d.kind = earlierAgrees ? Dating::RepeatedHour : Dating::EarlierHour;
        }
        d.laterReadingMs.reset();
    }
}

Rebuilt rebuild(const std::vector<KeptDownload>& downloads) {
    std::vector<KeptDownload> resolved = downloads;
    resolveReadings(resolved);
    Rebuilt rebuilt;
    rebuilt.results.resize(downloads.size());
    for (const KeptDownload& kept : resolved) {
        rebuilt.readings.emplace_back(kept.download.momentMs, kept.download.kind);
    }
    std::vector<std::size_t> merged;
    for (const std::size_t index : mergeOrder(resolved)) {
        MergeResult result = merge(rebuilt.history, resolved[index].download);
        if (result.refused()) {
            rebuilt.refusal = result.refusal;
            rebuilt.refusedIndex = index;
            return rebuilt;
        }
        for (const std::size_t earlier : merged) {
            Placement& placed = rebuilt.results[earlier].placed;
            placed = movedPlacement(placed, result.moved);
        }
        rebuilt.results[index] = std::move(result);
        merged.push_back(index);
    }
    return rebuilt;
}

std::optional<std::size_t> mustShareButDoesNot(const Reach& one, const std::vector<Reach>& others) {
    if (!one.momentMs) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < others.size(); ++i) {
        const Reach& other = others[i];
        if (!other.momentMs) {
            continue;
        }
        const Reach& later = *other.momentMs > *one.momentMs ? other : one;
        const std::int64_t apart = std::llabs(*other.momentMs - *one.momentMs);
        // One minute of margin for the seconds of the two names.
        if (later.count < 2 || apart >= static_cast<std::int64_t>(later.count - 1) * kMinuteMs) {
            continue;
        }
        const bool shares = one.placed.island == other.placed.island &&
                            one.placed.first < other.placed.first + other.count &&
                            other.placed.first < one.placed.first + one.count;
        if (!shares) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace tessaran::archive

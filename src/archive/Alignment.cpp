#include "archive/Alignment.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

namespace tessaran::archive::alignment {

TimeLine::TimeLine(const Download& download) : rank(timeRank(download)) {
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
Runs distinctiveRuns(const Download& download) {
    const auto& records = download.records;
    const std::size_t n = records.size();
    Runs runs;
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
std::vector<std::ptrdiff_t> contentOffsets(const Island& island, const Runs& runs) {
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
                               const Runs& runs) {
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

}  // namespace tessaran::archive::alignment

// The history the kept downloads make: their order, the readings of names inside the repeated
// hour, the rebuild from the set, and the ring's check.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

#include "archive/Alignment.h"
#include "archive/Merge.h"

namespace tessaran::archive {

using alignment::contentHash;

// Carries a placement across a later merge. moved is indexed by the old island number and says
// where that island's first record now lies, so the offsets add up: {island 2, first 10} with
// moved[2] = {1, 300} becomes {1, 310}. An island beyond the list keeps its placement.
Placement movedPlacement(const Placement& placement, const std::vector<Placement>& moved) {
    if (placement.island >= moved.size()) {
        return placement;
    }
    const Placement& island = moved[placement.island];
    return {island.island, island.first + placement.first};
}

// The result can be shorter than count: the copy stops at the island's end, and an island the
// history does not have gives an empty list.
std::vector<Fields> recordsAt(const LoggerHistory& history, const Placement& placement,
                              std::size_t count) {
    std::vector<Fields> records;
    if (placement.island >= history.islands.size()) {
        return records;
    }
    const Island& island = history.islands[placement.island];
    records.reserve(std::min(count, island.size()));
    for (std::size_t p = placement.first; p < placement.first + count && p < island.size(); ++p) {
        records.push_back(island[p].fields);
    }
    return records;
}

// Returns indices into downloads, not the downloads themselves. Each key points at the name inside
// downloads, so the vector must stay unchanged until the indices are made.
std::vector<std::size_t> mergeOrder(const std::vector<KeptDownload>& downloads) {
    std::vector<OrderKey<std::uint64_t>> keys;
    for (std::size_t i = 0; i < downloads.size(); ++i) {
        const Download& d = downloads[i].download;
        const std::uint64_t content =
            contentHash(d.records.size(), [&](std::size_t j) { return d.records[j]; });
        keys.push_back({d.momentMs.value_or(kNoMoment), content, &downloads[i].name, i});
    }
    return indicesInOrder(std::move(keys));
}

namespace {

// Whether the download, dated at `moment`, dates some record of `other` alike.
bool agreesInTime(const Download& other, Download download, std::int64_t moment) {
    // The other download is merged alone into an empty history, so its records get their times
    // from its own dating and nothing else can influence the answer.
    LoggerHistory scratch;
    if (merge(scratch, other).refused() || scratch.islands.empty()) {
        return false;
    }
    // The by-value copy is dated as if the moment were certain. This has to precede the TimeLine,
    // which is built from the download.
    download.momentMs = moment;
    download.kind = Dating::Name;
    download.laterReadingMs.reset();
    const alignment::TimeLine line(download);
    const auto runs = alignment::distinctiveRuns(download);
    for (const Island& island : scratch.islands) {
        const auto found = alignment::align(island, download, line, runs);
        if (found) {
            const alignment::Fit fit = alignment::fitAt(island, download, line, found->offset);
            // At least one record must be dated on both sides; an overlap without such a pair is
            // no evidence for the reading.
            if (fit.timesAgree && fit.bothDated > 0) {
                return true;
            }
        }
    }
    return false;
}

// Download i of the set with its records.
Download withRecords(const std::vector<KeptDownload>& downloads, const RecordSource& source,
                     std::size_t i) {
    Download download = downloads[i].download;
    download.records = source.records(i);
    return download;
}

// resolveReadings, the records read from `source` for the downloads it compares only.
void resolveReadings(std::vector<KeptDownload>& downloads, const RecordSource& source) {
    // Settled in input order: a download whose later reading was cleared in an earlier pass serves
    // as evidence for the ones after it.
    for (std::size_t k = 0; k < downloads.size(); ++k) {
        Download& d = downloads[k].download;
        if (!d.laterReadingMs || !d.momentMs) {
            continue;
        }
        std::optional<Download> full;
        bool earlierAgrees = false;
        bool laterAgrees = false;
        for (std::size_t i = 0; i < downloads.size(); ++i) {
            const Download& o = downloads[i].download;
            if (i == k || !o.momentMs || o.laterReadingMs) {
                continue;
            }
            // Skips pairs too far apart before any records are read. With 1000 and 500 records the
            // limit is 1620 minutes, or 27 hours, measured from the earlier reading for both
            // tests.
            const auto reach = static_cast<std::int64_t>(source.count(i) + source.count(k) + 120);
            if (std::llabs(*o.momentMs - *d.momentMs) > reach * kMinuteMs) {
                continue;
            }
            // Read once per k, and only when some other download lies near enough to compare.
            if (!full) {
                full = withRecords(downloads, source, k);
            }
            const Download other = withRecords(downloads, source, i);
            earlierAgrees = earlierAgrees || agreesInTime(other, *full, *d.momentMs);
            laterAgrees = laterAgrees || agreesInTime(other, *full, *d.laterReadingMs);
        }
        // The later reading wins only when it alone agrees. If both agree, or neither does, the
        // earlier moment stays, and the kind tells whether a comparison backed it.
        if (laterAgrees && !earlierAgrees) {
            d.momentMs = d.laterReadingMs;
            d.kind = Dating::RepeatedHour;
        } else {
            d.kind = earlierAgrees ? Dating::RepeatedHour : Dating::EarlierHour;
        }
        d.laterReadingMs.reset();
    }
}

// mergeOrder, the records read from `source` only where the content decides: for the downloads
// without a moment, or whose moment another one has too.
std::vector<std::size_t> mergeOrder(const std::vector<KeptDownload>& downloads,
                                    const RecordSource& source) {
    std::map<std::int64_t, std::size_t> sharing;
    for (const KeptDownload& kept : downloads) {
        ++sharing[kept.download.momentMs.value_or(kNoMoment)];
    }
    std::vector<OrderKey<std::uint64_t>> keys;
    for (std::size_t i = 0; i < downloads.size(); ++i) {
        const std::int64_t moment = downloads[i].download.momentMs.value_or(kNoMoment);
        std::uint64_t content = 0;
        // A moment held by one download cannot tie, so its content stays 0 and its records unread.
        // Where a moment is shared, all its holders are hashed, so a placeholder 0 never meets a
        // real hash there.
        if (sharing[moment] > 1) {
            const std::vector<Fields> records = source.records(i);
            content = contentHash(records.size(), [&](std::size_t j) { return records[j]; });
        }
        keys.push_back({moment, content, &downloads[i].name, i});
    }
    return indicesInOrder(std::move(keys));
}

// Both functions keep a reference to downloads, so the vector must outlive the returned source.
RecordSource heldRecords(const std::vector<KeptDownload>& downloads) {
    return {[&downloads](std::size_t i) { return downloads[i].download.records.size(); },
            [&downloads](std::size_t i) { return downloads[i].download.records; }};
}

}  // namespace

void resolveReadings(std::vector<KeptDownload>& downloads) {
    // The source reads from this copy while the moments and kinds in downloads are being
    // rewritten.
    const std::vector<KeptDownload> held = downloads;
    resolveReadings(downloads, heldRecords(held));
}

Rebuilt rebuild(const std::vector<KeptDownload>& downloads) {
    return rebuild(downloads, heldRecords(downloads));
}

// Readings are settled before ordering because they can change the moment that the order uses.
// Results and readings follow the input order, not the merge order. A refusal ends the rebuild at
// once: the downloads not yet merged keep default results, and refusedIndex is an input index.
Rebuilt rebuild(const std::vector<KeptDownload>& downloads, const RecordSource& source) {
    std::vector<KeptDownload> resolved = downloads;
    resolveReadings(resolved, source);
    Rebuilt rebuilt;
    rebuilt.results.resize(downloads.size());
    for (const KeptDownload& kept : resolved) {
        rebuilt.readings.emplace_back(kept.download.momentMs, kept.download.kind);
    }
    std::vector<std::size_t> merged;
    for (const std::size_t index : mergeOrder(resolved, source)) {
        MergeResult result = merge(rebuilt.history, withRecords(resolved, source, index));
        if (result.refused()) {
            rebuilt.refusal = result.refusal;
            rebuilt.refusedIndex = index;
            return rebuilt;
        }
        // Each merge can renumber or shift islands, so the placements recorded so far are
        // translated after every one. The new result is already in current terms and joins the
        // list only afterwards.
        for (const std::size_t earlier : merged) {
            Placement& placed = rebuilt.results[earlier].placed;
            placed = movedPlacement(placed, result.moved);
        }
        rebuilt.results[index] = std::move(result);
        merged.push_back(index);
    }
    return rebuilt;
}

// Gives the index of the first other download that the clocks say must overlap this one but whose
// placement does not, or nothing when all are consistent or undated.
std::optional<std::size_t> mustShareButDoesNot(const Reach& one, const std::vector<Reach>& others) {
    if (!one.momentMs) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < others.size(); ++i) {
        const Reach& other = others[i];
        if (!other.momentMs) {
            continue;
        }
        // The later download decides, since it reaches back over its own length at one record a
        // minute. With 100 records, a gap of 98 minutes demands shared records and one of 99 does
        // not.
        const Reach& later = *other.momentMs > *one.momentMs ? other : one;
        const std::int64_t apart = std::llabs(*other.momentMs - *one.momentMs);
        // One minute of margin for the seconds of the two names.
        if (later.count < 2 || apart >= static_cast<std::int64_t>(later.count - 1) * kMinuteMs) {
            continue;
        }
        // Half-open ranges on the same island: 50 records from 100 share one with a range starting
        // at 149, and none with one starting at 150.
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

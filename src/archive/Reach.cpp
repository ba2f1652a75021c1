#include "archive/Reach.h"

#include <algorithm>
#include <set>

#include "archive/Chunk.h"
#include "archive/Sql.h"

namespace tessaran::archive {

namespace {

// An island of the history as its chunks' columns describe it.
struct IslandFacts {
    std::int64_t firstSeq = 0;
    std::int64_t lastSeq = 0;
    std::size_t records = 0;
    std::optional<std::int64_t> firstMs;  // its first and last dated record
    std::optional<std::int64_t> lastMs;
    std::optional<std::int64_t> reachedSeq;  // its first chunk dated within the reach
};

// Consecutive chunks of one island, as read.
struct Window {
    std::size_t island = 0;
    std::size_t start = 0;  // its first record's place in the island
    bool reachesEnd = false;
    std::int64_t firstSeq = 0;
    Island records;
    std::map<std::int64_t, ChunkRow> rows;
};

std::optional<std::int64_t> optionalNumber(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional<std::int64_t>(value.toLongLong());
}

// The facts of the logger's chunks (SELECT island, island, then as IslandFacts), and how many
// have a column out of its range: for each island, or for all at once (the first two columns
// then the lowest and highest island).
QString factsQuery(bool byIsland) {
    return QStringLiteral(
               "SELECT %1, MIN(seq), MAX(seq), COUNT(*), SUM(record_count),"
               " MIN(first_ms), MAX(last_ms),"
               " MIN(CASE WHEN dated_count > 0 AND last_ms >= ? THEN seq END),"
               " SUM(CASE WHEN %2 THEN 1 ELSE 0 END)"
               " FROM chunks WHERE logger_id = ? %3")
        .arg(byIsland ? QStringLiteral("island, island")
                      : QStringLiteral("MIN(island), MAX(island)"),
             damagedChunkColumns(),
             byIsland ? QStringLiteral("GROUP BY island ORDER BY island") : QString());
}

// The islands as the columns say, with the first chunk of each dated within `reachFromMs` on;
// none where the chunks are not laid out as the import writes them (islands numbered from 0 in
// the order of their seqs, each a run of seqs). The columns choose the chunks read, so a column
// out of its range in any chunk of the logger is found first, in the same reading of every
// chunk's columns (an index); a history of one island, the common one, needs no other.
std::optional<std::vector<IslandFacts>> islandFacts(HistoryStore& store, std::int64_t logger,
                                                    std::int64_t reachFromMs) {
    std::vector<IslandFacts> islands;
    bool laidOut = true;
    for (const bool byIsland : {false, true}) {
        Statement query(store.database, factsQuery(byIsland));
        query.bind(static_cast<qlonglong>(reachFromMs)).bind(static_cast<qlonglong>(logger));
        query.run();
        while (query.next()) {
            if (query.value(9).toLongLong() != 0) {
                throw ArchiveError(ArchiveError::Kind::Database,
                                   "the archive holds a damaged chunk");
            }
            const std::int64_t chunks = query.value(4).toLongLong();
            if (chunks == 0) {
                return std::nullopt;
            }
            if (!byIsland && query.value(0).toLongLong() != query.value(1).toLongLong()) {
                break;  // several islands: read them one by one
            }
            IslandFacts facts;
            facts.firstSeq = query.value(2).toLongLong();
            facts.lastSeq = query.value(3).toLongLong();
            facts.records = static_cast<std::size_t>(query.value(5).toLongLong());
            facts.firstMs = optionalNumber(query.value(6));
            facts.lastMs = optionalNumber(query.value(7));
            facts.reachedSeq = optionalNumber(query.value(8));
            const bool follows = islands.empty() ? facts.firstSeq >= 0
                                                 : facts.firstSeq == islands.back().lastSeq + 1;
            laidOut = laidOut &&
                      query.value(0).toLongLong() == static_cast<std::int64_t>(islands.size()) &&
                      follows && facts.lastSeq - facts.firstSeq + 1 == chunks;
            islands.push_back(facts);
        }
        if (!islands.empty()) {
            break;
        }
    }
    if (islands.empty() || !laidOut) {
        return std::nullopt;
    }
    return islands;
}

// The seqs of chunks to read: those dated within the download's reach and every later one of
// their island, each island's last chunk, and every chunk without a clock time.
std::set<std::int64_t> reachableSeqs(HistoryStore& store, std::int64_t logger,
                                     const std::vector<IslandFacts>& islands) {
    std::set<std::int64_t> seqs;
    for (const IslandFacts& island : islands) {
        seqs.insert(island.lastSeq);
        if (island.reachedSeq) {
            for (std::int64_t seq = *island.reachedSeq; seq <= island.lastSeq; ++seq) {
                seqs.insert(seq);
            }
        }
    }
    Statement undated(store.database, QStringLiteral("SELECT seq FROM chunks WHERE logger_id = ?"
                                                     " AND dated_count = 0"));
    undated.bind(static_cast<qlonglong>(logger));
    undated.run();
    while (undated.next()) {
        seqs.insert(undated.value(0).toLongLong());
    }
    return seqs;
}

// Reads the chunks from `first` to `last` (seqs of one island) as a window. False where they are
// not what the island's columns promise: every chunk full but the island's last.
bool readWindow(HistoryStore& store, std::int64_t logger, const std::vector<IslandFacts>& islands,
                std::size_t island, std::int64_t first, std::int64_t last, Window& window) {
    const IslandFacts& facts = islands[island];
    window.island = island;
    window.firstSeq = first;
    window.start = static_cast<std::size_t>(first - facts.firstSeq) * kChunkRecords;
    window.reachesEnd = last == facts.lastSeq;
    Statement query(store.database, QStringLiteral("SELECT %1 FROM chunks WHERE logger_id = ?"
                                                   " AND seq >= ? AND seq <= ? ORDER BY seq")
                                        .arg(chunkColumns()));
    query.bind(static_cast<qlonglong>(logger))
        .bind(static_cast<qlonglong>(first))
        .bind(static_cast<qlonglong>(last));
    query.run();
    std::int64_t expected = first;
    while (query.next()) {
        ChunkRow row;
        const std::int64_t seq = readChunkRow(query, row);
        readChunkBody(query, row, window.records);
        const bool full = row.count == kChunkRecords;
        if (seq != expected || row.island != static_cast<std::int64_t>(island) ||
            (seq != facts.lastSeq && !full)) {
            return false;
        }
        row.first = window.start + static_cast<std::size_t>(seq - first) * kChunkRecords;
        window.rows.emplace(seq, std::move(row));
        ++expected;
    }
    // The island's last chunk holds what its full ones leave of its count.
    const auto chunks = static_cast<std::size_t>(facts.lastSeq - facts.firstSeq);
    return expected == last + 1 &&
           (!window.reachesEnd || window.start + window.records.size() == facts.records) &&
           facts.records > chunks * kChunkRecords;
}

// The windows of the reachable chunks, in history order; none where a chunk is not as expected.
std::optional<std::vector<Window>> readWindows(HistoryStore& store, std::int64_t logger,
                                               const std::vector<IslandFacts>& islands,
                                               const std::set<std::int64_t>& seqs) {
    std::vector<Window> windows;
    std::size_t island = 0;
    for (auto at = seqs.begin(); at != seqs.end();) {
        while (island < islands.size() && islands[island].lastSeq < *at) {
            ++island;
        }
        if (island == islands.size()) {
            return std::nullopt;
        }
        const std::int64_t first = *at;
        std::int64_t last = first;
        for (++at; at != seqs.end() && *at == last + 1 && *at <= islands[island].lastSeq; ++at) {
            last = *at;
        }
        Window window;
        if (!readWindow(store, logger, islands, island, first, last, window)) {
            return std::nullopt;
        }
        windows.push_back(std::move(window));
    }
    return windows;
}

// Whether the merge left every record before the window as it was: its first dated record
// keeps its time and time line (so does every dated record of its session, which share one),
// and no record before it gained a time. A window that begins the island has nothing before it.
bool keepsWhatCameBefore(const Window& window, const Island& merged) {
    if (window.start == 0) {
        return true;
    }
    const auto first = std::find_if(window.records.begin(), window.records.end(),
                                    [](const HistoryRecord& record) { return record.dated; });
    if (first == window.records.end()) {
        return false;  // the line of the session it continues was not read
    }
    const auto p1 = static_cast<std::size_t>(first - window.records.begin());
    for (std::size_t q = 0; q < p1; ++q) {
        if (merged[q].dated) {
            return false;
        }
    }
    return merged[p1].dated && merged[p1].timeMs == first->timeMs &&
           merged[p1].timeSource == first->timeSource;
}

// The check the merge makes against the whole history, where the islands not read are known by
// their columns: dated islands apart in time and still in the same order.
bool staysApartAndInOrder(const std::vector<IslandFacts>& islands, std::size_t into,
                          const TimeRange& made) {
    std::vector<TimeRange> ranges{made};
    for (std::size_t j = 0; j < islands.size(); ++j) {
        if (j == into) {
            continue;
        }
        if (!islands[j].firstMs || !islands[j].lastMs) {
            if (j < into) {
                return false;  // undated islands come last
            }
            continue;
        }
        if ((*islands[j].firstMs < made.first) != (j < into)) {
            return false;
        }
        ranges.push_back({*islands[j].firstMs, *islands[j].lastMs});
    }
    return rangesApart(std::move(ranges));
}

// The rows of the island from the first chunk that changed on, in place of those read.
void rewrittenRows(const Window& window, const Island& merged, std::size_t shift,
                   ReachedMerge& reached) {
    // The first record that is not as it was (all of them where the island's records moved).
    std::size_t changed = 0;
    if (shift == 0) {
        while (changed < window.records.size() && changed < merged.size() &&
               merged[changed] == window.records[changed]) {
            ++changed;
        }
    }
    if (changed == merged.size() && merged.size() == window.records.size()) {
        return;
    }
    std::int64_t session = window.rows.begin()->second.firstSession;
    for (std::size_t first = 0; first < merged.size(); first += kChunkRecords) {
        const std::size_t count = std::min(kChunkRecords, merged.size() - first);
        const std::int64_t seq = window.firstSeq + static_cast<std::int64_t>(first / kChunkRecords);
        if (first > 0 && merged[first].fields.startsSession()) {
            ++session;
        }
        if (first + count > changed) {
            ChunkRow row = chunkRowOf(merged.data() + first, count,
                                      static_cast<std::int64_t>(window.island), session);
            row.first = window.start + first;
            reached.wanted.emplace(seq, std::move(row));
            if (const auto old = window.rows.find(seq); old != window.rows.end()) {
                reached.stored.emplace(seq, old->second);
            }
        }
        for (std::size_t r = first + 1; r < first + count; ++r) {
            session += merged[r].fields.startsSession() ? 1 : 0;
        }
    }
}

}  // namespace

std::optional<ReachedMerge> mergeWithinReach(HistoryStore& store, std::int64_t logger,
                                             const Download& download) {
    if (!download.momentMs || download.records.empty()) {
        return std::nullopt;
    }
    // Records dated within a minute of the download's own datings, and a minute to spare.
    const auto reach =
        static_cast<std::int64_t>(download.records.size() + 2) * kMinuteMs + kMinuteMs;
    const auto islands = islandFacts(store, logger, *download.momentMs - reach);
    if (!islands) {
        return std::nullopt;
    }
    auto windows = readWindows(store, logger, *islands, reachableSeqs(store, logger, *islands));
    if (!windows) {
        return std::nullopt;
    }
    LoggerHistory reachable;
    for (const Window& window : *windows) {
        reachable.islands.push_back(window.records);
    }
    const MergeResult merged = merge(reachable, download);
    if (merged.refused() || merged.assumed > 0) {
        return std::nullopt;
    }
    // The download must lie in one window, which runs to the last island's end.
    std::optional<std::size_t> into;
    for (std::size_t w = 0; w < windows->size(); ++w) {
        if (merged.moved[w].island == merged.placed.island) {
            if (into) {
                return std::nullopt;
            }
            into = w;
        }
    }
    if (!into) {
        return std::nullopt;
    }
    const Window& window = (*windows)[*into];
    const std::size_t shift = merged.moved[*into].first;
    if (!window.reachesEnd || window.island + 1 != islands->size() ||
        (window.start > 0 && shift != 0)) {
        return std::nullopt;
    }
    const Island& made = reachable.islands[merged.placed.island];
    const auto range = datedTimeRange(made);
    if (!range || !keepsWhatCameBefore(window, made)) {
        return std::nullopt;
    }
    const IslandFacts& facts = (*islands)[window.island];
    TimeRange whole = *range;
    if (window.start > 0 && facts.firstMs) {
        whole.first = std::min(whole.first, *facts.firstMs);
    }
    if (!staysApartAndInOrder(*islands, window.island, whole)) {
        return std::nullopt;
    }
    ReachedMerge reached;
    reached.result = merged;
    reached.result.placed = {window.island, window.start + merged.placed.first};
    reached.result.moved.clear();
    for (std::size_t i = 0; i < islands->size(); ++i) {
        reached.result.moved.push_back({i, i == window.island ? shift : 0});
    }
    reached.newRecords = made.size() - window.records.size();
    rewrittenRows(window, made, shift, reached);
    if (!reached.wanted.empty()) {
        std::size_t before = 0;  // records of the islands before
        for (std::size_t i = 0; i < window.island; ++i) {
            before += (*islands)[i].records;
        }
        reached.firstChanged = before + reached.wanted.begin()->second.first;
    }
    return reached;
}

}  // namespace tessaran::archive

#pragma once
// The import of a download that can only change the newest records of its logger: the history
// it can reach, merged there, without reading the rest.
//
// A dated download that comes last in the merge order holds the newest records of the logger's
// ring: it reaches back from its moment by its length. Its import reads the chunks dated in that
// reach (each through its island's end), each island's last chunk and the chunks without any
// clock time, merges the download into what it read, and rewrites the chunks from the first one
// that changed. Where that merge cannot be shown to give what the merge into the whole history
// gives (the download joins islands, is placed by assumption, is refused, reaches records that
// were not read, or would move or re-time records before them), there is no answer here and the
// import takes the whole history.
//
// Inside the archive only.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "archive/ArchiveImpl.h"
#include "archive/Merge.h"
#include "archive/StoredChunk.h"

namespace tessaran::archive {

// What the merge into the reachable history made, in the whole history's terms.
struct ReachedMerge {
    MergeResult result;  // placed and moved as in the whole history
    std::size_t newRecords = 0;
    std::map<std::int64_t, ChunkRow> stored;  // the rows read that the import may replace
    std::map<std::int64_t, ChunkRow> wanted;  // what replaces them, by seq
    // The first record of the history (counted from its start) whose chunk changed.
    std::optional<std::size_t> firstChanged;
};

// The merge of `download` into the part of logger `logger`'s history it can reach, or none
// where only the whole history gives the answer. The caller has checked that the download is
// dated and comes last among the logger's kept downloads.
std::optional<ReachedMerge> mergeWithinReach(HistoryStore& store, std::int64_t logger,
                                             const Download& download);

}  // namespace tessaran::archive

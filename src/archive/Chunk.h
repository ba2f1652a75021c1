#pragma once
// A chunk: up to 1440 consecutive records of one island of a logger's history, packed into one
// blob. Inside, the four fields of every record (two bytes each, field by field), then the runs
// of dated records (each run one minute a record, from one download's time line) and the runs
// of one price; the whole compressed. About two bytes a record for real data.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "archive/Merge.h"

namespace tessaran::archive {

inline constexpr std::size_t kChunkRecords = 1440;

// The clock times the program can show: 1970 to the end of 2199 (ms since the epoch, UTC). A
// chunk holding a time outside is damaged.
inline constexpr std::int64_t kEarliestTimeMs = 0;
inline constexpr std::int64_t kLatestTimeMs = 7'258'118'400'000;  // 2200-01-01 00:00 UTC

// The longest packed form: every record its own time run and its own price run.
inline constexpr std::size_t kLongestPackedChunk =
    1 + 2 + kChunkRecords * 8 + 2 + kChunkRecords * 20 + 2 + kChunkRecords * 18;

// Whether a time lies within the years the program can show.
constexpr bool showableTime(std::int64_t ms) {
    return ms >= kEarliestTimeMs && ms < kLatestTimeMs;
}

// The packed form of `count` records, before compression: equal records give equal bytes.
QByteArray packChunk(const HistoryRecord* records, std::size_t count);
QByteArray compressChunk(const QByteArray& packed);

// Appends the records of a stored (compressed) chunk to `island` and gives its packed form.
// Every value is checked before use: a blob that is no chunk, inflates beyond the longest
// packed form, or holds a field, time, price or count out of its range throws ArchiveError
// (Database), "the archive holds a damaged chunk", and leaves `island` as it was.
QByteArray unpackChunk(const QByteArray& stored, Island& island);
// The same from the packed form (ChunkRow::packed), checked alike.
void unpackPacked(const QByteArray& packed, Island& island);

}  // namespace tessaran::archive

#pragma once
// A chunk as the archive stores it: a row of the chunks table, whose columns repeat what
// queries select by, and its packed body (Chunk.h). Reading one checks every column against its
// range and against the body, so a row that lies (a hand edit, a disk error, a file someone
// sent) is "the archive holds a damaged chunk" before any of its values is used.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "archive/Merge.h"

namespace tessaran::archive {

class Statement;

struct ChunkRow {
    std::int64_t island = 0;
    std::int64_t firstSession = 0;
    std::int64_t lastSession = 0;
    std::size_t count = 0;
    std::size_t dated = 0;
    std::optional<std::int64_t> firstMs;
    std::optional<std::int64_t> lastMs;
    std::size_t first = 0;  // its first record's place in its island (not stored)
    QByteArray packed;      // before compression

    bool operator==(const ChunkRow&) const = default;
};

// The row of `count` records of island `island` (its index in the history), the first of them in
// session `firstSession`: its columns and packed body.
ChunkRow chunkRowOf(const HistoryRecord* records, std::size_t count, std::int64_t island,
                    std::int64_t firstSession);

// The columns readChunkRow takes, in its order, for a SELECT.
QString chunkColumns();

// The row at the query's place (columns as chunkColumns), its columns checked against their
// ranges; throws ArchiveError (Database) for one out of range. Gives its seq.
std::int64_t readChunkRow(const Statement& query, ChunkRow& row);
// The body of that row: appends its records to `island`, keeps its packed form in `row` and
// checks the columns against the records. Throws ArchiveError (Database).
void readChunkBody(const Statement& query, ChunkRow& row, Island& island);

// An SQL condition that holds for a chunk row whose columns are out of range, for queries that
// sum the columns without reading the bodies.
QString damagedChunkColumns();

// Session numbers are whole numbers from 1 up to this, whatever a file holds.
inline constexpr std::int64_t kMostSessions = 1'000'000'000;

}  // namespace tessaran::archive

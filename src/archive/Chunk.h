#pragma once
// A chunk: up to 1440 consecutive records of one island of a logger's history, packed into one
// blob. Inside, the four fields of every record (two bytes each, field by field), then the runs
// of dated records (each run one minute a record, from one download's time line) and the runs
// of one price; the whole compressed. About two bytes a record for real data.

#include <QByteArray>
#include <cstddef>

#include "archive/Merge.h"

namespace tessaran::archive {

inline constexpr std::size_t kChunkRecords = 1440;

// The packed form of `count` records, before compression: equal records give equal bytes.
QByteArray packChunk(const HistoryRecord* records, std::size_t count);
QByteArray compressChunk(const QByteArray& packed);

// Appends the records of a stored (compressed) chunk to `island` and gives its packed form.
// Throws ArchiveError (Database) for a blob that is no chunk.
QByteArray unpackChunk(const QByteArray& stored, Island& island);

}  // namespace tessaran::archive

/*
 * Turns a run of history records into a chunk row and reads such rows back. Reading has two steps
 * on the same query place: readChunkRow checks the columns alone, then readChunkBody unpacks the
 * records and recomputes the counts, times and last session to compare with them. The second step
 * relies on the row the first one filled. damagedChunkColumns puts range checks into SQL.
 */
#include "archive/StoredChunk.h"

#include <QVariant>

#include "archive/Archive.h"
#include "archive/Chunk.h"
#include "archive/Sql.h"

namespace tessaran::archive {

namespace {

[[noreturn]] void damaged() {
    throw ArchiveError(ArchiveError::Kind::Database, "the archive holds a damaged chunk");
}

// A whole number of the row, where a column may hold anything: text, a fraction, a null.
std::int64_t wholeNumber(const QVariant& value) {
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // A null of an integer type can convert to 0 with ok set, so it is tested on its own.
    if (!ok || value.isNull()) {
        damaged();
    }
    return number;
}

// The place of body in chunkColumns, counted from 0; readChunkRow reads places 0 to 7, so a change
// of order must be made in all three.
constexpr int kBodyColumn = 8;

}  // namespace

QString chunkColumns() {
    return QStringLiteral(
        "seq, island, first_session, last_session, record_count, dated_count,"
        " first_ms, last_ms, body");
}

ChunkRow chunkRowOf(const HistoryRecord* records, std::size_t count, std::int64_t island,
                    std::int64_t firstSession) {
    ChunkRow row;
    row.island = island;
    row.firstSession = firstSession;
    row.lastSession = firstSession;
    row.count = count;
    for (std::size_t r = 0; r < count; ++r) {
        // The first record is already in firstSession, so its own start is not counted. With
        // firstSession 5 and starts at records 0 and 2, lastSession is 6.
        if (r > 0 && records[r].fields.startsSession()) {
            ++row.lastSession;
        }
        if (records[r].dated) {
            ++row.dated;
            if (!row.firstMs) {
                row.firstMs = records[r].timeMs;
            }
            row.lastMs = records[r].timeMs;
        }
    }
    row.packed = packChunk(records, count);
    return row;
}

std::int64_t readChunkRow(const Statement& query, ChunkRow& row) {
    const std::int64_t seq = wholeNumber(query.value(0));
    row.island = wholeNumber(query.value(1));
    row.firstSession = wholeNumber(query.value(2));
    row.lastSession = wholeNumber(query.value(3));
    const std::int64_t count = wholeNumber(query.value(4));
    const std::int64_t dated = wholeNumber(query.value(5));
    // Checked while still signed, as a negative count would turn huge in size_t. Sessions grow by
    // at most one per record after the first: 3 records from session 10 may end in 12, not 13.
    if (seq < 0 || row.island < 0 || count < 1 ||
        count > static_cast<std::int64_t>(kChunkRecords) || dated < 0 || dated > count ||
        row.firstSession < 1 || row.firstSession > kMostSessions ||
        row.lastSession < row.firstSession || row.lastSession - row.firstSession >= count) {
        damaged();
    }
    row.count = static_cast<std::size_t>(count);
    row.dated = static_cast<std::size_t>(dated);
    row.firstMs.reset();
    row.lastMs.reset();
    // One time present is enough to read both, so a lone null is refused by wholeNumber.
    if (!query.value(6).isNull() || !query.value(7).isNull()) {
        row.firstMs = wholeNumber(query.value(6));
        row.lastMs = wholeNumber(query.value(7));
        if (!showableTime(*row.firstMs) || !showableTime(*row.lastMs)) {
            damaged();
        }
    }
    if ((dated > 0) != row.firstMs.has_value()) {
        damaged();
    }
    return seq;
}

void readChunkBody(const Statement& query, ChunkRow& row, Island& island) {
    const std::size_t first = island.size();
    row.packed = unpackChunk(query.value(kBodyColumn).toByteArray(), island);
    // Taken after unpacking, since appending may move the island's storage.
    const HistoryRecord* records = island.data() + first;
    const std::size_t count = island.size() - first;
    std::size_t dated = 0;
    std::optional<std::int64_t> firstMs;
    std::optional<std::int64_t> lastMs;
    std::int64_t lastSession = row.firstSession;
    for (std::size_t i = 0; i < count; ++i) {
        if (records[i].dated) {
            ++dated;
            firstMs = firstMs.value_or(records[i].timeMs);
            lastMs = records[i].timeMs;
        }
        if (i > 0 && records[i].fields.startsSession()) {
            ++lastSession;
        }
    }
    if (count != row.count || dated != row.dated || firstMs != row.firstMs ||
        lastMs != row.lastMs || lastSession != row.lastSession) {
        // Drops the records just appended, leaving those of earlier chunks in place.
        island.resize(first);
        damaged();
    }
}

QString damagedChunkColumns() {
    // A null column can make the inner condition NULL; COALESCE turns that into FALSE and NOT into
    // TRUE, so the row counts as damaged. BETWEEN includes its upper end, hence kLatestTimeMs - 1.
    return QStringLiteral(
               "NOT COALESCE((record_count BETWEEN 1 AND %1 AND dated_count BETWEEN 0 AND "
               "record_count"
               " AND first_session BETWEEN 1 AND %2"
               " AND last_session BETWEEN first_session AND first_session + record_count - 1"
               " AND ((dated_count = 0 AND first_ms IS NULL AND last_ms IS NULL) OR"
               " (dated_count > 0 AND first_ms BETWEEN %3 AND %4 AND last_ms BETWEEN first_ms AND "
               "%4))), "
               "FALSE)")
        .arg(kChunkRecords)
        .arg(kMostSessions)
        .arg(kEarliestTimeMs)
        .arg(kLatestTimeMs - 1);
}

}  // namespace tessaran::archive

/*
 * Cuts a logger's history into pieces, stores their sums and extremes as rows of day_totals, and
 * reads them back checked. A refresh picks a restart record, deletes the rows from there on,
 * unpacks the chunks that hold the remaining records and feeds them in order to PieceMaker, whose
 * pieces are then inserted. The chunks must therefore be stored before a refresh runs. Reading
 * checks each row by itself, then the rows against one another, against the chunks' record counts
 * and against the local time zone.
 */
#include "archive/DayTotals.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QVariant>
#include <limits>

#include "archive/Archive.h"
#include "archive/Chunk.h"
#include "archive/Sql.h"
#include "archive/StoredChunk.h"
#include "datafile/DataFile.h"

namespace tessaran::archive {

namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr std::size_t kBlockRecords = 1440;  // an undated row of a summary
// The largest value of a stored field; it also bounds the sums, as one record adds at most 9999 x
// 9999 to a channel.
constexpr long long kFieldMax = 9999;

QDate localDate(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
}

// Cuts records, given one at a time in history order, into pieces.
class PieceMaker {
  public:
    // Takes the history place of the first record to come, so that pieces cut from the middle of a
    // history still carry their true places.
    explicit PieceMaker(std::size_t first) : at_(first) {}

    void add(const HistoryRecord& record) {
        // The test compares the record with the state left by the one before it, so seen_, dated_,
        // lastMs_ and at_ may change only at the end of this method.
        if (!continues(record)) {
            close();
            open(record);
        }
        DayPiece& piece = *piece_;
        const std::size_t at = piece.count++;
        const auto volts = static_cast<long long>(record.fields.values[1]);
        const std::array<int, 2> amps{record.fields.values[2], record.fields.values[3]};
        for (std::size_t c = 0; c < 2; ++c) {
            // The product is formed as long long, so it cannot overflow an int. Raw amps of 150 at
            // 120 volts add 18000, which is 180 watt-minutes.
            piece.hundredths[c] += amps[c] * volts;
            // The first record sets each extreme, since a starting 0 would otherwise stay the
            // lowest volts. Strict comparisons keep the earliest place on a tie: volts of 121,
            // 119, 119 give a low of 119 at 1.
            if (at == 0 || amps[c] > piece.peakAmps[c].value) {
                piece.peakAmps[c] = {amps[c], at};
            }
        }
        if (at == 0 || volts < piece.lowVolts.value) {
            piece.lowVolts = {static_cast<int>(volts), at};
        }
        if (at == 0 || volts > piece.highVolts.value) {
            piece.highVolts = {static_cast<int>(volts), at};
        }
        seen_ = true;
        dated_ = record.dated;
        lastMs_ = record.timeMs;
        ++at_;
    }

    // Closes the piece still open, then moves the list out, so the maker is not to be used
    // afterwards.
    std::vector<DayPiece> finish() {
        close();
        return std::move(pieces_);
    }

  private:
    // The record on the same day a minute after the last, on the same time line.
    bool nextMinute(const HistoryRecord& record) const {
        // dayEndMs_ is the first moment of the next day, so a record at 00:00 right after one at
        // 23:59 does not continue. It is set whenever dated_ is true, because a dated record
        // either opened a piece or continued a dated one.
        return dated_ && record.dated && record.timeMs == lastMs_ + kMinute &&
               record.timeMs < dayEndMs_;
    }

    bool continues(const HistoryRecord& record) const {
        if (!piece_ || record.dated != dated_ || record.price != piece_->price ||
            record.fields.startsSession()) {
            return false;
        }
        // Blocks are counted from the start of the undated run, not of the piece: a run from
        // record 100 is cut at 1540 and 2980, wherever its price changes.
        return record.dated ? nextMinute(record) : (at_ - undatedFrom_) % kBlockRecords != 0;
    }

    void open(const HistoryRecord& record) {
        DayPiece piece;
        piece.first = at_;
        piece.price = record.price;
        piece.startsSession = record.fields.startsSession();
        if (record.dated) {
            // A new price or a start flag can cut a piece in the middle of a day. The next minute
            // then keeps the date and day end already known, and the costlier local time
            // conversion is needed only after a gap, a jump or a new day.
            if (!nextMinute(record)) {
                date_ = localDate(record.timeMs);
                // Asked of the calendar rather than found by adding 24 hours, because a day on
                // which the clocks change can last 23 or 25.
                dayEndMs_ = date_.addDays(1).startOfDay().toMSecsSinceEpoch();
            }
            piece.date = date_;
            piece.firstMs = record.timeMs;
        } else {
            // An undated record after another undated one belongs to the same run even when it
            // opens a new piece, so the run's start must stay.
            if (!seen_ || dated_) {
                undatedFrom_ = at_;  // an undated run begins
            }
            // With a run from record 100, a price change at 1700 lies 1600 % 1440 = 160 records
            // into its block, which gives a blockFirst of 1540.
            piece.blockFirst = at_ - (at_ - undatedFrom_) % kBlockRecords;
        }
        piece_ = piece;
    }

    // Does nothing when no piece is open, as at the first record or when finish is called without
    // records.
    void close() {
        if (piece_) {
            pieces_.push_back(*piece_);
            piece_.reset();
        }
    }

    std::size_t at_;
    std::optional<DayPiece> piece_;
    std::vector<DayPiece> pieces_;
    bool seen_ = false;   // a record before this one
    bool dated_ = false;  // of the last record
    std::int64_t lastMs_ = 0;
    QDate date_;
    std::int64_t dayEndMs_ = 0;
    std::size_t undatedFrom_ = 0;  // the first record of the undated run going on
};

QString pieceColumns() {
    // This order is a contract: insertPieces binds in it and readPiece reads by position, for
    // example c1_hundredths at 7 and peak_c1 at 9. A change here must be made in both.
    return QStringLiteral(
        "first_record, record_count, day, block_first, first_ms, price, starts_session,"
        " c1_hundredths, c2_hundredths, peak_c1, peak_c1_at, peak_c2, peak_c2_at, low_volts,"
        " low_volts_at, high_volts, high_volts_at");
}

void insertPieces(QSqlDatabase& database, std::int64_t logger,
                  const std::vector<DayPiece>& pieces) {
    const QString sql = QStringLiteral(
                            "INSERT INTO day_totals (logger_id, %1) VALUES"
                            " (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                            .arg(pieceColumns());
    // A null that keeps the integer type, for the columns that do not apply to a piece.
    const QVariant none(QMetaType::fromType<qlonglong>());
    for (const DayPiece& piece : pieces) {
        Statement insert(database, sql);
        insert.bind(static_cast<qlonglong>(logger))
            .bind(static_cast<qlonglong>(piece.first))
            .bind(static_cast<qlonglong>(piece.count));
        // A dated piece has day and first_ms but no block_first, an undated one the reverse.
        // readPiece refuses any other mix.
        if (piece.date) {
            insert.bind(static_cast<qlonglong>(piece.date->toJulianDay()))
                .bind(none)
                .bind(static_cast<qlonglong>(piece.firstMs));
        } else {
            insert.bind(none).bind(static_cast<qlonglong>(piece.blockFirst)).bind(none);
        }
        insert.bind(static_cast<qlonglong>(piece.price))
            .bind(piece.startsSession ? 1 : 0)
            .bind(static_cast<qlonglong>(piece.hundredths[0]))
            .bind(static_cast<qlonglong>(piece.hundredths[1]));
        // The readings follow the column order, each value directly before its place.
        for (const DayPiece::Reading& reading :
             {piece.peakAmps[0], piece.peakAmps[1], piece.lowVolts, piece.highVolts}) {
            insert.bind(reading.value).bind(static_cast<qlonglong>(reading.at));
        }
        insert.run();
    }
}

// Where the chunk holding record `record` begins: its seq and its first record's place.
std::optional<std::pair<std::int64_t, std::size_t>> chunkHolding(QSqlDatabase& database,
                                                                 std::int64_t logger,
                                                                 std::size_t record) {
    // Adds up the record counts in seq order until the wanted record is covered. With chunks of
    // 1440, 1440 and 600 records, record 2000 gives the second chunk's seq and 1440. A record past
    // the end gives none.
    Statement chunks(database, QStringLiteral("SELECT seq, record_count FROM chunks"
                                              " WHERE logger_id = ? ORDER BY seq"));
    chunks.bind(static_cast<qlonglong>(logger));
    chunks.run();
    std::size_t first = 0;
    while (chunks.next()) {
        const qlonglong count = chunks.value(1).toLongLong();
        // Checked before it is added, since a negative or oversized count would shift the place of
        // each chunk after it.
        if (count < 1 || count > static_cast<qlonglong>(kChunkRecords)) {
            throw ArchiveError(ArchiveError::Kind::Database, "the archive holds a damaged chunk");
        }
        if (record < first + static_cast<std::size_t>(count)) {
            return std::pair{static_cast<std::int64_t>(chunks.value(0).toLongLong()), first};
        }
        first += static_cast<std::size_t>(count);
    }
    return std::nullopt;
}

// The pieces of the logger's records from `from` on.
std::vector<DayPiece> piecesFrom(QSqlDatabase& database, std::int64_t logger, std::size_t from) {
    PieceMaker maker(from);
    const auto start = chunkHolding(database, logger, from);
    if (!start) {
        // The history is empty or ends at or before this record, so there is nothing to cut.
        return {};
    }
    Statement query(database, QStringLiteral("SELECT %1 FROM chunks WHERE logger_id = ?"
                                             " AND seq >= ? ORDER BY seq")
                                  .arg(chunkColumns()));
    query.bind(static_cast<qlonglong>(logger)).bind(static_cast<qlonglong>(start->first));
    query.run();
    // Counts from the start of the chunk, not from the wanted record. For record 2000 in a chunk
    // that starts at 1440, the first 560 records are unpacked but not added.
    std::size_t at = start->second;
    Island records;  // one chunk's at a time
    while (query.next()) {
        ChunkRow row;
        readChunkRow(query, row);
        records.clear();
        readChunkBody(query, row, records);
        // The maker lives on from chunk to chunk, so a piece may run across the border between two
        // of them.
        for (const HistoryRecord& record : records) {
            if (at++ >= from) {
                maker.add(record);
            }
        }
    }
    return maker.finish();
}

[[noreturn]] void damaged() {
    throw ArchiveError(ArchiveError::Kind::Database, "the archive holds damaged day totals");
}

std::int64_t wholeNumber(const QVariant& value, std::int64_t low, std::int64_t high) {
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // A null is refused by its own test, even where 0 would lie in the range.
    if (!ok || value.isNull() || number < low || number > high) {
        damaged();
    }
    return number;
}

// A piece of the row at the query's place, each column within its range.
DayPiece readPiece(const Statement& query) {
    // Half the largest number, so that adding a piece's count to its first record cannot overflow
    // in end().
    constexpr auto kMost = std::numeric_limits<std::int64_t>::max() / 2;
    constexpr auto kBlock = static_cast<std::int64_t>(kBlockRecords);
    DayPiece piece;
    piece.first = static_cast<std::size_t>(wholeNumber(query.value(0), 0, kMost));
    // A piece lies on one day (at most 25 hours of minutes) or in one block of 1440.
    const std::int64_t count = wholeNumber(query.value(1), 1, 25 * 60);
    piece.count = static_cast<std::size_t>(count);
    const bool dated = !query.value(2).isNull();
    // A first_ms must be there exactly when a day is, and a block_first exactly when it is not.
    if (dated == query.value(4).isNull() || dated != query.value(3).isNull()) {
        damaged();
    }
    if (dated) {
        // The local days of the times the program can show, in any zone.
        static const std::int64_t earliest = QDate(1969, 12, 31).toJulianDay();
        static const std::int64_t latest = QDate(2200, 1, 1).toJulianDay();
        piece.date = QDate::fromJulianDay(wholeNumber(query.value(2), earliest, latest));
        // The upper bound leaves room for the whole piece, so its last minute is showable too:
        // with 3 records the first must come at least two minutes before the last showable
        // millisecond.
        piece.firstMs =
            wholeNumber(query.value(4), kEarliestTimeMs, kLatestTimeMs - 1 - (count - 1) * kMinute);
    } else {
        // The block must contain the piece's first record: for record 2000 it can begin from 561
        // to 2000. The test after it makes the piece end within the same block.
        piece.blockFirst = static_cast<std::size_t>(wholeNumber(
            query.value(3),
            std::max<std::int64_t>(0, static_cast<std::int64_t>(piece.first) - kBlock + 1),
            static_cast<std::int64_t>(piece.first)));
        if (piece.end() > piece.blockFirst + kBlockRecords) {
            damaged();
        }
    }
    piece.price = wholeNumber(query.value(5), 0, datafile::kPriceMax);
    piece.startsSession = wholeNumber(query.value(6), 0, 1) == 1;
    for (std::size_t c = 0; c < 2; ++c) {
        // The bound grows with the piece, and even at 1500 records it stays near 150 thousand
        // million, far below the limit of the type.
        piece.hundredths[c] =
            wholeNumber(query.value(7 + static_cast<int>(c)), 0, count * kFieldMax * kFieldMax);
    }
    int column = 9;
    for (DayPiece::Reading* reading :
         {&piece.peakAmps[0], &piece.peakAmps[1], &piece.lowVolts, &piece.highVolts}) {
        reading->value = static_cast<int>(wholeNumber(query.value(column), 0, kFieldMax));
        // A place counts from the piece's first record, so it must be below the piece's count.
        reading->at = static_cast<std::size_t>(wholeNumber(query.value(column + 1), 0, count - 1));
        column += 2;
    }
    return piece;
}

// Whether the pieces lie on the days they name in this process's time zone: each day's first
// and last record do, and the records between lie between them.
bool onTheirDays(const std::vector<DayPiece>& pieces) {
    std::optional<std::size_t> dayFirst;  // the piece that begins the day going on
    std::int64_t lastMs = 0;
    // Runs one step past the last piece, so that the final day is checked by the same code as the
    // others.
    for (std::size_t p = 0; p <= pieces.size(); ++p) {
        // A day goes on only while the date stays and the times rise. A clock set back starts a
        // new group, which keeps the two records tested below the earliest and the latest of
        // theirs.
        const bool sameDay = p < pieces.size() && dayFirst && pieces[p].date &&
                             pieces[p].date == pieces[*dayFirst].date && pieces[p].firstMs > lastMs;
        if (dayFirst && !sameDay) {
            const DayPiece& first = pieces[*dayFirst];
            if (localDate(first.firstMs) != first.date || localDate(lastMs) != first.date) {
                return false;
            }
            dayFirst.reset();
        }
        // An undated piece has already ended the day before it and starts none.
        if (p == pieces.size() || !pieces[p].date) {
            continue;
        }
        if (!dayFirst) {
            dayFirst = p;
        }
        lastMs = pieces[p].firstMs + static_cast<std::int64_t>(pieces[p].count - 1) * kMinute;
    }
    return true;
}

}  // namespace

std::vector<DayIndex> dayIndexOf(const std::vector<DayPiece>& pieces) {
    std::vector<DayIndex> days;
    std::size_t undatedBefore = 0;
    for (const DayPiece& piece : pieces) {
        // Undated records count beside the dated day before them, or beside the first day when
        // they come before it. Pieces of 30 undated, 1440 on day A, 10 undated and 60 on day B
        // give A 1440 minutes and 40 undated, B 60 and 0. A history without dated records gives no
        // days at all.
        if (!piece.date) {
            (days.empty() ? undatedBefore : days.back().undatedBeside) += piece.count;
            continue;
        }
        // Only the last entry is compared, so a date that returns after another one gets a second
        // entry.
        if (days.empty() || days.back().date != *piece.date) {
            days.push_back({*piece.date, 0, 0});
        }
        days.back().minutes += piece.count;
    }
    if (!days.empty()) {
        days.front().undatedBeside += undatedBefore;
    }
    return days;
}

const char* dayTotalsTable() {
    // The key lets only one piece of a logger begin at a given record, so old rows must be deleted
    // before their replacements go in.
    return "CREATE TABLE day_totals (logger_id BIGINT NOT NULL REFERENCES loggers (id),"
           " first_record BIGINT NOT NULL, record_count INTEGER NOT NULL, day BIGINT,"
           " block_first BIGINT, first_ms BIGINT, price BIGINT NOT NULL,"
           " starts_session INTEGER NOT NULL, c1_hundredths BIGINT NOT NULL,"
           " c2_hundredths BIGINT NOT NULL, peak_c1 INTEGER NOT NULL, peak_c1_at INTEGER NOT NULL,"
           " peak_c2 INTEGER NOT NULL, peak_c2_at INTEGER NOT NULL, low_volts INTEGER NOT NULL,"
           " low_volts_at INTEGER NOT NULL, high_volts INTEGER NOT NULL,"
           " high_volts_at INTEGER NOT NULL, PRIMARY KEY (logger_id, first_record))";
}

void fillDayTotals(QSqlDatabase& database) {
    std::vector<std::int64_t> loggers;
    Statement query(database, QStringLiteral("SELECT id FROM loggers ORDER BY id"));
    query.run();
    while (query.next()) {
        // The ids are gathered first, so the refreshes write only after this query has been read
        // to its end.
        loggers.push_back(query.value(0).toLongLong());
    }
    for (const std::int64_t logger : loggers) {
        refreshDayTotals(database, logger, 0);
    }
}

void refreshDayTotals(QSqlDatabase& database, std::int64_t logger, std::size_t from) {
    // From the last dated piece that begins before `from`: the undated run after it, whose
    // blocks count from its start, and the day it is on are then made whole again.
    std::size_t restart = 0;
    // With dated pieces at 0 and 1440 and undated ones at 2880 and 4320, a change from record 4000
    // restarts at 1440. The search is strictly before `from` because the changed record may now
    // continue the piece that ended there. The restart itself stays a piece border, since the
    // records on both sides of it are unchanged. Without an earlier dated piece everything is made
    // anew.
    if (from > 0) {
        Statement last(database, QStringLiteral("SELECT MAX(first_record) FROM day_totals"
                                                " WHERE logger_id = ? AND day IS NOT NULL"
                                                " AND first_record < ?"));
        last.bind(static_cast<qlonglong>(logger)).bind(static_cast<qlonglong>(from));
        last.run();
        if (last.next() && !last.value(0).isNull()) {
            restart = static_cast<std::size_t>(
                wholeNumber(last.value(0), 0, static_cast<std::int64_t>(from)));
        }
    }
    Statement remove(database, QStringLiteral("DELETE FROM day_totals WHERE logger_id = ?"
                                              " AND first_record >= ?"));
    remove.bind(static_cast<qlonglong>(logger)).bind(static_cast<qlonglong>(restart));
    remove.run();
    insertPieces(database, logger, piecesFrom(database, logger, restart));
}

std::optional<std::size_t> firstChangedRecord(const std::map<std::int64_t, ChunkRow>& stored,
                                              const std::map<std::int64_t, ChunkRow>& wanted) {
    std::size_t at = 0;
    // Adds up the records of the leading rows that are unchanged, so the answer is where the first
    // differing chunk begins, not the exact record: with chunks of 1440, 1440 and 600, a change
    // anywhere in the third gives 2880.
    for (const auto& [seq, row] : wanted) {
        const auto old = stored.find(seq);
        if (old == stored.end() || !(old->second == row)) {
            return at;
        }
        at += row.count;
    }
    if (stored.size() != wanted.size()) {
        return at;  // every row wanted is stored as it was: the history ends earlier than it did
    }
    return std::nullopt;
}

std::optional<std::vector<DayPiece>> readDayTotals(QSqlDatabase& database, std::int64_t logger) {
    Statement query(database, QStringLiteral("SELECT %1 FROM day_totals WHERE logger_id = ?"
                                             " ORDER BY first_record")
                                  .arg(pieceColumns()));
    query.bind(static_cast<qlonglong>(logger));
    query.run();
    std::vector<DayPiece> pieces;
    std::size_t dated = 0;
    while (query.next()) {
        DayPiece piece = readPiece(query);
        // Pieces must start at 0 and each begin where the last one ended, so a gap or an overlap
        // is damage.
        if (piece.first != (pieces.empty() ? 0 : pieces.back().end())) {
            damaged();
        }
        dated += piece.date ? piece.count : 0;
        pieces.push_back(piece);
    }
    // They hold every record of the chunks, and the dated ones.
    Statement chunks(database, QStringLiteral("SELECT COALESCE(SUM(record_count), 0),"
                                              " COALESCE(SUM(dated_count), 0) FROM chunks"
                                              " WHERE logger_id = ?"));
    chunks.bind(static_cast<qlonglong>(logger));
    chunks.run();
    // A sum without GROUP BY gives one row even for a logger without chunks, and COALESCE makes it
    // 0 and 0, which agrees with an empty list of pieces.
    chunks.next();
    const qlonglong records = chunks.value(0).toLongLong();
    if (records != static_cast<qlonglong>(pieces.empty() ? 0 : pieces.back().end()) ||
        chunks.value(1).toLongLong() != static_cast<qlonglong>(dated)) {
        damaged();
    }
    if (!onTheirDays(pieces)) {
        // Not damage: totals made in UTC and read two hours further east put the record of 23:59
        // on the next day, so the caller gets none instead of an error.
        return std::nullopt;
    }
    return pieces;
}

}  // namespace tessaran::archive

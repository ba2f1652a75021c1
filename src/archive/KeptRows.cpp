/*
 * Turns data files into downloads, reads and writes their database rows, and derives a logger's
 * history again from the downloads kept. A change runs in a fixed order: LoggerState loads the
 * stored chunks and rows, kept picks the downloads that stay, derive merges them, and storeDerived
 * writes the outcome. A list position stands for the same download throughout, from KeptSet
 * through the derived states to the rows written. derive writes nothing, so a history refused
 * there leaves the database as it was. A damaged row and a refusal both end in an ArchiveError,
 * told apart by its kind.
 */
#include "archive/KeptRows.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cmath>

#include "datafile/ClockTime.h"
#include "datafile/Records.h"

namespace tessaran::archive {

namespace {

// A field as the archive keeps it: a whole number 0 to 9999. A start flag keeps only whether it
// starts a session (exactly 1), so a hand-edited 0.6 never becomes one.
std::uint16_t storedField(double value, bool startFlag) {
    if (startFlag && value == 1.0) {
        return 1;
    }
    // Clamped before the cast, as a double outside the range of the 16-bit type has no defined
    // conversion: -3 becomes 0 and 12000 becomes 9999.
    const double whole = std::round(std::clamp(value, 0.0, double{datafile::kFieldMax}));
    const auto stored = static_cast<std::uint16_t>(whole);
    // A start flag that only rounds to 1, such as 0.6 or 1.4, ends as 0, since an exact 1 has
    // already returned.
    return startFlag && stored == 1 ? 0 : stored;
}

// keptRows reads these columns by number, 0 for id to 11 for digest, so a column added or moved
// here needs the same change there.
const QString kKeptColumns = QStringLiteral(
    "id, logger_id, name, moment_ms, moment_kind, name_moment_ms, later_reading_ms, price,"
    " record_count, island, first_record, digest");

std::optional<std::int64_t> optionalValue(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional<std::int64_t>(value.toLongLong());
}

}  // namespace

Download downloadOf(const DataFileContent& file) {
    Download download;
    const std::string name = baseName(file.name);
    // A recorded moment wins over the one in the name and gets no later reading. With neither, the
    // download stays undated, its kind left at the default.
    if (file.recordedMomentMs) {
        download.momentMs = file.recordedMomentMs;
        download.kind = Dating::Recorded;
    } else if (const auto moment = nameMomentMs(name)) {
        // The name's moment is read as a download names its file, whatever the folder.
        download.momentMs = moment;
        download.kind = Dating::Name;
        const QDateTime wall = QDateTime::fromMSecsSinceEpoch(*moment, Qt::LocalTime);
        // When clocks go back, the same wall time comes twice. If they go from 2:00 to 1:00, a
        // name saying 1:30 fits a moment and the one 3,600,000 ms later; the half hour serves
        // zones that shift by 30 minutes, where 1:45 comes again after 1,800,000 ms. Outside such
        // a stretch neither candidate shows the same date and time, and no later reading is set.
        for (const std::int64_t later : {*moment + 3'600'000, *moment + 1'800'000}) {
            const QDateTime other = QDateTime::fromMSecsSinceEpoch(later, Qt::LocalTime);
            if (other.date() == wall.date() && other.time() == wall.time()) {
                download.laterReadingMs = later;
                break;
            }
        }
    }
    download.price = file.price;
    const datafile::Records records(file.dataLine);
    download.records.resize(records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
        Fields& fields = download.records[r];
        // The order of the four values is part of what is stored and hashed: the start flag first,
        // then volts and the two currents.
        fields.values[0] = storedField(records.startFlag(r), true);
        fields.values[1] = storedField(records.volts(r), false);
        fields.values[2] = storedField(records.ampsC1(r), false);
        fields.values[3] = storedField(records.ampsC2(r), false);
    }
    return download;
}

// Hashes the data line as the file has it, before any rounding, so two files whose stored fields
// agree can still have different digests. The recorded moment is not part of it.
QString digestOf(const DataFileContent& file) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const std::string name = baseName(file.name);
    hash.addData(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
    // The line break keeps name and price apart: without it, name "a1" with price 23 would hash
    // like name "a" with price 123.
    hash.addData(QByteArrayView("\n"));
    hash.addData(QByteArray::number(file.price));
    hash.addData(QByteArrayView("\n"));
    hash.addData(
        QByteArrayView(file.dataLine.data(), static_cast<qsizetype>(file.dataLine.size())));
    return QString::fromLatin1(hash.result().toHex());
}

QString recordsDigest(const std::vector<Fields>& records) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const Fields& fields : records) {
        // The packed value goes in as its bytes lie in memory, so the digest depends on the
        // machine's byte order as well as on the order of the records.
        const std::uint64_t packed = fields.packed();
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&packed), sizeof packed));
    }
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<int> chipsOf(std::size_t records) {
    // Only 1 to 9 full chips count: 8190 records give 2, while 0, 4096 and 40950 (ten chips) give
    // none.
    if (records == 0 || records % kChipRecords != 0 || records / kChipRecords > 9) {
        return std::nullopt;
    }
    return static_cast<int>(records / kChipRecords);
}

namespace {

// Counts and places are whole numbers up to this, whatever a file holds (a data file of 400 MB
// has 20 million records).
constexpr std::int64_t kMostKeptRecords = 1'000'000'000;

// A kept download as read from a file: its moments, price, count and place within their ranges
// before any of them is used.
void checkKeptRow(const KeptRow& row, std::int64_t storedCount) {
    const auto moment = [](const std::optional<std::int64_t>& ms) {
        // A missing moment passes, since a download may be undated.
        return !ms || showableTime(*ms);
    };
    const auto place = [](std::size_t value) {
        // A negative place was cast to an unsigned number before it came here, so -1 arrives as a
        // huge value and fails this one comparison.
        return value <= static_cast<std::size_t>(kMostKeptRecords);
    };
    if (!moment(row.momentMs) || !moment(row.nameMomentMs) || !moment(row.laterReadingMs) ||
        row.price < 0 || row.price > datafile::kPriceMax || storedCount < 0 ||
        storedCount > kMostKeptRecords ||
        (row.placed && (!place(row.placed->island) || !place(row.placed->first)))) {
        throw ArchiveError(ArchiveError::Kind::Database,
                           "the archive holds a damaged download entry");
    }
}

}  // namespace

// `where` becomes part of the statement's text, so it should be fixed text with a ? for each
// value; the values are bound in the order given. One damaged row throws, and then no rows are
// returned at all.
std::vector<KeptRow> keptRows(QSqlDatabase& database, const QString& where,
                              const QVariantList& values) {
    Statement query(
        database,
        QStringLiteral("SELECT %1 FROM downloads WHERE %2 ORDER BY id").arg(kKeptColumns, where));
    for (const QVariant& value : values) {
        query.bind(value);
    }
    query.run();
    std::vector<KeptRow> rows;
    while (query.next()) {
        KeptRow row;
        row.id = query.value(0).toLongLong();
        row.logger = query.value(1).toLongLong();
        row.name = query.value(2).toString().toStdString();
        row.momentMs = optionalValue(query.value(3));
        // A kind outside 0 to 5 is moved to the nearer end, so 7 reads as 5, whereas a moment,
        // price, count or place out of range is refused below.
        row.kind = static_cast<Dating>(std::clamp(query.value(4).toInt(), 0, 5));
        row.nameMomentMs = optionalValue(query.value(5));
        row.laterReadingMs = optionalValue(query.value(6));
        row.price = query.value(7).toLongLong();
        // A negative count is raised to 0 first, as the cast would turn it into a huge one.
        row.count = static_cast<std::size_t>(std::max<qlonglong>(0, query.value(8).toLongLong()));
        // A place needs both its island and its first record; with either missing the row counts
        // as having no kept records.
        if (!query.value(9).isNull() && !query.value(10).isNull()) {
            row.placed = Placement{static_cast<std::size_t>(query.value(9).toLongLong()),
                                   static_cast<std::size_t>(query.value(10).toLongLong())};
        }
        row.digest = query.value(11).toString();
        // The count is passed as stored, because row.count has already lost its sign and would
        // hide a negative one.
        checkKeptRow(row, query.value(8).toLongLong());
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<KeptRow> rowsOfLogger(QSqlDatabase& database, std::int64_t logger) {
    return keptRows(database, QStringLiteral("logger_id = ?"), {static_cast<qlonglong>(logger)});
}

// The name's moment and its later reading are left alone, so KeptRow::download can go back to both
// readings at the next derivation, whichever the merge chose this time.
void storeState(QSqlDatabase& database, const KeptRow& row, const RowState& state) {
    // A row without a place never equals a state, which always has one, so such a row is written.
    if (row.placed == state.placed && row.momentMs == state.momentMs && row.kind == state.kind) {
        return;
    }
    Statement update(database, QStringLiteral("UPDATE downloads SET moment_ms = ?, moment_kind = ?,"
                                              " island = ?, first_record = ? WHERE id = ?"));
    update.bind(optionalMs(state.momentMs))
        .bind(static_cast<int>(state.kind))
        .bind(static_cast<qlonglong>(state.placed.island))
        .bind(static_cast<qlonglong>(state.placed.first))
        .bind(static_cast<qlonglong>(row.id));
    update.run();
}

std::size_t datedCount(const LoggerHistory& history) {
    std::size_t dated = 0;
    for (const Island& island : history.islands) {
        for (const HistoryRecord& record : island) {
            dated += record.dated ? 1 : 0;
        }
    }
    return dated;
}

std::size_t recordCount(const LoggerHistory& history) {
    std::size_t count = 0;
    for (const Island& island : history.islands) {
        count += island.size();
    }
    return count;
}

[[noreturn]] void refuse(const std::string& message) {
    throw ArchiveError(ArchiveError::Kind::Refused, "refused: " + message);
}

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

namespace {

// Where `count` records from `placed` lie in islands of these sizes, as recordsAt takes them:
// the first place and how many.
std::pair<std::size_t, std::size_t> spanAt(const std::vector<std::vector<Fields>>& islands,
                                           const Placement& placed, std::size_t count) {
    // An island that does not exist gives an empty span, as does a place past the island's end.
    if (placed.island >= islands.size()) {
        return {0, 0};
    }
    const std::size_t size = islands[placed.island].size();
    // Limiting `first` to the size keeps `size - first` from wrapping below zero. In an island of
    // 100, 30 records from place 90 give {90, 10}, and from place 120 give {100, 0}.
    const std::size_t first = std::min(placed.first, size);
    return {first, std::min(count, size - first)};
}

std::vector<Fields> fieldsAt(const std::vector<std::vector<Fields>>& islands,
                             const Placement& placed, std::size_t count) {
    const auto [first, length] = spanAt(islands, placed, count);
    // This also catches a missing island, so the index below is reached only for one that exists.
    if (length == 0) {
        return {};
    }
    const auto begin = islands[placed.island].begin() + static_cast<std::ptrdiff_t>(first);
    return std::vector<Fields>(begin, begin + static_cast<std::ptrdiff_t>(length));
}

// The fields of a logger's records by island and the rows they are stored in, each row checked
// against its body as loadHistory checks it; one chunk's records held at a time.
std::vector<std::vector<Fields>> loadFields(HistoryStore& store, std::int64_t logger,
                                            std::map<std::int64_t, ChunkRow>& rows,
                                            std::size_t& dated) {
    Statement query(store.database, QStringLiteral("SELECT %1 FROM chunks WHERE logger_id = ?"
                                                   " ORDER BY seq")
                                        .arg(chunkColumns()));
    query.bind(static_cast<qlonglong>(logger));
    query.run();
    std::vector<std::vector<Fields>> islands;
    std::optional<std::int64_t> island;
    Island chunk;
    while (query.next()) {
        ChunkRow row;
        const std::int64_t seq = readChunkRow(query, row);
        // The empty optional differs from any number, so the first chunk opens an island too.
        // Chunks of one island must follow each other by seq: a number that came back later would
        // open a second island.
        if (island != row.island) {
            islands.emplace_back();
            island = row.island;
        }
        std::vector<Fields>& fields = islands.back();
        // The chunk's first place is the number of fields its island already has: after chunks of
        // 100 and 50 records, the third starts at 150.
        row.first = fields.size();
        chunk.clear();
        readChunkBody(query, row, chunk);
        for (const HistoryRecord& record : chunk) {
            fields.push_back(record.fields);
        }
        // Taken from the chunk's row, and added to what the caller passed in, which must therefore
        // start at zero.
        dated += row.dated;
        rows.emplace(seq, std::move(row));
    }
    return islands;
}

}  // namespace

LoggerState::LoggerState(HistoryStore& store, std::int64_t logger, std::string loggerName,
                         Holding held)
    : id(logger), name(std::move(loggerName)), holding(held) {
    if (holding == Holding::Fields) {
        // Bare fields do not say whether a record is dated, so the dated count has to come out of
        // the loading itself.
        fields = loadFields(store, id, stored, datedHeld);
        for (const std::vector<Fields>& island : fields) {
            recordsHeld += island.size();
        }
    } else {
        history = store.loadHistory(id, stored);
        for (Island& island : history.islands) {
            island.shrink_to_fit();  // grown a chunk at a time: held beside the history it makes
        }
        recordsHeld = recordCount(history);
        datedHeld = datedCount(history);
    }
    rows = rowsOfLogger(store.database, id);
}

std::vector<Fields> LoggerState::recordsOf(const KeptRow& row) const {
    if (!row.placed) {
        return {};
    }
    // Only the member that matches `holding` is filled; the other is empty and would yield no
    // records.
    if (holding == Holding::Records) {
        return recordsAt(history, *row.placed, row.count);
    }
    return fieldsAt(fields, *row.placed, row.count);
}

// Islands keep their order and their records' places, even where an island is empty, so a
// Placement in the history points to the same record here.
KeptSet::KeptSet(const LoggerHistory& history) {
    islands_.reserve(history.islands.size());
    for (const Island& island : history.islands) {
        std::vector<Fields>& fields = islands_.emplace_back();
        fields.reserve(island.size());
        for (const HistoryRecord& record : island) {
            fields.push_back(record.fields);
        }
    }
}

void KeptSet::addHeld(KeptDownload bare, Placement placed, std::size_t count) {
    bare.download.records.clear();
    // `downloads` and `where_` must grow together, as source looks up a download's records by its
    // position in `downloads`.
    downloads.push_back(std::move(bare));
    where_.push_back({true, placed, count, {}});
}

void KeptSet::addGiven(KeptDownload download) {
    Where where;
    where.given = std::move(download.download.records);
    // A vector that was moved from is in an unspecified state, so it is emptied explicitly before
    // the download is stored without records.
    download.download.records.clear();
    downloads.push_back(std::move(download));
    where_.push_back(std::move(where));
}

// Both functions hold a pointer to this set, so it must stay alive and in place while the source
// is in use.
RecordSource KeptSet::source() const {
    const auto count = [this](std::size_t i) {
        const Where& where = where_[i];
        // The count is cut to the island just as the records are, so it matches the length
        // fieldsAt returns even where the stored count runs past the end.
        return where.held ? spanAt(islands_, where.placed, where.count).second : where.given.size();
    };
    const auto records = [this](std::size_t i) {
        const Where& where = where_[i];
        return where.held ? fieldsAt(islands_, where.placed, where.count) : where.given;
    };
    return {count, records};
}

// `keep` needs an entry for each row, in the order of `rows`. Positions close up over rows left
// out: with {true, false, true}, row 2 becomes download 1. A row without a place is refused only
// if it is to be kept.
KeptSet LoggerState::kept(const std::vector<bool>& keep) const {
    KeptSet downloads = holding == Holding::Fields ? KeptSet(fields) : KeptSet(history);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!keep[i]) {
            continue;
        }
        if (!rows[i].placed) {
            refuse("download " + rows[i].name + " of logger " + quoted(name) +
                   " was added by an earlier version, which did not keep its records; add" +
                   " its file again first");
        }
        downloads.addHeld({rows[i].name, rows[i].download()}, *rows[i].placed, rows[i].count);
    }
    return downloads;
}

Derived derive(const KeptSet& downloads, const std::string& logger) {
    Rebuilt rebuilt = rebuild(downloads.downloads, downloads.source());
    if (rebuilt.refusal != Refusal::None) {
        refuse("with download " + downloads.downloads[rebuilt.refusedIndex].name + ", logger " +
               quoted(logger) + " would make no one history: " + refusalReason(rebuilt.refusal));
    }
    Derived derived;
    derived.history = std::move(rebuilt.history);
    for (std::size_t i = 0; i < downloads.downloads.size(); ++i) {
        // The place is read from the results here, so they can be moved out only after the loop.
        derived.states.push_back(
            {rebuilt.readings[i].first, rebuilt.readings[i].second, rebuilt.results[i].placed});
    }
    derived.results = std::move(rebuilt.results);
    return derived;
}

// `logger.history` and `logger.rows` are not brought up to date, so they still describe the time
// before the change.
void storeDerived(HistoryStore& store, LoggerState& logger, const Derived& derived,
                  const std::vector<const KeptRow*>& rows) {
    const auto wanted = HistoryStore::rowsOf(derived.history);
    store.storeRows(logger.id, logger.stored, wanted);
    // Day totals are refreshed from the first changed record on, and not at all when the stored
    // history stays the same.
    if (const auto changed = firstChangedRecord(logger.stored, wanted)) {
        refreshDayTotals(store.database, logger.id, *changed);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A null entry holds the position of a download whose row is not written here, keeping the
        // later rows in line with their states.
        if (rows[i] != nullptr) {
            storeState(store.database, *rows[i], derived.states[i]);
        }
    }
}

}  // namespace tessaran::archive

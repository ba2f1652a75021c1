// The downloads the archive keeps, and the history they make: the import, taking downloads
// out, filing them under another logger, re-dating them, and the re-derivation of an archive an
// earlier version made.

#include <QCryptographicHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "archive/Archive.h"
#include "archive/ArchiveImpl.h"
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
    const double whole = std::round(std::clamp(value, 0.0, double{datafile::kFieldMax}));
    const auto stored = static_cast<std::uint16_t>(whole);
    return startFlag && stored == 1 ? 0 : stored;
}

constexpr std::size_t kChipRecords = 4095;

Download downloadOf(const DataFileContent& file) {
    Download download;
    const std::string name = baseName(file.name);
    if (file.recordedMomentMs) {
        download.momentMs = file.recordedMomentMs;
        download.kind = Dating::Recorded;
    } else if (const auto moment = nameMomentMs(name)) {
        // The name's moment is read as a download names its file, whatever the folder.
        download.momentMs = moment;
        download.kind = Dating::Name;
        const QDateTime wall = QDateTime::fromMSecsSinceEpoch(*moment, Qt::LocalTime);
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
        fields.values[0] = storedField(records.startFlag(r), true);
        fields.values[1] = storedField(records.volts(r), false);
        fields.values[2] = storedField(records.ampsC1(r), false);
        fields.values[3] = storedField(records.ampsC2(r), false);
    }
    return download;
}

// The same file: the same name, price and records.
QString digestOf(const DataFileContent& file) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const std::string name = baseName(file.name);
    hash.addData(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
    hash.addData(QByteArrayView("\n"));
    hash.addData(QByteArray::number(file.price));
    hash.addData(QByteArrayView("\n"));
    hash.addData(
        QByteArrayView(file.dataLine.data(), static_cast<qsizetype>(file.dataLine.size())));
    return QString::fromLatin1(hash.result().toHex());
}

// The same records, whatever the file is called.
QString recordsDigest(const std::vector<Fields>& records) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const Fields& fields : records) {
        const std::uint64_t packed = fields.packed();
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&packed), sizeof packed));
    }
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<int> chipsOf(std::size_t records) {
    if (records == 0 || records % kChipRecords != 0 || records / kChipRecords > 9) {
        return std::nullopt;
    }
    return static_cast<int>(records / kChipRecords);
}

// A kept download as stored.
struct KeptRow {
    std::int64_t id = 0;
    std::int64_t logger = 0;
    std::string name;
    std::optional<std::int64_t> momentMs;  // what dates its last session
    Dating kind = Dating::None;
    std::optional<std::int64_t> nameMomentMs;  // the earlier reading of its name
    std::optional<std::int64_t> laterReadingMs;
    std::int64_t price = 0;
    std::size_t count = 0;
    std::optional<Placement> placed;  // none: an earlier version did not keep its records
    QString digest;

    // The download as the merge takes it: a name inside the repeated hour read afresh.
    Download download() const {
        Download d;
        d.price = price;
        if (laterReadingMs && kind != Dating::Corrected) {
            d.momentMs = nameMomentMs;
            d.laterReadingMs = laterReadingMs;
            d.kind = Dating::Name;
        } else {
            d.momentMs = momentMs;
            d.kind = kind;
        }
        return d;
    }
};

// What the merge made of a kept download.
struct RowState {
    std::optional<std::int64_t> momentMs;
    Dating kind = Dating::None;
    Placement placed;
};

const QString kKeptColumns = QStringLiteral(
    "id, logger_id, name, moment_ms, moment_kind, name_moment_ms, later_reading_ms, price,"
    " record_count, island, first_record, digest");

std::optional<std::int64_t> optionalValue(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional<std::int64_t>(value.toLongLong());
}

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
        row.kind = static_cast<Dating>(std::clamp(query.value(4).toInt(), 0, 5));
        row.nameMomentMs = optionalValue(query.value(5));
        row.laterReadingMs = optionalValue(query.value(6));
        row.price = query.value(7).toLongLong();
        row.count = static_cast<std::size_t>(std::max<qlonglong>(0, query.value(8).toLongLong()));
        if (!query.value(9).isNull() && !query.value(10).isNull()) {
            row.placed = Placement{static_cast<std::size_t>(query.value(9).toLongLong()),
                                   static_cast<std::size_t>(query.value(10).toLongLong())};
        }
        row.digest = query.value(11).toString();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<KeptRow> rowsOfLogger(QSqlDatabase& database, std::int64_t logger) {
    return keptRows(database, QStringLiteral("logger_id = ?"), {static_cast<qlonglong>(logger)});
}

void storeState(QSqlDatabase& database, const KeptRow& row, const RowState& state) {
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

// A logger's kept downloads with the history they make now.
struct LoggerState {
    std::int64_t id = 0;
    std::string name;
    std::map<std::int64_t, ChunkRow> stored;
    LoggerHistory history;
    std::vector<KeptRow> rows;

    LoggerState(HistoryStore& store, std::int64_t logger, std::string loggerName)
        : id(logger), name(std::move(loggerName)) {
        history = store.loadHistory(id, stored);
        rows = rowsOfLogger(store.database, id);
    }

    // The downloads as the merge takes them, their records read from the history.
    std::vector<KeptDownload> kept(const std::vector<bool>& keep) const {
        std::vector<KeptDownload> downloads;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!keep[i]) {
                continue;
            }
            if (!rows[i].placed) {
                refuse("download " + rows[i].name + " of logger " + quoted(name) +
                       " was added by an earlier version, which did not keep its records; add" +
                       " its file again first");
            }
            KeptDownload download{rows[i].name, rows[i].download()};
            download.download.records = recordsAt(history, *rows[i].placed, rows[i].count);
            downloads.push_back(std::move(download));
        }
        return downloads;
    }
};

// The history `downloads` make, and what became of each; refused when they make none.
struct Derived {
    LoggerHistory history;
    std::vector<RowState> states;
    std::vector<MergeResult> results;
};

Derived derive(const std::vector<KeptDownload>& downloads, const std::string& logger) {
    Rebuilt rebuilt = rebuild(downloads);
    if (rebuilt.refusal != Refusal::None) {
        refuse("with download " + downloads[rebuilt.refusedIndex].name + ", logger " +
               quoted(logger) + " would make no one history: " + refusalReason(rebuilt.refusal));
    }
    Derived derived;
    derived.history = std::move(rebuilt.history);
    for (std::size_t i = 0; i < downloads.size(); ++i) {
        derived.states.push_back(
            {rebuilt.readings[i].first, rebuilt.readings[i].second, rebuilt.results[i].placed});
    }
    derived.results = std::move(rebuilt.results);
    return derived;
}

// Writes a logger's derived history and the states of the downloads that made it (`rows`, in
// the order derive was given them).
void storeDerived(HistoryStore& store, LoggerState& logger, const Derived& derived,
                  const std::vector<const KeptRow*>& rows) {
    store.storeRows(logger.id, logger.stored, HistoryStore::rowsOf(derived.history));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] != nullptr) {
            storeState(store.database, *rows[i], derived.states[i]);
        }
    }
}

// The other logger holding these records, if any.
std::optional<std::string> heldElsewhere(QSqlDatabase& database, const QString& digest,
                                         std::int64_t logger) {
    Statement query(database, QStringLiteral("SELECT l.name FROM downloads d JOIN loggers l"
                                             " ON l.id = d.logger_id WHERE d.records_digest = ?"
                                             " AND d.logger_id <> ? ORDER BY l.name"));
    query.bind(digest).bind(static_cast<qlonglong>(logger));
    query.run();
    if (!query.next()) {
        return std::nullopt;
    }
    return query.value(0).toString().toStdString();
}

// Whether the newest download merged on its own gives what rebuilding from every download gives:
// it comes last in the order, and no name of the repeated hour nearby waits for it to decide.
bool mergesLast(const std::vector<KeptRow>& rows, const Download& download) {
    if (!download.momentMs || download.laterReadingMs) {
        return false;
    }
    for (const KeptRow& row : rows) {
        if (!row.momentMs || *row.momentMs > *download.momentMs) {
            return false;
        }
        const auto reach =
            static_cast<std::int64_t>(row.count + download.records.size() + 120) * kMinuteMs;
        if (row.laterReadingMs && *download.momentMs - *row.momentMs < reach) {
            return false;
        }
    }
    return true;
}

// The ring's check over a logger's downloads once the new one is placed.
void checkRing(const LoggerState& logger, const std::vector<RowState>& states,
               const RowState& added, std::size_t count) {
    std::vector<Reach> others;
    for (std::size_t i = 0; i < logger.rows.size(); ++i) {
        others.push_back({states[i].momentMs, logger.rows[i].count, states[i].placed});
    }
    const Reach one{added.momentMs, count, added.placed};
    if (const auto other = mustShareButDoesNot(one, others)) {
        const std::int64_t apart = std::llabs(*others[*other].momentMs - *added.momentMs);
        refuse("it cannot be logger " + quoted(logger.name) + "'s: taken " +
               std::to_string(apart / kMinuteMs) + " minutes from its download " +
               logger.rows[*other].name +
               ", it shares no record with it, which that logger's ring would hold; if it"
               " comes from another logger, import it under that one's name (--logger NAME)");
    }
}

std::int64_t insertedDownload(HistoryStore& store, std::int64_t logger, const DataFileContent& file,
                              const Download& download, const RowState& state,
                              const ImportResult& result, const QString& digest,
                              const QString& records) {
    // For the download's id, taken last: held only to the commit.
    lockTable(store.database, QStringLiteral("downloads"), store.lockNotice);
    const std::int64_t id = store.nextId(QStringLiteral("downloads"));
    const std::size_t n = download.records.size();
    std::size_t lastSession = 0;
    for (std::size_t j = 0; j < n; ++j) {
        lastSession = download.records[j].startsSession() ? j : lastSession;
    }
    const std::size_t dated = download.momentMs ? n - lastSession : 0;
    Statement insert(store.database,
                     QStringLiteral("INSERT INTO downloads (id, logger_id, name, moment_ms, price,"
                                    " record_count, new_records, digest, chips, moment_kind,"
                                    " name_moment_ms, later_reading_ms, records_digest, island,"
                                    " first_record, dated_records)"
                                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.bind(static_cast<qlonglong>(id))
        .bind(static_cast<qlonglong>(logger))
        .bind(text(baseName(file.name)));
    insert.bind(optionalMs(state.momentMs));
    insert.bind(static_cast<qlonglong>(file.price))
        .bind(static_cast<qlonglong>(result.records))
        .bind(static_cast<qlonglong>(result.newRecords))
        .bind(digest);
    const auto chips = chipsOf(n);
    insert.bind(chips ? QVariant(*chips) : QVariant(QMetaType::fromType<int>()));
    insert.bind(static_cast<int>(state.kind));
    insert.bind(
        optionalMs(file.recordedMomentMs ? nameMomentMs(baseName(file.name)) : download.momentMs));
    insert.bind(optionalMs(download.laterReadingMs));
    insert.bind(records)
        .bind(static_cast<qlonglong>(state.placed.island))
        .bind(static_cast<qlonglong>(state.placed.first))
        .bind(static_cast<qlonglong>(dated));
    insert.run();
    return id;
}

// Where an earlier version's download lies in the history it made: its newest record is dated a
// minute before its moment, give or take the seconds of another download's name.
std::optional<Placement> locate(const LoggerHistory& history, std::int64_t momentMs,
                                std::size_t count) {
    std::optional<Placement> best;
    std::int64_t closest = kMinuteMs;
    const std::int64_t last = momentMs - kMinuteMs;
    for (std::size_t i = 0; i < history.islands.size(); ++i) {
        const Island& island = history.islands[i];
        for (std::size_t p = 0; p < island.size(); ++p) {
            const std::int64_t off = std::llabs(island[p].timeMs - last);
            if (island[p].dated && off < closest && p + 1 >= count) {
                closest = off;
                best = Placement{i, p + 1 - count};
            }
        }
    }
    return best;
}

// A row of the downloads table as listed: its counts, price and moment within their ranges.
void checkDownloadRow(const Statement& row) {
    bool ok = true;
    const auto whole = [&](int column) {
        bool number = false;
        const qlonglong value = row.value(column).toLongLong(&number);
        ok = ok && number;
        return value;
    };
    const qlonglong price = whole(2);
    const qlonglong records = whole(3);
    const qlonglong added = whole(4);
    const bool moment = row.value(1).isNull() || showableTime(whole(1));
    if (!ok || !moment || price < 0 || price > datafile::kPriceMax || records < 0 || added < 0 ||
        added > records) {
        throw ArchiveError(ArchiveError::Kind::Database,
                           "the archive holds a damaged download entry");
    }
}

}  // namespace

std::string datingText(Dating dating) {
    switch (dating) {
        case Dating::Name:
            return "name";
        case Dating::Recorded:
            return "recorded";
        case Dating::Corrected:
            return "corrected";
        case Dating::RepeatedHour:
            return "repeated hour";
        case Dating::EarlierHour:
            return "earlier hour";
        case Dating::None:
            break;
    }
    return "none";
}

std::optional<std::int64_t> nameMomentMs(const std::string& name) {
    const auto moment = datafile::downloadMoment(name);
    if (!moment) {
        return std::nullopt;
    }
    const std::int64_t ms = moment->toMSecsSinceEpoch();
    // Inside the hour the clocks go back, the same wall time comes twice: the earlier reading.
    for (const std::int64_t earlier : {ms - 3'600'000, ms - 1'800'000}) {
        const QDateTime other = QDateTime::fromMSecsSinceEpoch(earlier, Qt::LocalTime);
        if (other.date() == moment->date() && other.time() == moment->time()) {
            return earlier;
        }
    }
    return ms;
}

std::vector<DownloadInfo> Archive::downloads(const std::string& logger) {
    const std::int64_t id = impl_->loggerOrFail(logger);
    Statement query(impl_->database,
                    QStringLiteral("SELECT name, moment_ms, price, record_count, new_records,"
                                   " moment_kind, chips, dated_records, island"
                                   " FROM downloads WHERE logger_id = ?"));
    query.bind(static_cast<qlonglong>(id));
    query.run();
    std::vector<std::pair<std::int64_t, DownloadInfo>> found;
    while (query.next()) {
        checkDownloadRow(query);
        DownloadInfo info;
        info.name = query.value(0).toString().toStdString();
        info.logger = logger;
        info.moment = localTime(query.value(1));
        info.price = query.value(2).toLongLong();
        info.records = static_cast<std::size_t>(query.value(3).toLongLong());
        info.newRecords = static_cast<std::size_t>(query.value(4).toLongLong());
        info.dating = static_cast<Dating>(std::clamp(query.value(5).toInt(), 0, 5));
        if (!query.value(6).isNull()) {
            info.chips = query.value(6).toInt();
        }
        info.datedRecords = static_cast<std::size_t>(query.value(7).toLongLong());
        info.kept = !query.value(8).isNull();
        const std::int64_t moment =
            query.value(1).isNull() ? kNoMoment : query.value(1).toLongLong();
        found.emplace_back(moment, std::move(info));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second.name) < std::tie(b.first, b.second.name);
    });
    std::vector<DownloadInfo> downloads;
    for (auto& entry : found) {
        downloads.push_back(std::move(entry.second));
    }
    return downloads;
}

ImportResult Archive::import(const std::string& logger, const DataFileContent& file,
                             bool loggerNamed) {
    checkLoggerName(logger);
    checkLength(baseName(file.name), kFileNameMax, "the file's name");
    if (file.price < 0 || file.price > datafile::kPriceMax) {
        throw ArchiveError(ArchiveError::Kind::Usage,
                           "the price " + std::to_string(file.price) + " is out of range (0 to " +
                               std::to_string(datafile::kPriceMax) + ")");
    }
    const Download download = downloadOf(file);
    const QString digest = digestOf(file);
    const QString records = recordsDigest(download.records);
    ImportResult result;
    result.records = download.records.size();

    HistoryStore& store = *impl_;
    Transaction transaction(store.database);
    // Imports into one logger take turns from here to the commit (another program's import
    // that came first is then part of the history this one merges into). A new logger keeps
    // every other new one waiting, for its id.
    const std::optional<std::int64_t> existing =
        lockLogger(store.database, text(logger), store.lockNotice);
    const std::int64_t id = existing ? *existing : store.createLogger(logger);
    if (existing) {
        Statement seen(store.database, QStringLiteral("SELECT COUNT(*) FROM downloads"
                                                      " WHERE logger_id = ? AND digest = ?"));
        seen.bind(static_cast<qlonglong>(id)).bind(digest);
        seen.run();
        seen.next();
        if (seen.value(0).toLongLong() > 0) {
            result.repeated = true;
            result.already = result.records;
            return result;
        }
    }
    if (!loggerNamed) {
        if (const auto other = heldElsewhere(store.database, records, id)) {
            refuse("its records are already held under logger " + quoted(*other) +
                   "; to keep them under " + quoted(logger) + " as well, name it (--logger NAME)");
        }
    }
    LoggerState state(store, id, logger);
    std::vector<RowState> states;
    RowState added{download.momentMs, download.kind, {}};
    bool placedAll = std::all_of(state.rows.begin(), state.rows.end(),
                                 [](const KeptRow& row) { return row.placed.has_value(); });
    // What the import adds and dates, counted against the history as it is.
    LoggerHistory history = state.history;
    const MergeResult merged = merge(history, download);
    if (!placedAll || mergesLast(state.rows, download)) {
        if (merged.refused()) {
            refuse(refusalReason(merged.refusal) + " (logger " + quoted(logger) +
                   "); if it comes from another logger, import it under another name"
                   " (--logger NAME)");
        }
        for (const KeptRow& row : state.rows) {
            states.push_back({row.momentMs, row.kind,
                              movedPlacement(row.placed.value_or(Placement{}), merged.moved)});
        }
        added.placed = merged.placed;
        result.assumed = merged.assumed;
    } else {
        std::vector<KeptDownload> downloads =
            state.kept(std::vector<bool>(state.rows.size(), true));
        downloads.push_back({baseName(file.name), download});
        Derived derived = derive(downloads, logger);
        added = derived.states.back();
        derived.states.pop_back();
        states = derived.states;
        history = std::move(derived.history);
        result.assumed = derived.results.back().assumed;
    }
    checkRing(state, states, added, download.records.size());
    result.newRecords = recordCount(history) - recordCount(state.history);
    result.already = result.records - std::min(result.records, result.newRecords);
    result.newlyDated = merged.refused() ? 0 : merged.newlyDated;
    result.earlierHour = added.kind == Dating::EarlierHour;
    store.storeRows(id, state.stored, HistoryStore::rowsOf(history));
    for (std::size_t i = 0; i < state.rows.size(); ++i) {
        storeState(store.database, state.rows[i], states[i]);
    }
    insertedDownload(store, id, file, download, added, result, digest, records);
    transaction.commit();
    return result;
}

namespace {

// The kept downloads of these names, each under one logger.
std::vector<KeptRow> findNamed(HistoryStore& store, const std::vector<std::string>& names,
                               const std::optional<std::string>& logger) {
    std::optional<std::int64_t> only;
    if (logger) {
        only = store.loggerOrFail(*logger);
    }
    std::vector<KeptRow> found;
    for (const std::string& name : names) {
        std::vector<KeptRow> rows =
            only ? keptRows(store.database, QStringLiteral("name = ? AND logger_id = ?"),
                            {text(name), static_cast<qlonglong>(*only)})
                 : keptRows(store.database, QStringLiteral("name = ?"), {text(name)});
        if (rows.empty()) {
            throw ArchiveError(ArchiveError::Kind::Usage,
                               "the archive has no download named " + name +
                                   (logger ? " under logger " + quoted(*logger) : std::string()));
        }
        const bool oneLogger = std::all_of(rows.begin(), rows.end(), [&](const KeptRow& row) {
            return row.logger == rows.front().logger;
        });
        if (!oneLogger) {
            throw ArchiveError(ArchiveError::Kind::Usage,
                               "more than one logger holds a download named " + name +
                                   ": say which (--logger NAME)");
        }
        for (KeptRow& row : rows) {
            const bool seen = std::any_of(found.begin(), found.end(),
                                          [&](const KeptRow& other) { return other.id == row.id; });
            if (!seen) {
                found.push_back(std::move(row));
            }
        }
    }
    return found;
}

std::string loggerName(QSqlDatabase& database, std::int64_t id) {
    Statement query(database, QStringLiteral("SELECT name FROM loggers WHERE id = ?"));
    query.bind(static_cast<qlonglong>(id));
    query.run();
    return query.next() ? query.value(0).toString().toStdString() : std::string();
}

bool among(const std::vector<KeptRow>& rows, std::int64_t id) {
    return std::any_of(rows.begin(), rows.end(), [&](const KeptRow& row) { return row.id == id; });
}

// Re-derives a logger from its downloads but `leaving`, with `arriving` (downloads of other
// loggers, their records given) added; gives what changed.
LoggerChange rederive(HistoryStore& store, LoggerState& logger, const std::vector<KeptRow>& leaving,
                      const std::vector<std::pair<const KeptRow*, std::vector<Fields>>>& arriving,
                      const std::vector<KeptRow>& corrected = {}) {
    LoggerChange change;
    change.logger = logger.name;
    change.recordsBefore = recordCount(logger.history);
    change.datedBefore = datedCount(logger.history);
    std::vector<bool> keep;
    std::vector<const KeptRow*> order;
    for (KeptRow& row : logger.rows) {
        for (const KeptRow& fix : corrected) {
            if (fix.id == row.id) {
                row.momentMs = fix.momentMs;
                row.kind = fix.kind;
            }
        }
        keep.push_back(!among(leaving, row.id));
        if (keep.back()) {
            order.push_back(&row);
        }
    }
    std::vector<KeptDownload> downloads = logger.kept(keep);
    const std::size_t staying = order.size();
    for (const auto& [row, records] : arriving) {
        KeptDownload download{row->name, row->download()};
        download.download.records = records;
        downloads.push_back(std::move(download));
        order.push_back(row);
    }
    Derived derived = downloads.empty() ? Derived{} : derive(downloads, logger.name);
    // Rows whose stored state is compared with what they became: the arriving and the
    // corrected ones are written afresh, whatever they held.
    std::vector<KeptRow> written;
    for (const KeptRow* row : order) {
        written.push_back(*row);
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (i >= staying || among(corrected, written[i].id)) {
            written[i].placed.reset();
        }
    }
    std::vector<const KeptRow*> rows;
    for (const KeptRow& row : written) {
        rows.push_back(&row);
    }
    storeDerived(store, logger, derived, rows);
    change.recordsAfter = recordCount(derived.history);
    change.datedAfter = datedCount(derived.history);
    logger.history = std::move(derived.history);
    return change;
}

void deleteDownloads(QSqlDatabase& database, const std::vector<KeptRow>& rows) {
    for (const KeptRow& row : rows) {
        Statement remove(database, QStringLiteral("DELETE FROM downloads WHERE id = ?"));
        remove.bind(static_cast<qlonglong>(row.id));
        remove.run();
    }
}

// A logger left with no download goes with its history.
void dropIfEmpty(QSqlDatabase& database, std::int64_t logger) {
    Statement count(database, QStringLiteral("SELECT COUNT(*) FROM downloads WHERE logger_id = ?"));
    count.bind(static_cast<qlonglong>(logger));
    count.run();
    count.next();
    if (count.value(0).toLongLong() > 0) {
        return;
    }
    for (const QString& table : {QStringLiteral("chunks")}) {
        Statement remove(database, QStringLiteral("DELETE FROM %1 WHERE logger_id = ?").arg(table));
        remove.bind(static_cast<qlonglong>(logger));
        remove.run();
    }
    Statement remove(database, QStringLiteral("DELETE FROM loggers WHERE id = ?"));
    remove.bind(static_cast<qlonglong>(logger));
    remove.run();
}

std::vector<std::int64_t> loggersOf(const std::vector<KeptRow>& rows) {
    std::set<std::int64_t> ids;
    for (const KeptRow& row : rows) {
        ids.insert(row.logger);
    }
    return {ids.begin(), ids.end()};
}

// Takes the archive's turn for a change that touches several loggers (one that does not exist
// yet keeps every other writer of the loggers table waiting, so that it can be created).
void lockLoggers(HistoryStore& store, std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        lockLogger(store.database, text(name), store.lockNotice);
    }
}

}  // namespace

ChangeResult Archive::removeDownloads(const std::vector<std::string>& names,
                                      const std::optional<std::string>& logger) {
    HistoryStore& store = *impl_;
    Transaction transaction(store.database);
    std::vector<KeptRow> rows = findNamed(store, names, logger);
    ChangeResult result;
    std::vector<std::string> loggerNames;
    for (const std::int64_t id : loggersOf(rows)) {
        loggerNames.push_back(loggerName(store.database, id));
    }
    lockLoggers(store, loggerNames);
    rows = findNamed(store, names, logger);  // as they are now that no import runs on them
    for (const std::int64_t id : loggersOf(rows)) {
        LoggerState state(store, id, loggerName(store.database, id));
        result.loggers.push_back(rederive(store, state, rows, {}));
    }
    deleteDownloads(store.database, rows);
    for (const std::int64_t id : loggersOf(rows)) {
        dropIfEmpty(store.database, id);
    }
    for (const KeptRow& row : rows) {
        result.downloads.push_back(row.name);
    }
    transaction.commit();
    return result;
}

ChangeResult Archive::moveDownloads(const std::vector<std::string>& names, const std::string& to,
                                    const std::optional<std::string>& logger) {
    checkLoggerName(to);
    HistoryStore& store = *impl_;
    Transaction transaction(store.database);
    std::vector<KeptRow> rows = findNamed(store, names, logger);
    std::vector<std::string> loggerNames{to};
    for (const std::int64_t id : loggersOf(rows)) {
        loggerNames.push_back(loggerName(store.database, id));
    }
    lockLoggers(store, loggerNames);
    rows = findNamed(store, names, logger);
    std::optional<std::int64_t> target = store.findLogger(to);
    if (!target) {
        target = store.createLogger(to);  // lockLoggers locked the table for it
    }
    ChangeResult result;
    std::vector<std::pair<const KeptRow*, std::vector<Fields>>> arriving;
    std::vector<KeptRow> leaving;
    for (const std::int64_t id : loggersOf(rows)) {
        if (id == *target) {
            continue;
        }
        LoggerState state(store, id, loggerName(store.database, id));
        for (const KeptRow& row : rows) {
            if (row.logger != id) {
                continue;
            }
            if (!row.placed) {
                refuse("download " + row.name +
                       " was added by an earlier version, which did not"
                       " keep its records; add its file again under " +
                       quoted(to));
            }
            arriving.emplace_back(&row, recordsAt(state.history, *row.placed, row.count));
            leaving.push_back(row);
        }
        result.loggers.push_back(rederive(store, state, rows, {}));
    }
    LoggerState there(store, *target, to);
    for (const auto& [row, records] : arriving) {
        for (const KeptRow& held : there.rows) {
            if (held.digest == row->digest) {
                refuse("logger " + quoted(to) + " already holds download " + row->name);
            }
        }
    }
    for (const KeptRow& row : leaving) {
        Statement update(store.database,
                         QStringLiteral("UPDATE downloads SET logger_id = ? WHERE id = ?"));
        update.bind(static_cast<qlonglong>(*target)).bind(static_cast<qlonglong>(row.id));
        update.run();
    }
    result.loggers.push_back(rederive(store, there, {}, arriving));
    for (const std::int64_t id : loggersOf(leaving)) {
        dropIfEmpty(store.database, id);
    }
    for (const KeptRow& row : leaving) {
        result.downloads.push_back(row.name);
    }
    transaction.commit();
    return result;
}

namespace {

// Records whose clock time differs between two histories of the same records.
std::size_t movedRecords(const LoggerHistory& before, const LoggerHistory& after) {
    std::map<std::pair<std::size_t, std::uint64_t>, const Island*> islands;
    const auto keyOf = [](const Island& island) {
        std::uint64_t hash = island.size();
        for (const HistoryRecord& record : island) {
            hash = hash * 0x100000001b3ULL ^ record.fields.packed();
        }
        return std::make_pair(island.size(), hash);
    };
    for (const Island& island : before.islands) {
        islands[keyOf(island)] = &island;
    }
    std::size_t moved = 0;
    for (const Island& island : after.islands) {
        const auto found = islands.find(keyOf(island));
        for (std::size_t p = 0; p < island.size(); ++p) {
            const HistoryRecord* old = found == islands.end() ? nullptr : &(*found->second)[p];
            const bool same = old != nullptr && old->dated == island[p].dated &&
                              (!old->dated || old->timeMs == island[p].timeMs);
            moved += same ? 0 : 1;
        }
    }
    return moved;
}

}  // namespace

ChangeResult Archive::redateDownload(const std::string& name, const QDateTime& lastRecord,
                                     const std::optional<std::string>& logger) {
    HistoryStore& store = *impl_;
    Transaction transaction(store.database);
    std::vector<KeptRow> rows = findNamed(store, {name}, logger);
    lockLoggers(store, {loggerName(store.database, rows.front().logger)});
    rows = findNamed(store, {name}, logger);
    if (rows.size() != 1) {
        throw ArchiveError(ArchiveError::Kind::Usage,
                           "logger holds more than one download named " + name);
    }
    KeptRow fixed = rows.front();
    // Its newest record lies a minute before the moment that dates it.
    fixed.momentMs = lastRecord.toMSecsSinceEpoch() + kMinuteMs;
    fixed.kind = Dating::Corrected;
    LoggerState state(store, fixed.logger, loggerName(store.database, fixed.logger));
    const LoggerHistory before = state.history;
    ChangeResult result;
    result.loggers.push_back(rederive(store, state, {}, {}, {fixed}));
    result.movedRecords = movedRecords(before, state.history);
    result.downloads.push_back(name);
    transaction.commit();
    return result;
}

void rederiveEarlierArchive(QSqlDatabase& database) {
    HistoryStore store{database, {}};
    Statement loggers(database, QStringLiteral("SELECT id, name FROM loggers ORDER BY id"));
    loggers.run();
    std::vector<std::pair<std::int64_t, std::string>> all;
    while (loggers.next()) {
        all.emplace_back(loggers.value(0).toLongLong(), loggers.value(1).toString().toStdString());
    }
    for (const auto& [id, name] : all) {
        LoggerState state(store, id, name);
        bool placedAll = true;
        for (KeptRow& row : state.rows) {
            // The readings of its name as this version takes them.
            row.nameMomentMs = nameMomentMs(row.name);
            if (row.momentMs && row.nameMomentMs) {
                row.kind = Dating::Name;
                row.placed = locate(state.history, *row.momentMs, row.count);
                const Download reread = downloadOf(DataFileContent{row.name, 0, {}});
                row.laterReadingMs = reread.laterReadingMs;
            }
            placedAll = placedAll && row.placed.has_value();
        }
        std::vector<RowState> states;
        for (const KeptRow& row : state.rows) {
            states.push_back({row.momentMs, row.kind, row.placed.value_or(Placement{})});
        }
        if (placedAll && !state.rows.empty()) {
            try {
                const Derived derived =
                    derive(state.kept(std::vector<bool>(state.rows.size(), true)), name);
                if (recordCount(derived.history) == recordCount(state.history)) {
                    store.storeRows(id, state.stored, HistoryStore::rowsOf(derived.history));
                    states = derived.states;
                }
            } catch (const ArchiveError&) {
                // The history stays as the earlier version made it.
            }
        }
        for (std::size_t i = 0; i < state.rows.size(); ++i) {
            KeptRow& row = state.rows[i];
            Statement update(database,
                             QStringLiteral("UPDATE downloads SET moment_ms = ?, moment_kind = ?,"
                                            " name_moment_ms = ?, later_reading_ms = ?,"
                                            " island = ?, first_record = ?, records_digest = ?"
                                            " WHERE id = ?"));
            update.bind(optionalMs(states[i].momentMs))
                .bind(static_cast<int>(states[i].kind))
                .bind(optionalMs(row.nameMomentMs))
                .bind(optionalMs(row.laterReadingMs));
            if (row.placed) {
                update.bind(static_cast<qlonglong>(states[i].placed.island))
                    .bind(static_cast<qlonglong>(states[i].placed.first))
                    .bind(recordsDigest(recordsAt(state.history, *row.placed, row.count)));
            } else {
                update.bind(QVariant(QMetaType::fromType<qlonglong>()))
                    .bind(QVariant(QMetaType::fromType<qlonglong>()))
                    .bind(QString());
            }
            update.bind(static_cast<qlonglong>(row.id));
            update.run();
        }
    }
}

}  // namespace tessaran::archive

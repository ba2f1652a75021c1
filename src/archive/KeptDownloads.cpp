// The downloads the archive keeps, and the history they make: the import and the listing.

#include <QCryptographicHash>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "archive/Alignment.h"
#include "archive/Archive.h"
#include "archive/ArchiveImpl.h"
#include "archive/DayTotals.h"
#include "archive/KeptRows.h"
#include "archive/Reach.h"
#include "datafile/ClockTime.h"

namespace tessaran::archive {

namespace {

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

// Whether a file without a download moment comes after every other such download of the logger
// in mergeOrder (by content, then name): the dated ones all come before it.
bool undatedMergesLast(const LoggerState& state, const Download& download,
                       const std::string& name) {
    const auto contentOf = [](const std::vector<Fields>& records) {
        return alignment::contentHash(records.size(), [&](std::size_t j) { return records[j]; });
    };
    const std::uint64_t content = contentOf(download.records);
    for (const KeptRow& row : state.rows) {
        if (row.download().momentMs) {
            continue;
        }
        const std::vector<Fields> records = recordsAt(state.history, *row.placed, row.count);
        // On a tie the newest comes last: it is the last of the set rebuild is given.
        const std::uint64_t rowContent = contentOf(records);
        if (std::tie(rowContent, row.name) > std::tie(content, name)) {
            return false;
        }
    }
    return true;
}

// Whether the newest download merged on its own gives what rebuilding from every download gives:
// it comes last in the order, and no name of the repeated hour nearby waits for it to decide.
bool mergesLast(const LoggerState& state, const Download& download, const std::string& name) {
    const std::vector<KeptRow>& rows = state.rows;
    if (!download.momentMs) {
        // It dates nothing, so it decides no reading of the repeated hour.
        return undatedMergesLast(state, download, name);
    }
    if (download.laterReadingMs) {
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

// Where a new download goes, and the chunk rows it changes: merged on its own when it comes
// last in the order (the common case), into the part of the history it can reach where that
// gives the answer, else into the whole history; or the logger re-derived from all its
// downloads with it.
struct Placed {
    std::vector<RowState> states;  // of `rows`, in their order
    RowState added;
    std::size_t newRecords = 0;  // against the history as it was
    std::size_t newlyDated = 0;
    std::size_t assumed = 0;
    std::map<std::int64_t, ChunkRow> stored;  // the rows replaced
    std::map<std::int64_t, ChunkRow> wanted;  // and those that replace them
    // The first record of the history (counted from its start) whose chunk changed.
    std::optional<std::size_t> firstChanged;
    bool withinReach = false;  // merged into what the download can reach
};

// The kept downloads that could keep a dated download from merging into what it reaches, or
// that its ring's check needs: those taken less than its length before it or after it, without
// a moment, not placed, or named inside the repeated hour. The rest, the long history behind
// it, can do neither, so they are not read. (`+logger_id`: one pass over the table's rows, not
// a lookup in it for each.)
std::vector<KeptRow> rowsNear(QSqlDatabase& database, std::int64_t logger,
                              const Download& download) {
    const auto since = static_cast<qlonglong>(
        *download.momentMs - static_cast<std::int64_t>(download.records.size() + 1) * kMinuteMs);
    return keptRows(database,
                    QStringLiteral("+logger_id = ? AND (moment_ms IS NULL OR moment_ms >= ? OR"
                                   " island IS NULL OR first_record IS NULL OR"
                                   " later_reading_ms IS NOT NULL)"),
                    {static_cast<qlonglong>(logger), since});
}

// What mergesLast says of the whole logger, said of rowsNear, with every download placed.
bool comesLastOfPlaced(const std::vector<KeptRow>& near, const Download& download) {
    if (!download.momentMs || download.laterReadingMs) {
        return false;
    }
    for (const KeptRow& row : near) {
        if (!row.placed || !row.momentMs || *row.momentMs > *download.momentMs) {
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

// Merged into what the download reaches; `rows` (rowsNear) gain those whose place moved.
std::optional<Placed> placeWithinReach(HistoryStore& store, std::int64_t logger,
                                       const Download& download, std::vector<KeptRow>& rows) {
    auto reached = mergeWithinReach(store, logger, download);
    if (!reached) {
        return std::nullopt;
    }
    const std::size_t island = reached->result.placed.island;
    if (reached->result.moved[island].first != 0) {
        std::vector<KeptRow> more =
            keptRows(store.database, QStringLiteral("logger_id = ? AND island = ?"),
                     {static_cast<qlonglong>(logger), static_cast<qlonglong>(island)});
        for (KeptRow& row : more) {
            if (std::none_of(rows.begin(), rows.end(),
                             [&](const KeptRow& near) { return near.id == row.id; })) {
                rows.push_back(std::move(row));
            }
        }
    }
    Placed placed;
    for (const KeptRow& row : rows) {
        placed.states.push_back(
            {row.momentMs, row.kind,
             movedPlacement(row.placed.value_or(Placement{}), reached->result.moved)});
    }
    placed.added = {download.momentMs, download.kind, reached->result.placed};
    placed.newRecords = reached->newRecords;
    placed.newlyDated = reached->result.newlyDated;
    placed.stored = std::move(reached->stored);
    placed.wanted = std::move(reached->wanted);
    placed.firstChanged = reached->firstChanged;
    placed.withinReach = true;
    return placed;
}

Placed placeInWhole(const LoggerState& state, const Download& download, const std::string& name) {
    Placed placed;
    placed.added = {download.momentMs, download.kind, {}};
    LoggerHistory history = state.history;
    const MergeResult counted = merge(history, download);
    placed.newlyDated = counted.refused() ? 0 : counted.newlyDated;
    const bool placedAll = std::all_of(state.rows.begin(), state.rows.end(),
                                       [](const KeptRow& row) { return row.placed.has_value(); });
    if (!placedAll || mergesLast(state, download, name)) {
        if (counted.refused()) {
            refuse(refusalReason(counted.refusal) + " (logger " + quoted(state.name) +
                   "); if it comes from another logger, import it under another name"
                   " (--logger NAME)");
        }
        for (const KeptRow& row : state.rows) {
            placed.states.push_back(
                {row.momentMs, row.kind,
                 movedPlacement(row.placed.value_or(Placement{}), counted.moved)});
        }
        placed.added.placed = counted.placed;
        placed.assumed = counted.assumed;
    } else {
        KeptSet downloads = state.kept(std::vector<bool>(state.rows.size(), true));
        downloads.addGiven({name, download});
        Derived derived = derive(downloads, state.name);
        placed.added = derived.states.back();
        derived.states.pop_back();
        placed.states = std::move(derived.states);
        history = std::move(derived.history);
        placed.assumed = derived.results.back().assumed;
    }
    placed.newRecords = recordCount(history) - recordCount(state.history);
    placed.stored = state.stored;
    placed.wanted = HistoryStore::rowsOf(history);
    placed.firstChanged = firstChangedRecord(placed.stored, placed.wanted);
    return placed;
}

// The ring's check over a logger's downloads once the new one is placed.
void checkRing(const std::string& logger, const std::vector<KeptRow>& rows,
               const std::vector<RowState>& states, const RowState& added, std::size_t count) {
    std::vector<Reach> others;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        others.push_back({states[i].momentMs, rows[i].count, states[i].placed});
    }
    const Reach one{added.momentMs, count, added.placed};
    if (const auto other = mustShareButDoesNot(one, others)) {
        const std::int64_t apart = std::llabs(*others[*other].momentMs - *added.momentMs);
        refuse("it cannot be logger " + quoted(logger) + "'s: taken " +
               std::to_string(apart / kMinuteMs) + " minutes from its download " +
               rows[*other].name +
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

std::vector<std::size_t> batchOrder(const std::vector<std::string>& names,
                                    const std::function<std::string(std::size_t)>& dataLineOf) {
    std::vector<OrderKey<QByteArray>> keys;
    for (std::size_t i = 0; i < names.size(); ++i) {
        OrderKey<QByteArray> key{kNoMoment, {}, &names[i], i};
        if (const auto moment = nameMomentMs(names[i])) {
            key.moment = *moment;
        } else {
            key.content = QCryptographicHash::hash(QByteArray::fromStdString(dataLineOf(i)),
                                                   QCryptographicHash::Sha256);
        }
        keys.push_back(std::move(key));
    }
    return indicesInOrder(std::move(keys));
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
    std::optional<Placed> placed;
    std::vector<KeptRow> rows;
    if (!impl_->wholeHistoryImports && existing && download.momentMs) {
        rows = rowsNear(store.database, id, download);
        if (comesLastOfPlaced(rows, download)) {
            placed = placeWithinReach(store, id, download, rows);
        }
    }
    if (!placed) {
        LoggerState state(store, id, logger);
        if (state.rows.empty() && state.history.islands.empty() && !download.laterReadingMs) {
            // A logger's first download makes its history alone: stored as it is made. (A name
            // in the repeated hour is read by the rebuild, which says that no other download
            // decided.)
            storeAlone(store, id, download);
            if (!download.records.empty()) {
                refreshDayTotals(store.database, id, 0);
            }
            result.newRecords = result.records;
            insertedDownload(store, id, file, download, {download.momentMs, download.kind, {}},
                             result, digest, records);
            transaction.commit();
            return result;
        }
        placed = placeInWhole(state, download, baseName(file.name));
        rows = std::move(state.rows);
    }
    result.assumed = placed->assumed;
    checkRing(logger, rows, placed->states, placed->added, download.records.size());
    result.newRecords = placed->newRecords;
    result.already = result.records - std::min(result.records, result.newRecords);
    result.newlyDated = placed->newlyDated;
    result.earlierHour = placed->added.kind == Dating::EarlierHour;
    store.storeRows(id, placed->stored, placed->wanted);
    if (placed->firstChanged) {
        refreshDayTotals(store.database, id, *placed->firstChanged);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        storeState(store.database, rows[i], placed->states[i]);
    }
    insertedDownload(store, id, file, download, placed->added, result, digest, records);
    transaction.commit();
    impl_->importsWithinReach += placed->withinReach ? 1 : 0;
    return result;
}

}  // namespace tessaran::archive

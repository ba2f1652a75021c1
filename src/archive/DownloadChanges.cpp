// Changes to the kept downloads: taking them out, filing them under another logger, re-dating
// them. Each re-derives the loggers it touches from the downloads they then hold.

#include <algorithm>
#include <set>

#include "archive/Archive.h"
#include "archive/ArchiveImpl.h"
#include "archive/KeptRows.h"

namespace tessaran::archive {

namespace {

// The kept downloads of these names, each under one logger.
std::vector<KeptRow> findNamed(HistoryStore& store, const std::vector<std::string>& names,
                               const std::optional<std::string>& logger) {
    // Without a logger given, this stays empty and each name is looked up across every logger; the
    // check below then refuses a name that several of them hold.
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
        // Several rows of one name are fine as long as one logger holds them all: each is then
        // taken. `rows` is not empty here, so front() exists.
        const bool oneLogger = std::all_of(rows.begin(), rows.end(), [&](const KeptRow& row) {
            return row.logger == rows.front().logger;
        });
        if (!oneLogger) {
            throw ArchiveError(ArchiveError::Kind::Usage,
                               "more than one logger holds a download named " + name +
                                   ": say which (--logger NAME)");
        }
        for (KeptRow& row : rows) {
            // A name given twice finds the same rows again. Comparing ids keeps each row once, so
            // {"a", "a"} gives the same result as {"a"} and no download is later moved or reported
            // twice.
            const bool seen = std::any_of(found.begin(), found.end(),
                                          [&](const KeptRow& other) { return other.id == row.id; });
            if (!seen) {
                found.push_back(std::move(row));
            }
        }
    }
    return found;
}

// Gives an empty string when no logger has this id.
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
                      const std::vector<KeptRow>& corrected = {},
                      LoggerHistory* previous = nullptr) {
    LoggerChange change;
    change.logger = logger.name;
    change.recordsBefore = logger.recordsHeld;
    change.datedBefore = logger.datedHeld;
    std::vector<bool> keep;
    std::vector<const KeptRow*> order;
    // Corrections go into the logger's own rows before kept() reads them, so that the rebuild
    // dates those downloads by the new moment.
    for (KeptRow& row : logger.rows) {
        for (const KeptRow& fix : corrected) {
            if (fix.id == row.id) {
                row.momentMs = fix.momentMs;
                row.kind = fix.kind;
            }
        }
        // `keep` has one entry for each of logger.rows, while `order` lists just the rows that
        // stay, in the same sequence. Its pointers hold because logger.rows is not resized here.
        keep.push_back(!among(leaving, row.id));
        if (keep.back()) {
            order.push_back(&row);
        }
    }
    KeptSet downloads = logger.kept(keep);
    // The set holds what the rebuild reads of them; the history goes to whoever asked for it.
    if (previous != nullptr) {
        *previous = std::move(logger.history);
    }
    // The old records are let go before derive builds the new ones. Anything needed from them,
    // such as the records of a download that is leaving, must be read before this call.
    logger.history = {};
    logger.fields = {};
    // Marks where the arriving rows begin in `order`: with 3 rows staying and 2 arriving it is 3,
    // and the loop further down clears the placement of rows 3 and 4.
    const std::size_t staying = order.size();
    for (const auto& [row, records] : arriving) {
        KeptDownload download{row->name, row->download()};
        download.download.records = records;
        downloads.addGiven(std::move(download));
        order.push_back(row);
    }
    // With no download left, derive is skipped and an empty history is stored in its place.
    Derived derived = downloads.downloads.empty() ? Derived{} : derive(downloads, logger.name);
    // Rows whose stored state is compared with what they became: the arriving and the
    // corrected ones are written afresh, whatever they held.
    std::vector<KeptRow> written;
    // Works on copies, because placements are cleared below while the rows of the logger and of
    // the caller must keep theirs.
    for (const KeptRow* row : order) {
        written.push_back(*row);
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        // An arriving row's placement counts in the history of the logger it came from. Island 0,
        // record 0 there could equal its new place here by chance and pass for unchanged, so it is
        // cleared.
        if (i >= staying || among(corrected, written[i].id)) {
            written[i].placed.reset();
        }
    }
    // Pointers are taken once `written` has its final size; taken while it grew, they could
    // dangle.
    std::vector<const KeptRow*> rows;
    for (const KeptRow& row : written) {
        rows.push_back(&row);
    }
    storeDerived(store, logger, derived, rows);
    // The counts are read before the history is moved out of `derived` on the way to the logger's
    // state, where redateDownload looks for it after the call.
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
    // Counts what the table holds now, so callers must first have deleted the rows or filed them
    // elsewhere.
    Statement count(database, QStringLiteral("SELECT COUNT(*) FROM downloads WHERE logger_id = ?"));
    count.bind(static_cast<qlonglong>(logger));
    count.run();
    count.next();
    if (count.value(0).toLongLong() > 0) {
        return;
    }
    // Rows that refer to the logger go before the logger's own row. A table name cannot be a bound
    // parameter, so it is put into the SQL text from these two literals.
    for (const QString& table : {QStringLiteral("chunks"), QStringLiteral("day_totals")}) {
        Statement remove(database, QStringLiteral("DELETE FROM %1 WHERE logger_id = ?").arg(table));
        remove.bind(static_cast<qlonglong>(logger));
        remove.run();
    }
    Statement remove(database, QStringLiteral("DELETE FROM loggers WHERE id = ?"));
    remove.bind(static_cast<qlonglong>(logger));
    remove.run();
}

// Each logger once, by ascending id: rows of loggers 7, 3 and 7 give 3 and 7.
std::vector<std::int64_t> loggersOf(const std::vector<KeptRow>& rows) {
    std::set<std::int64_t> ids;
    for (const KeptRow& row : rows) {
        ids.insert(row.logger);
    }
    return {ids.begin(), ids.end()};
}

// Takes the archive's turn for a change that touches several loggers.
void lockLoggers(HistoryStore& store, std::vector<std::string> names) {
    // One fixed order for everybody: if one change locked a then b and another b then a, each
    // could end up waiting for the other.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // One that does not exist yet keeps every other writer of the loggers table waiting,
        // so that it can be created.
        lockLogger(store.database, text(name), store.lockNotice);
    }
}

}  // namespace

ChangeResult Archive::removeDownloads(const std::vector<std::string>& names,
                                      const std::optional<std::string>& logger) {
    HistoryStore& store = *impl_;
    Transaction transaction(store.database);
    // This first search only tells which loggers to lock; the work is done on the rows found again
    // under the locks.
    std::vector<KeptRow> rows = findNamed(store, names, logger);
    ChangeResult result;
    std::vector<std::string> loggerNames;
    for (const std::int64_t id : loggersOf(rows)) {
        loggerNames.push_back(loggerName(store.database, id));
    }
    lockLoggers(store, loggerNames);
    rows = findNamed(store, names, logger);  // as they are now that no import runs on them
    for (const std::int64_t id : loggersOf(rows)) {
        LoggerState state(store, id, loggerName(store.database, id), LoggerState::Holding::Fields);
        // `rows` may include downloads of other loggers. They do no harm, since rederive matches
        // them by id against this logger's rows.
        result.loggers.push_back(rederive(store, state, rows, {}));
    }
    // The rows go after every history has been rebuilt without them, and before dropIfEmpty counts
    // what each logger has left.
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

// Works in two halves: each source logger gives up its downloads' records and is rebuilt without
// them, then the target is rebuilt with those records added. Refusals come by exception, before
// the commit.
ChangeResult Archive::moveDownloads(const std::vector<std::string>& names, const std::string& to,
                                    const std::optional<std::string>& logger) {
    checkLoggerName(to);
    HistoryStore& store = *impl_;
    Transaction transaction(store.database);
    std::vector<KeptRow> rows = findNamed(store, names, logger);
    // The target is locked along with the sources, even if it does not exist yet.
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
    // Holds pointers into `rows`, which must therefore not be reassigned or resized from here on.
    std::vector<std::pair<const KeptRow*, std::vector<Fields>>> arriving;
    std::vector<KeptRow> leaving;
    for (const std::int64_t id : loggersOf(rows)) {
        // A download already under the target stays as it is and is not reported as moved. If that
        // holds for all of them, the target is still rebuilt, with nothing arriving.
        if (id == *target) {
            continue;
        }
        LoggerState state(store, id, loggerName(store.database, id), LoggerState::Holding::Fields);
        for (const KeptRow& row : rows) {
            if (row.logger != id) {
                continue;
            }
            // A download's records are read back out of the history by its placement; without one
            // there is nothing to carry over.
            if (!row.placed) {
                refuse("download " + row.name +
                       " was added by an earlier version, which did not"
                       " keep its records; add its file again under " +
                       quoted(to));
            }
            // The records must be copied out now, because rederive below empties the state they
            // are read from.
            arriving.emplace_back(&row, state.recordsOf(row));
            leaving.push_back(row);
        }
        result.loggers.push_back(rederive(store, state, rows, {}));
    }
    // Loaded before the UPDATE files the moved rows here, so that they reach rederive through
    // `arriving` alone and not a second time as rows of the target.
    LoggerState there(store, *target, to, LoggerState::Holding::Fields);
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
    // The copies in `leaving` still name the old logger, since the UPDATE changed only the
    // database. The target is never among them.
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
    // Islands are matched by content and not by index, because new dates can change the order in
    // which sortIslands puts them.
    std::map<std::pair<std::size_t, std::uint64_t>, const Island*> islands;
    const auto keyOf = [](const Island& island) {
        std::uint64_t hash = island.size();
        for (const HistoryRecord& record : island) {
            // The product is taken before the XOR, so the hash depends on the order of the records
            // as well as on their values. Clock times stay out of it, as they are what may differ.
            hash = hash * 0x100000001b3ULL ^ record.fields.packed();
        }
        // Having the size in the key also keeps the lookup by position below within the old
        // island.
        return std::make_pair(island.size(), hash);
    };
    for (const Island& island : before.islands) {
        islands[keyOf(island)] = &island;
    }
    std::size_t moved = 0;
    for (const Island& island : after.islands) {
        const auto found = islands.find(keyOf(island));
        for (std::size_t p = 0; p < island.size(); ++p) {
            // An island without a counterpart, say because the new dates joined or split it,
            // counts in full: 500 records add 500. Otherwise a record counts if it gained or lost
            // its date or its time changed; undated before and after counts as the same.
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
    // One name can stand for several downloads of a logger, and a single moment cannot date them
    // all.
    if (rows.size() != 1) {
        throw ArchiveError(ArchiveError::Kind::Usage,
                           "logger holds more than one download named " + name);
    }
    // For a last record at 12:00 the moment becomes 12:01; dating counts back from it, one minute
    // for each record, which puts the newest at 12:00 again.
    KeptRow fixed = rows.front();
    // Its newest record lies a minute before the moment that dates it.
    fixed.momentMs = lastRecord.toMSecsSinceEpoch() + kMinuteMs;
    fixed.kind = Dating::Corrected;
    // Not limited to Holding::Fields as in the other changes, since movedRecords compares the
    // clock times of the old history.
    LoggerState state(store, fixed.logger, loggerName(store.database, fixed.logger));
    LoggerHistory before;
    ChangeResult result;
    // Nothing leaves or arrives. The old history is moved into `before` and the new one ends up in
    // state.history, the two that movedRecords compares.
    result.loggers.push_back(rederive(store, state, {}, {}, {fixed}, &before));
    result.movedRecords = movedRecords(before, state.history);
    result.downloads.push_back(name);
    transaction.commit();
    return result;
}

}  // namespace tessaran::archive

/*
 * Opens an archive for writing or for one fixed read state, and answers the questions asked of a
 * logger's history. A call on one logger first turns its name into an id; the record readers then
 * load chunks by that id, walk them in history order and turn what they keep into archived
 * records. The dated stretch and the day list are cut from the loaded chunks by two local helpers,
 * which the combined reading applies to a single load. A stretch can then be handed on as text, as
 * field records or as runs of clock time. A rename is the one change to a logger made here, and it
 * runs in a transaction under a table lock.
 */
#include "archive/Archive.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "archive/ArchiveImpl.h"
#include "archive/Schema.h"
#include "archive/Sql.h"
#include "archive/StoredChunk.h"
#include "datafile/ClockTime.h"
#include "datafile/Records.h"

namespace tessaran::archive {

std::optional<QDateTime> ArchivedRecord::time() const {
    if (!timeMs) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(*timeMs, Qt::LocalTime);
}

std::string Stretch::dataLine() const {
    std::string line;
    line.reserve(records.size() * datafile::kRecordLength);
    for (const ArchivedRecord& record : records) {
        line += datafile::recordText(record.fields);
    }
    return line;
}

// The lambda holds a pointer to this stretch, not a copy of its records, so it may be called only
// while the stretch stays alive and in place.
datafile::Records Stretch::fieldRecords() const {
    return datafile::Records(records.size(), [this](std::size_t r) { return records[r].fields; });
}

// Folds dated records into runs that step by one minute; undated records belong to no run. With
// records 0 to 2 at 10:00, 10:01 and 10:02, record 3 undated and record 4 at 10:04, the runs are
// (first 0, count 3, 10:00) and (first 4, count 1, 10:04).
datafile::ClockTime Stretch::clock() const {
    std::vector<datafile::DatedRun> runs;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const auto& time = records[r].timeMs;
        if (!time) {
            continue;
        }
        if (!runs.empty()) {
            datafile::DatedRun& last = runs.back();
            // Both index and time must follow on. If record 3 is undated and record 4 has 10:03
            // after a run of three from 10:00, the time alone would fit, but extending the run
            // would date record 3 instead of record 4.
            if (last.first + last.count == r &&
                last.firstMSecs + static_cast<qint64>(last.count) * kMinuteMs == *time) {
                ++last.count;
                continue;
            }
        }
        runs.push_back({r, 1, *time});
    }
    return datafile::ClockTime::ofRuns(records.size(), std::move(runs));
}

namespace {

// The records of the chunks from the first dated in [fromMs, toMs) to the last, with every
// undated record between them.
std::vector<ArchivedRecord> datedRange(const std::vector<LoadedChunk>& chunks, std::int64_t fromMs,
                                       std::int64_t toMs) {
    std::vector<ArchivedRecord> all;
    std::size_t count = 0;
    for (const LoadedChunk& chunk : chunks) {
        count += chunk.records.size();
    }
    all.reserve(count);  // a year of a logger is half a million records: one allocation
    HistoryStore::visit(chunks, [&](const HistoryRecord& record, int session) {
        all.push_back(HistoryStore::archived(record, session));
    });
    const auto inRange = [&](const ArchivedRecord& record) {
        return record.timeMs && *record.timeMs >= fromMs && *record.timeMs < toMs;
    };
    // Only the two ends are searched for. Everything between them is kept, even a dated record
    // outside the range, because history order and not time decides what lies between.
    const auto first = std::find_if(all.begin(), all.end(), inRange);
    if (first == all.end()) {
        return {};
    }
    // The first search succeeded, so this one finds a record too. base() points one past that
    // record, which makes it the start of the tail to drop. The tail goes first because erasing
    // the front would invalidate last.
    const auto last = std::find_if(all.rbegin(), all.rend(), inRange);
    all.erase(last.base(), all.end());
    all.erase(all.begin(), first);
    return all;
}

// The dated days of the chunks' records, as Archive::days gives them.
std::vector<DayIndex> daysOf(const std::vector<LoadedChunk>& chunks) {
    std::vector<DayIndex> days;
    std::size_t undatedBefore = 0;  // undated records before the first dated one
    std::int64_t dayEndMs = std::numeric_limits<std::int64_t>::min();
    HistoryStore::visit(chunks, [&](const HistoryRecord& record, int) {
        if (!record.dated) {
            // Undated records ahead of any day are held back and added to the first day at the
            // end; later ones go to the day opened last. With no dated record at all the list
            // stays empty and the held count is dropped.
            if (days.empty()) {
                ++undatedBefore;
            } else {
                ++days.back().undatedBeside;
            }
            return;
        }
        // The local date is worked out only for a record outside the 26 hours before dayEndMs,
        // which spares a time zone conversion per record; 26 hours also span a 25-hour day when
        // clocks go back. The test for an empty list must come first, since subtracting from the
        // initial minimum would overflow.
        if (days.empty() || record.timeMs >= dayEndMs ||
            record.timeMs < dayEndMs - 26LL * 60 * kMinuteMs) {
            const QDate date = QDateTime::fromMSecsSinceEpoch(record.timeMs, Qt::LocalTime).date();
            dayEndMs = date.addDays(1).startOfDay().toMSecsSinceEpoch();
            if (days.empty() || days.back().date != date) {
                days.push_back({date, 0, 0});
            }
        }
        ++days.back().minutes;
    });
    if (!days.empty()) {
        days.front().undatedBeside += undatedBefore;
    }
    return days;
}

}  // namespace

Archive::Archive(const QString& location, Access access) : impl_(std::make_unique<Impl>()) {
    impl_->location = location;
    impl_->connection = openConnection(location, access);
    // A writer creates or updates the schema and is done; it takes no snapshot.
    if (access == Access::ReadWrite) {
        ensureSchema(impl_->database);
        return;
    }
    // A reader reads one state of the archive, whatever others import meanwhile: from here to
    // its closing, every query sees the archive as it was at the first.
    beginSnapshot(impl_->database);
    SchemaVersions versions = schemaVersions(impl_->database);
    // Version 0 means there is no archive here, and a reader reports that instead of creating one.
    if (versions.version == 0) {
        throw ArchiveError(ArchiveError::Kind::Open,
                           "no archive at " + displayLocation(location).toStdString());
    }
    if (versions.version < kSchemaVersion) {
        // An earlier version's archive is brought up to date once, by a writer, then read.
        closeConnection(impl_->database);
        // The inner handler closes the writer whatever was thrown. The outer one rewords only
        // ArchiveError, keeping its kind so that callers can still tell the cases apart; other
        // exceptions pass unchanged.
        try {
            QSqlDatabase writer = openConnection(location, Access::ReadWrite);
            try {
                ensureSchema(writer);
            } catch (...) {
                closeConnection(writer);
                throw;
            }
            closeConnection(writer);
        } catch (const ArchiveError& error) {
            throw ArchiveError(error.kind(),
                               displayLocation(location).toStdString() +
                                   ": the archive was written by an earlier version of the"
                                   " program and cannot be brought up to date here (" +
                                   error.what() + ")");
        }
        // The reader starts again with a new connection and snapshot, and the versions are read
        // anew, so that the check below judges the updated schema and not the numbers read before
        // it.
        impl_->connection = openConnection(location, access);
        beginSnapshot(impl_->database);
        versions = schemaVersions(impl_->database);
    }
    checkSchema(impl_->database, versions);
}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Archive::~Archive() = default;

void Archive::setLockNotice(std::function<void(const std::string&)> notice) {
    impl_->lockNotice = std::move(notice);
}

void Archive::setWholeHistoryImports(bool whole) {
    impl_->wholeHistoryImports = whole;
}

std::size_t Archive::importsWithinReach() const {
    return impl_->importsWithinReach;
}

const QString& Archive::location() const {
    return impl_->location;
}

QString Archive::description() const {
    return describe(impl_->location);
}

QString Archive::describe(const QString& location) {
    return displayLocation(location);
}

std::vector<LoggerInfo> Archive::loggers() {
    // Separate subqueries keep the sums right: joining chunks and downloads in one query would
    // count each chunk once per download, so 3 chunks and 2 downloads would give doubled record
    // totals. COALESCE turns the NULL of a logger without chunks into 0.
    Statement query(
        impl_->database,
        QStringLiteral("SELECT l.name,"
                       " (SELECT COALESCE(SUM(record_count), 0) FROM chunks c"
                       "  WHERE c.logger_id = l.id),"
                       " (SELECT COALESCE(SUM(record_count - dated_count), 0) FROM chunks c"
                       "  WHERE c.logger_id = l.id),"
                       " (SELECT COALESCE(MAX(last_session), 0) FROM chunks c"
                       "  WHERE c.logger_id = l.id),"
                       " (SELECT COUNT(*) FROM downloads d WHERE d.logger_id = l.id),"
                       " (SELECT MIN(first_ms) FROM chunks c WHERE c.logger_id = l.id),"
                       " (SELECT MAX(last_ms) FROM chunks c WHERE c.logger_id = l.id),"
                       " (SELECT COUNT(*) FROM chunks c WHERE c.logger_id = l.id AND %1)"
                       " FROM loggers l ORDER BY l.name")
            .arg(damagedChunkColumns()));
    query.run();
    std::vector<LoggerInfo> loggers;
    while (query.next()) {
        // Column 7 counts the logger's damaged chunks. One is enough to fail the whole listing,
        // because the totals beside it are computed from the same columns.
        if (query.value(7).toLongLong() != 0) {
            throw ArchiveError(ArchiveError::Kind::Database, "the archive holds a damaged chunk");
        }
        LoggerInfo info;
        info.name = query.value(0).toString().toStdString();
        info.records = static_cast<std::size_t>(query.value(1).toLongLong());
        info.undated = static_cast<std::size_t>(query.value(2).toLongLong());
        info.sessions = static_cast<std::size_t>(query.value(3).toLongLong());
        info.downloads = static_cast<std::size_t>(query.value(4).toLongLong());
        info.firstDated = localTime(query.value(5));
        info.lastDated = localTime(query.value(6));
        loggers.push_back(std::move(info));
    }
    return loggers;
}

void Archive::renameLogger(const std::string& from, const std::string& to) {
    checkLoggerName(to);
    Transaction transaction(impl_->database);
    // Every writer of the loggers table waits, so that no import creates `to` meanwhile.
    lockTable(impl_->database, QStringLiteral("loggers"), impl_->lockNotice);
    // The order of checks matters. A missing logger fails even when both names are equal, and
    // equal names return before the search for `to`, which would find the logger itself and call
    // the name taken.
    const std::int64_t id = impl_->loggerOrFail(from);
    if (from == to) {
        return;
    }
    if (impl_->findLogger(to)) {
        throw ArchiveError(ArchiveError::Kind::Usage,
                           "the archive already has a logger named \"" + to + "\"");
    }
    Statement update(impl_->database, QStringLiteral("UPDATE loggers SET name = ? WHERE id = ?"));
    update.bind(text(to)).bind(static_cast<qlonglong>(id));
    update.run();
    transaction.commit();
}

Stretch Archive::stretch(const std::string& logger, std::optional<QDate> from,
                         std::optional<QDate> to) {
    Stretch stretch{logger, {}};
    const std::int64_t id = impl_->loggerOrFail(logger);
    const std::int64_t fromMs =
        from ? from->startOfDay().toMSecsSinceEpoch() : std::numeric_limits<std::int64_t>::min();
    // The upper bound is exclusive: a `to` of 5 May becomes the start of 6 May, local time. Going
    // by the calendar day instead of adding 24 hours keeps days of 23 or 25 hours whole.
    const std::int64_t toMs = to ? to->addDays(1).startOfDay().toMSecsSinceEpoch()
                                 : std::numeric_limits<std::int64_t>::max();
    // Must come before the range query, which picks chunks by their stored counts and times
    // without reading the records.
    impl_->refuseLyingColumns(id);
    Statement range(impl_->database,
                    QStringLiteral("SELECT MIN(seq), MAX(seq) FROM chunks WHERE logger_id = ?"
                                   " AND dated_count > 0 AND last_ms >= ? AND first_ms < ?"));
    range.bind(static_cast<qlonglong>(id))
        .bind(static_cast<qlonglong>(fromMs))
        .bind(static_cast<qlonglong>(toMs));
    range.run();
    // An aggregate query without grouping gives a row even when no chunk matches, with NULL in it,
    // so the NULL is what shows an empty range.
    if (!range.next() || range.value(0).isNull()) {
        return stretch;
    }
    // Loads every chunk between the two ends, not only those that matched. If chunks 4 and 7 match
    // and 5 is wholly undated, 5 is loaded as well, so its records keep their place; datedRange
    // then trims the ends to the exact times.
    const auto chunks = impl_->loadChunks(id, QStringLiteral("AND seq >= ? AND seq <= ?"),
                                          {range.value(0), range.value(1)});
    stretch.records = datedRange(chunks, fromMs, toMs);
    return stretch;
}

std::vector<ArchivedRecord> Archive::undated(const std::string& logger) {
    const std::int64_t id = impl_->loggerOrFail(logger);
    // The condition only spares loading fully dated chunks. A chunk that passes may mix both
    // kinds, so each record is still tested below.
    const auto chunks = impl_->loadChunks(id, QStringLiteral("AND dated_count < record_count"), {});
    std::vector<ArchivedRecord> records;
    Impl::visit(chunks, [&](const HistoryRecord& record, int session) {
        if (!record.dated) {
            records.push_back(Impl::archived(record, session));
        }
    });
    return records;
}

std::vector<ArchivedRecord> Archive::history(const std::string& logger) {
    const std::int64_t id = impl_->loggerOrFail(logger);
    const auto chunks = impl_->loadChunks(id, QString(), {});
    std::vector<ArchivedRecord> records;
    Impl::visit(chunks, [&](const HistoryRecord& record, int session) {
        records.push_back(Impl::archived(record, session));
    });
    return records;
}

std::vector<DayIndex> Archive::days(const std::string& logger) {
    const std::int64_t id = impl_->loggerOrFail(logger);
    return daysOf(impl_->loadChunks(id, QString(), {}));
}

HistoryOverview Archive::overview(const std::string& logger) {
    const std::int64_t id = impl_->loggerOrFail(logger);
    const auto chunks = impl_->loadChunks(id, QString(), {});
    HistoryOverview overview{{logger, {}}, daysOf(chunks)};
    // With these bounds the records run from the first dated one to the last. Undated records
    // outside them are left out here, though the days still count them as undatedBeside.
    overview.stretch.records = datedRange(chunks, std::numeric_limits<std::int64_t>::min(),
                                          std::numeric_limits<std::int64_t>::max());
    return overview;
}

// Loads no chunks here, unlike days() and overview(). A caller must handle an empty optional,
// which is not the same as a list without days.
std::optional<std::vector<DayPiece>> Archive::dayTotals(const std::string& logger) {
    return readDayTotals(impl_->database, impl_->loggerOrFail(logger));
}

}  // namespace tessaran::archive

#include "archive/Archive.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "archive/ArchiveConnection.h"
#include "archive/Chunk.h"
#include "archive/History.h"
#include "archive/Schema.h"
#include "archive/Sql.h"
#include "archive/StoredChunk.h"
#include "datafile/ClockTime.h"
#include "datafile/Records.h"

namespace tessaran::archive {

namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

void checkLength(const std::string& name, std::size_t longest, const char* what) {
    const std::size_t characters = static_cast<std::size_t>(text(name).toUcs4().size());
    if (characters > longest) {
        throw ArchiveError(ArchiveError::Kind::Usage,
                           std::string(what) + " is longer than the archive takes (" +
                               std::to_string(characters) + " characters; at most " +
                               std::to_string(longest) + ")");
    }
}

void checkLoggerName(const std::string& name) {
    checkLength(name, kLoggerNameMax, "the logger's name");
}

Download downloadOf(const DataFileContent& file) {
    Download download;
    const std::string name = baseName(file.name);
    // The name's moment is read as a download names its file, whatever the folder.
    if (const auto moment = datafile::downloadMoment(name)) {
        download.momentMs = moment->toMSecsSinceEpoch();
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

datafile::SampleRecord sampleOf(const Fields& fields) {
    return {fields.values[0], fields.values[1], fields.values[2], fields.values[3]};
}

QVariant optionalMs(const std::optional<std::int64_t>& ms) {
    return ms ? QVariant::fromValue(static_cast<qlonglong>(*ms))
              : QVariant(QMetaType::fromType<qlonglong>());
}

std::optional<QDateTime> localTime(const QVariant& ms) {
    if (ms.isNull()) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(ms.toLongLong(), Qt::LocalTime);
}

// A chunk of records as loaded for a query: the records and their session numbers.
struct LoadedChunk {
    std::int64_t seq = 0;
    std::int64_t firstSession = 0;
    Island records;
};

}  // namespace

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

datafile::ClockTime Stretch::clock() const {
    std::vector<datafile::DatedRun> runs;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const auto& time = records[r].timeMs;
        if (!time) {
            continue;
        }
        if (!runs.empty()) {
            datafile::DatedRun& last = runs.back();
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

struct Archive::Impl {
    QString location;
    QSqlDatabase database;
    LockNotice lockNotice;
    ~Impl() { closeConnection(database); }

    std::optional<std::int64_t> findLogger(const std::string& name) {
        Statement query(database, QStringLiteral("SELECT id FROM loggers WHERE name = ?"));
        query.bind(text(name));
        query.run();
        if (!query.next()) {
            return std::nullopt;
        }
        return query.value(0).toLongLong();
    }

    std::int64_t loggerOrFail(const std::string& name) {
        if (const auto id = findLogger(name)) {
            return *id;
        }
        throw ArchiveError(ArchiveError::Kind::Usage,
                           "the archive has no logger named \"" + name + "\"");
    }

    std::int64_t nextId(const QString& table) {
        Statement query(database,
                        QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM %1").arg(table));
        query.run();
        query.next();
        return query.value(0).toLongLong();
    }

    std::int64_t createLogger(const std::string& name) {
        const std::int64_t id = nextId(QStringLiteral("loggers"));
        Statement insert(database, QStringLiteral("INSERT INTO loggers (id, name) VALUES (?, ?)"));
        insert.bind(static_cast<qlonglong>(id)).bind(text(name));
        insert.run();
        return id;
    }

    // The whole history of a logger, and the rows it is stored in.
    LoggerHistory loadHistory(std::int64_t logger, std::map<std::int64_t, ChunkRow>& rows) {
        Statement query(database, QStringLiteral("SELECT %1 FROM chunks WHERE logger_id = ?"
                                                 " ORDER BY seq")
                                      .arg(chunkColumns()));
        query.bind(static_cast<qlonglong>(logger));
        query.run();
        LoggerHistory history;
        std::optional<std::int64_t> island;
        while (query.next()) {
            ChunkRow row;
            const std::int64_t seq = readChunkRow(query, row);
            if (island != row.island) {
                history.islands.emplace_back();
                island = row.island;
            }
            Island& records = history.islands.back();
            // A year of records in one island: grown a chunk at a time, copied a few times only.
            row.first = records.size();
            readChunkBody(query, row, records);
            rows.emplace(seq, std::move(row));
        }
        return history;
    }

    // The rows a history is stored in, by seq.
    static std::map<std::int64_t, ChunkRow> rowsOf(const LoggerHistory& history) {
        std::map<std::int64_t, ChunkRow> rows;
        const std::vector<int> sessions = sessionNumbers(history);
        std::size_t at = 0;  // the first record's place in the history
        std::int64_t seq = 0;
        for (std::size_t i = 0; i < history.islands.size(); ++i) {
            const Island& island = history.islands[i];
            for (std::size_t first = 0; first < island.size(); first += kChunkRecords) {
                const std::size_t count = std::min(kChunkRecords, island.size() - first);
                ChunkRow row;
                row.island = static_cast<std::int64_t>(i);
                row.firstSession = sessions[at + first];
                row.lastSession = sessions[at + first + count - 1];
                row.count = count;
                for (std::size_t r = first; r < first + count; ++r) {
                    if (island[r].dated) {
                        ++row.dated;
                        if (!row.firstMs) {
                            row.firstMs = island[r].timeMs;
                        }
                        row.lastMs = island[r].timeMs;
                    }
                }
                row.first = first;
                row.packed = packChunk(island.data() + first, count);
                rows.emplace(seq++, std::move(row));
            }
            at += island.size();
        }
        return rows;
    }

    // Writes the rows that differ from those stored.
    void storeRows(std::int64_t logger, const std::map<std::int64_t, ChunkRow>& stored,
                   const std::map<std::int64_t, ChunkRow>& wanted) {
        for (const auto& [seq, row] : stored) {
            const auto kept = wanted.find(seq);
            if (kept != wanted.end() && kept->second == row) {
                continue;
            }
            Statement remove(database,
                             QStringLiteral("DELETE FROM chunks WHERE logger_id = ? AND seq = ?"));
            remove.bind(static_cast<qlonglong>(logger)).bind(static_cast<qlonglong>(seq));
            remove.run();
        }
        for (const auto& [seq, row] : wanted) {
            const auto old = stored.find(seq);
            if (old != stored.end() && old->second == row) {
                continue;
            }
            Statement insert(database, QStringLiteral("INSERT INTO chunks (logger_id, seq, island,"
                                                      " first_session, last_session, record_count,"
                                                      " dated_count, first_ms, last_ms, body)"
                                                      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            insert.bind(static_cast<qlonglong>(logger))
                .bind(static_cast<qlonglong>(seq))
                .bind(static_cast<qlonglong>(row.island))
                .bind(static_cast<qlonglong>(row.firstSession))
                .bind(static_cast<qlonglong>(row.lastSession))
                .bind(static_cast<qlonglong>(row.count))
                .bind(static_cast<qlonglong>(row.dated));
            insert.bind(optionalMs(row.firstMs)).bind(optionalMs(row.lastMs));
            insert.bind(compressChunk(row.packed));
            insert.run();
        }
    }

    // The chunks of a logger with seq from `first` to `last`, or all of them.
    // The columns choose the chunks, so a lie in any of them is found before they do.
    void refuseLyingColumns(std::int64_t logger) {
        Statement lies(database,
                       QStringLiteral("SELECT COUNT(*) FROM chunks WHERE logger_id = ? AND %1")
                           .arg(damagedChunkColumns()));
        lies.bind(static_cast<qlonglong>(logger));
        lies.run();
        if (lies.next() && lies.value(0).toLongLong() != 0) {
            throw ArchiveError(ArchiveError::Kind::Database, "the archive holds a damaged chunk");
        }
    }

    std::vector<LoadedChunk> loadChunks(std::int64_t logger, const QString& condition,
                                        const QVariantList& values) {
        refuseLyingColumns(logger);
        Statement query(database, QStringLiteral("SELECT %1 FROM chunks"
                                                 " WHERE logger_id = ? %2 ORDER BY seq")
                                      .arg(chunkColumns(), condition));
        query.bind(static_cast<qlonglong>(logger));
        for (const QVariant& value : values) {
            query.bind(value);
        }
        query.run();
        std::vector<LoadedChunk> chunks;
        while (query.next()) {
            LoadedChunk chunk;
            ChunkRow row;
            chunk.seq = readChunkRow(query, row);
            chunk.firstSession = row.firstSession;
            readChunkBody(query, row, chunk.records);
            chunks.push_back(std::move(chunk));
        }
        return chunks;
    }

    static ArchivedRecord archived(const HistoryRecord& record, int session) {
        ArchivedRecord out;
        out.fields = sampleOf(record.fields);
        if (record.dated) {
            out.timeMs = record.timeMs;
        }
        out.session = session;
        out.price = record.price;
        return out;
    }

    // Every record of the chunks with its session number.
    template <typename Visit>
    static void visit(const std::vector<LoadedChunk>& chunks, Visit visitRecord) {
        for (const LoadedChunk& chunk : chunks) {
            auto session = static_cast<int>(chunk.firstSession);
            for (std::size_t i = 0; i < chunk.records.size(); ++i) {
                if (i > 0 && chunk.records[i].fields.startsSession()) {
                    ++session;
                }
                visitRecord(chunk.records[i], session);
            }
        }
    }
};

Archive::Archive(const QString& location, Access access) : impl_(std::make_unique<Impl>()) {
    impl_->location = location;
    impl_->database = openConnection(location, access);
    if (access == Access::ReadWrite) {
        ensureSchema(impl_->database);
        return;
    }
    // A reader reads one state of the archive, whatever others import meanwhile: from here to
    // its closing, every query sees the archive as it was at the first.
    beginSnapshot(impl_->database);
    SchemaVersions versions = schemaVersions(impl_->database);
    if (versions.version == 0) {
        throw ArchiveError(ArchiveError::Kind::Open,
                           "no archive at " + displayLocation(location).toStdString());
    }
    if (versions.version < kSchemaVersion) {
        // An earlier version's archive is brought up to date once, by a writer, then read.
        closeConnection(impl_->database);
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
        impl_->database = openConnection(location, access);
        beginSnapshot(impl_->database);
        versions = schemaVersions(impl_->database);
    }
    checkSchema(impl_->database, versions);
}

Archive::~Archive() = default;

void Archive::setLockNotice(std::function<void(const std::string&)> notice) {
    impl_->lockNotice = std::move(notice);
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

std::vector<DownloadInfo> Archive::downloads(const std::string& logger) {
    const std::int64_t id = impl_->loggerOrFail(logger);
    Statement query(impl_->database,
                    QStringLiteral("SELECT name, moment_ms, price, record_count, new_records"
                                   " FROM downloads WHERE logger_id = ?"));
    query.bind(static_cast<qlonglong>(id));
    query.run();
    std::vector<std::pair<std::int64_t, DownloadInfo>> found;
    while (query.next()) {
        checkDownloadRow(query);
        DownloadInfo info;
        info.name = query.value(0).toString().toStdString();
        info.moment = localTime(query.value(1));
        info.price = query.value(2).toLongLong();
        info.records = static_cast<std::size_t>(query.value(3).toLongLong());
        info.newRecords = static_cast<std::size_t>(query.value(4).toLongLong());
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

ImportResult Archive::import(const std::string& logger, const DataFileContent& file) {
    checkLoggerName(logger);
    checkLength(baseName(file.name), kFileNameMax, "the file's name");
    if (file.price < 0 || file.price > datafile::kPriceMax) {
        throw ArchiveError(ArchiveError::Kind::Usage,
                           "the price " + std::to_string(file.price) + " is out of range (0 to " +
                               std::to_string(datafile::kPriceMax) + ")");
    }
    const Download download = downloadOf(file);
    const QString digest = digestOf(file);
    ImportResult result;
    result.records = download.records.size();

    Transaction transaction(impl_->database);
    // Imports into one logger take turns from here to the commit (another program's import
    // that came first is then part of the history this one merges into). A new logger keeps
    // every other new one waiting, for its id.
    const std::optional<std::int64_t> existing =
        lockLogger(impl_->database, text(logger), impl_->lockNotice);
    const std::int64_t id = existing ? *existing : impl_->createLogger(logger);
    if (existing) {
        Statement seen(impl_->database, QStringLiteral("SELECT COUNT(*) FROM downloads"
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
    std::map<std::int64_t, ChunkRow> stored;
    LoggerHistory history = impl_->loadHistory(id, stored);
    const MergeResult merged = merge(history, download);
    if (merged.refused) {
        throw ArchiveError(ArchiveError::Kind::Refused,
                           "refused: " + merged.reason + " (logger \"" + logger +
                               "\"); if it comes from another logger, import it under another"
                               " name (--logger NAME)");
    }
    result.newRecords = merged.newRecords;
    result.already = result.records - result.newRecords;
    result.newlyDated = merged.newlyDated;
    impl_->storeRows(id, stored, Impl::rowsOf(history));

    // For the download's id, taken last: held only to the commit.
    lockTable(impl_->database, QStringLiteral("downloads"), impl_->lockNotice);
    Statement insert(impl_->database,
                     QStringLiteral("INSERT INTO downloads (id, logger_id, name, moment_ms, price,"
                                    " record_count, new_records, digest)"
                                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.bind(static_cast<qlonglong>(impl_->nextId(QStringLiteral("downloads"))))
        .bind(static_cast<qlonglong>(id))
        .bind(text(baseName(file.name)));
    insert.bind(optionalMs(download.momentMs));
    insert.bind(static_cast<qlonglong>(file.price))
        .bind(static_cast<qlonglong>(result.records))
        .bind(static_cast<qlonglong>(result.newRecords))
        .bind(digest);
    insert.run();
    transaction.commit();
    return result;
}

Stretch Archive::stretch(const std::string& logger, std::optional<QDate> from,
                         std::optional<QDate> to) {
    Stretch stretch{logger, {}};
    const std::int64_t id = impl_->loggerOrFail(logger);
    const std::int64_t fromMs =
        from ? from->startOfDay().toMSecsSinceEpoch() : std::numeric_limits<std::int64_t>::min();
    const std::int64_t toMs = to ? to->addDays(1).startOfDay().toMSecsSinceEpoch()
                                 : std::numeric_limits<std::int64_t>::max();
    impl_->refuseLyingColumns(id);
    Statement range(impl_->database,
                    QStringLiteral("SELECT MIN(seq), MAX(seq) FROM chunks WHERE logger_id = ?"
                                   " AND dated_count > 0 AND last_ms >= ? AND first_ms < ?"));
    range.bind(static_cast<qlonglong>(id))
        .bind(static_cast<qlonglong>(fromMs))
        .bind(static_cast<qlonglong>(toMs));
    range.run();
    if (!range.next() || range.value(0).isNull()) {
        return stretch;
    }
    const auto chunks = impl_->loadChunks(id, QStringLiteral("AND seq >= ? AND seq <= ?"),
                                          {range.value(0), range.value(1)});
    std::vector<ArchivedRecord> all;
    std::size_t count = 0;
    for (const LoadedChunk& chunk : chunks) {
        count += chunk.records.size();
    }
    all.reserve(count);  // a year of a logger is half a million records: one allocation
    Impl::visit(chunks, [&](const HistoryRecord& record, int session) {
        all.push_back(Impl::archived(record, session));
    });
    const auto inRange = [&](const ArchivedRecord& record) {
        return record.timeMs && *record.timeMs >= fromMs && *record.timeMs < toMs;
    };
    const auto first = std::find_if(all.begin(), all.end(), inRange);
    const auto last = std::find_if(all.rbegin(), all.rend(), inRange);
    if (first != all.end()) {
        all.erase(last.base(), all.end());
        all.erase(all.begin(), first);
        stretch.records = std::move(all);
    }
    return stretch;
}

std::vector<ArchivedRecord> Archive::undated(const std::string& logger) {
    const std::int64_t id = impl_->loggerOrFail(logger);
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
    const auto chunks = impl_->loadChunks(id, QString(), {});
    std::vector<DayIndex> days;
    std::size_t undatedBefore = 0;  // undated records before the first dated one
    std::int64_t dayEndMs = std::numeric_limits<std::int64_t>::min();
    Impl::visit(chunks, [&](const HistoryRecord& record, int) {
        if (!record.dated) {
            if (days.empty()) {
                ++undatedBefore;
            } else {
                ++days.back().undatedBeside;
            }
            return;
        }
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

}  // namespace tessaran::archive

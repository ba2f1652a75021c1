#pragma once
// Inside the archive: the connection, and each logger's history as it is stored in chunks. The
// queries (Archive.cpp), the kept downloads (KeptDownloads.cpp) and the migration share it.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/ArchiveConnection.h"
#include "archive/Chunk.h"
#include "archive/Merge.h"
#include "archive/Sql.h"
#include "archive/StoredChunk.h"

namespace tessaran::archive {

inline QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

inline std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name no longer than the archive takes, in characters: Usage otherwise.
inline void checkLength(const std::string& name, std::size_t longest, const char* what) {
    const auto characters = static_cast<std::size_t>(text(name).toUcs4().size());
    if (characters > longest) {
        throw ArchiveError(ArchiveError::Kind::Usage,
                           std::string(what) + " is longer than the archive takes (" +
                               std::to_string(characters) + " characters; at most " +
                               std::to_string(longest) + ")");
    }
}

inline void checkLoggerName(const std::string& name) {
    checkLength(name, kLoggerNameMax, "the logger's name");
}

inline datafile::SampleRecord sampleOf(const Fields& fields) {
    return {fields.values[0], fields.values[1], fields.values[2], fields.values[3]};
}

inline QVariant optionalMs(const std::optional<std::int64_t>& ms) {
    return ms ? QVariant::fromValue(static_cast<qlonglong>(*ms))
              : QVariant(QMetaType::fromType<qlonglong>());
}

inline std::optional<QDateTime> localTime(const QVariant& ms) {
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

// Each logger's history as stored, over one connection.
struct HistoryStore {
    QSqlDatabase& database;
    LockNotice lockNotice;  // where a wait for another program's import is told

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
                ChunkRow row = chunkRowOf(island.data() + first, count,
                                          static_cast<std::int64_t>(i), sessions[at + first]);
                row.first = first;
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

// Version 2's migration: places each download an earlier version imported in the history it
// made, and re-derives the history from them where every one is found.
void rederiveEarlierArchive(QSqlDatabase& database);

struct Archive::Impl : HistoryStore {
    Impl() : HistoryStore{connection, {}} {}
    ~Impl() { closeConnection(connection); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    QString location;
    QSqlDatabase connection;
    bool wholeHistoryImports = false;
    std::size_t importsWithinReach = 0;
};

}  // namespace tessaran::archive

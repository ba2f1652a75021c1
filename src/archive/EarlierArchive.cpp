// Version 2's migration: an earlier version's downloads placed in the history they made, and
// the history re-derived from them.

#include <cstdlib>
#include <map>

#include "archive/ArchiveImpl.h"
#include "archive/KeptRows.h"

namespace tessaran::archive {

namespace {

// Where each earlier version's download lies in the history it made (none where it is not
// found): its newest record is dated a minute before its moment, give or take the seconds of
// another download's name; for each, the first record of the history that comes closest. The
// history is read from its stored rows a chunk at a time.
std::vector<std::optional<Placement>> locate(const std::map<std::int64_t, ChunkRow>& stored,
                                             const std::vector<KeptRow>& rows) {
    struct Sought {
        std::int64_t last = 0;  // the time its newest record has
        std::size_t count = 0;
        std::int64_t closest = kMinuteMs;
        std::optional<Placement> best;
    };
    std::vector<Sought> sought(rows.size());
    std::multimap<std::int64_t, std::size_t> byTime;  // the rows to locate, by `last`
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].momentMs && rows[r].nameMomentMs) {
            sought[r] = {*rows[r].momentMs - kMinuteMs, rows[r].count, kMinuteMs, std::nullopt};
            byTime.emplace(sought[r].last, r);
        }
    }
    std::size_t island = 0;
    std::optional<std::int64_t> storedIsland;
    Island chunk;
    for (const auto& [seq, row] : stored) {
        if (storedIsland && *storedIsland != row.island) {
            ++island;
        }
        storedIsland = row.island;
        chunk.clear();
        unpackPacked(row.packed, chunk);
        for (std::size_t c = 0; c < chunk.size(); ++c) {
            if (!chunk[c].dated) {
                continue;
            }
            const std::int64_t time = chunk[c].timeMs;
            const std::size_t p = row.first + c;
            const auto end = byTime.lower_bound(time + kMinuteMs);
            for (auto it = byTime.upper_bound(time - kMinuteMs); it != end; ++it) {
                Sought& one = sought[it->second];
                const std::int64_t off = std::llabs(time - one.last);
                if (off < one.closest && p + 1 >= one.count) {
                    one.closest = off;
                    one.best = Placement{island, p + 1 - one.count};
                }
            }
        }
    }
    std::vector<std::optional<Placement>> found;
    for (const Sought& one : sought) {
        found.push_back(one.best);
    }
    return found;
}

}  // namespace

void rederiveEarlierArchive(QSqlDatabase& database) {
    HistoryStore store{database, {}};
    Statement loggers(database, QStringLiteral("SELECT id, name FROM loggers ORDER BY id"));
    loggers.run();
    std::vector<std::pair<std::int64_t, std::string>> all;
    while (loggers.next()) {
        all.emplace_back(loggers.value(0).toLongLong(), loggers.value(1).toString().toStdString());
    }
    for (const auto& [id, name] : all) {
        LoggerState state(store, id, name, LoggerState::Holding::Fields);
        for (KeptRow& row : state.rows) {
            // The readings of its name as this version takes them.
            row.nameMomentMs = nameMomentMs(row.name);
        }
        const std::vector<std::optional<Placement>> located = locate(state.stored, state.rows);
        bool placedAll = true;
        for (std::size_t r = 0; r < state.rows.size(); ++r) {
            KeptRow& row = state.rows[r];
            if (row.momentMs && row.nameMomentMs) {
                row.kind = Dating::Name;
                row.placed = located[r];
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
                if (recordCount(derived.history) == state.recordsHeld) {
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
                    .bind(recordsDigest(state.recordsOf(row)));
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

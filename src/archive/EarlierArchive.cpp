// Version 2's migration: an earlier version's downloads placed in the history they made, and
// the history re-derived from them.

#include <cstdlib>

#include "archive/ArchiveImpl.h"
#include "archive/KeptRows.h"

namespace tessaran::archive {

namespace {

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

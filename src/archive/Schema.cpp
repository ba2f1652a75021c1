#include "archive/Schema.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "archive/Archive.h"
#include "archive/ArchiveConnection.h"
#include "archive/ArchiveImpl.h"
#include "archive/DayTotals.h"
#include "archive/Sql.h"

namespace tessaran::archive {

namespace {

const QString kInfoTable = QStringLiteral("archive_info");
const QString kVersionRow = QStringLiteral("schema_version");
const QString kOldestRow = QStringLiteral("oldest_compatible");

// Version 1: loggers, the downloads imported into each, and each logger's history in chunks.
// A chunk is up to 1440 consecutive records of one stretch ("island") of the history, packed
// (see Chunk.h); its columns repeat what queries select by.
QStringList versionOne(const Dialect& dialect) {
    return {
        QStringLiteral("CREATE TABLE archive_info (name VARCHAR(64) PRIMARY KEY,"
                       " value VARCHAR(200) NOT NULL)"),
        QStringLiteral("CREATE TABLE loggers (id BIGINT PRIMARY KEY,"
                       " name VARCHAR(400) NOT NULL UNIQUE)"),
        QStringLiteral("CREATE TABLE downloads (id BIGINT PRIMARY KEY,"
                       " logger_id BIGINT NOT NULL REFERENCES loggers (id),"
                       " name VARCHAR(1000) NOT NULL, moment_ms BIGINT, price BIGINT NOT NULL,"
                       " record_count BIGINT NOT NULL, new_records BIGINT NOT NULL,"
                       " digest VARCHAR(64) NOT NULL, UNIQUE (logger_id, digest))"),
        QStringLiteral("CREATE TABLE chunks (logger_id BIGINT NOT NULL REFERENCES loggers (id),"
                       " seq BIGINT NOT NULL, island BIGINT NOT NULL,"
                       " first_session BIGINT NOT NULL, last_session BIGINT NOT NULL, record_count "
                       "INTEGER NOT NULL,"
                       " dated_count INTEGER NOT NULL, first_ms BIGINT, last_ms BIGINT,"
                       " body %1 NOT NULL, PRIMARY KEY (logger_id, seq))")
            .arg(dialect.blobType),
        QStringLiteral("CREATE INDEX chunks_by_time ON chunks (logger_id, first_ms)"),
        QStringLiteral("INSERT INTO archive_info (name, value) VALUES ('schema_version', '0')"),
    };
}

// Version 2: each download kept, the history what they make. A download's records are where
// it lies in its logger's history (island, first_record); how its moment was learnt
// (moment_kind, see Dating), the moment its name reads (the earlier inside the repeated hour)
// and the later reading there; its records' digest, so another logger's copy is seen.
QStringList versionTwo(const Dialect&) {
    QStringList statements;
    for (const char* column :
         {"chips INTEGER", "moment_kind INTEGER NOT NULL DEFAULT 0", "name_moment_ms BIGINT",
          "later_reading_ms BIGINT", "records_digest VARCHAR(64) NOT NULL DEFAULT ''",
          "island BIGINT", "first_record BIGINT", "dated_records BIGINT NOT NULL DEFAULT 0"}) {
        statements
            << QStringLiteral("ALTER TABLE downloads ADD COLUMN %1").arg(QLatin1String(column));
    }
    statements << QStringLiteral("CREATE INDEX downloads_by_records ON downloads (records_digest)");
    return statements;
}

// Version 3: the oldest compatible version beside the version, and names as long as the
// program allows on either engine (an SQLite file never enforced VARCHAR's length, so a copy
// of one into a server must not either).
QStringList versionThree(const Dialect& dialect) {
    // The row itself is written with the version's (see migrate).
    QStringList statements;
    if (dialect.alterColumnType) {
        statements << QStringLiteral("ALTER TABLE loggers ALTER COLUMN name TYPE TEXT")
                   << QStringLiteral("ALTER TABLE downloads ALTER COLUMN name TYPE TEXT");
    }
    return statements;
}

// Version 4: each logger's day totals (DayTotals.h), made for the history there is in the same
// step. Every change of a history must keep them, so a program of version 3 cannot write it.
// And indexes that hold every column of the chunks but their bodies: what checks, sums or
// chooses chunks by their columns (a stretch by its dates) reads an index alone, not the pages
// of every body of a long history.
QStringList versionFour(const Dialect&) {
    return {QString::fromLatin1(dayTotalsTable()),
            QStringLiteral("CREATE INDEX chunks_columns ON chunks (logger_id, seq, record_count,"
                           " dated_count, first_ms, last_ms, island, first_session, last_session)"),
            QStringLiteral("DROP INDEX chunks_by_time"),
            QStringLiteral("CREATE INDEX chunks_by_time ON chunks (logger_id, first_ms, last_ms,"
                           " dated_count, seq)")};
}

// The step from version v to v + 1: its statements, the work on the data that follows them in
// the same transaction, and whether a program of version v still reads and writes the archive
// it leaves (a wider type does; a column or table every import must keep up to date does not).
struct Migration {
    std::function<QStringList(const Dialect&)> statements;
    std::function<void(QSqlDatabase&)> then;
    bool keepsOlderPrograms = false;
};

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> steps = {
        {versionOne, nullptr, false},
        {versionTwo, rederiveEarlierArchive, false},
        {versionThree, nullptr, true},
        {versionFour, fillDayTotals, false},
    };
    return steps;
}

// The highest version a program writes or reads; anything larger is no version of ours.
constexpr int kLargestVersion = 9999;

std::string locationOf(QSqlDatabase& database) {
    return displayLocation(database).toStdString();
}

[[noreturn]] void notOurs(QSqlDatabase& database, const std::string& why) {
    throw ArchiveError(ArchiveError::Kind::Open,
                       locationOf(database) + ": not an archive of this program (" + why + ")");
}

// A version row's value: a small whole number, or nothing.
std::optional<int> versionValue(const QString& value) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    if (!digits.match(value).hasMatch()) {
        return std::nullopt;
    }
    const int version = value.toInt();
    return version >= 1 && version <= kLargestVersion ? std::optional(version) : std::nullopt;
}

std::optional<QString> infoRow(QSqlDatabase& database, const QString& name) {
    Statement query(database, QStringLiteral("SELECT value FROM archive_info WHERE name = ?"));
    query.bind(name);
    query.run();
    if (!query.next()) {
        return std::nullopt;
    }
    return query.value(0).toString();
}

void setInfoRow(QSqlDatabase& database, const QString& name, int value) {
    Statement remove(database, QStringLiteral("DELETE FROM archive_info WHERE name = ?"));
    remove.bind(name);
    remove.run();
    Statement insert(database,
                     QStringLiteral("INSERT INTO archive_info (name, value) VALUES (?, ?)"));
    insert.bind(name).bind(QString::number(value));
    insert.run();
}

void refuseNewer(QSqlDatabase& database, const SchemaVersions& found) {
    if (found.oldestCompatible <= kSchemaVersion) {
        return;
    }
    throw ArchiveError(
        ArchiveError::Kind::Version,
        locationOf(database) + ": made by a newer version of the program (the archive's schema is" +
            " version " + std::to_string(found.version) + " and needs a program of version " +
            std::to_string(found.oldestCompatible) + " or later; this program has version " +
            std::to_string(kSchemaVersion) + "): install the newer tessaran on this machine");
}

void migrate(QSqlDatabase& database, int from) {
    const Dialect dialect = dialectOf(database);
    for (int version = from; version < kSchemaVersion; ++version) {
        const Migration& step = migrations()[static_cast<std::size_t>(version)];
        for (const QString& statement : step.statements(dialect)) {
            execute(database, statement);
        }
        if (step.then) {
            step.then(database);
        }
    }
    setInfoRow(database, kVersionRow, kSchemaVersion);
    setInfoRow(database, kOldestRow, oldestCompatibleWith(kSchemaVersion));
}

// One attempt to bring the archive up to this program's version: false when another program
// changed the version meanwhile (look again).
bool upgrade(QSqlDatabase& database, const SchemaVersions& seen) {
    Transaction transaction(database);
    if (seen.version > 0) {
        // Whoever migrates first does it; a program that came at the same moment waits here
        // and then finds the work done. An empty database has nothing to lock: two programs
        // creating its tables at once collide, and the one that fails looks again.
        lockTable(database, kInfoTable);
    }
    const SchemaVersions found = schemaVersions(database);
    if (found.version != seen.version) {
        return false;
    }
    checkSchema(database, found);
    migrate(database, found.version);
    transaction.commit();
    return true;
}

// An object of a database's schema: its kind (table, index, view, trigger), name and table.
using SchemaObject = std::tuple<QString, QString, QString>;

// The objects this program makes at `version`, made in a database in memory by the same steps.
std::set<SchemaObject> objectsOfVersion(int version) {
    const QString name = QStringLiteral("tessaran-schema-") + QUuid::createUuid().toString();
    std::set<SchemaObject> objects;
    {
        QSqlDatabase memory = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        memory.setDatabaseName(QStringLiteral(":memory:"));
        if (memory.open()) {
            for (int v = 0; v < version; ++v) {
                for (const QString& statement :
                     migrations()[static_cast<std::size_t>(v)].statements(dialectOf(memory))) {
                    execute(memory, statement);
                }
            }
            QSqlQuery query(memory);
            query.exec(QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master"));
            while (query.next()) {
                objects.emplace(query.value(0).toString(), query.value(1).toString(),
                                query.value(2).toString());
            }
        }
        memory.close();
    }
    QSqlDatabase::removeDatabase(name);
    return objects;
}

[[noreturn]] void refuseObject(QSqlDatabase& database, const QString& kind, const QString& name) {
    throw ArchiveError(ArchiveError::Kind::Open,
                       (displayLocation(database) +
                        QStringLiteral(": not an archive of this program (it holds the %1 \"%2\")")
                            .arg(kind, name))
                           .toStdString());
}

// A table or index of a later version than this program's, which a migration that keeps this
// program working may have added; a view, a trigger or a rule is never the program's.
bool laterVersionsOwn(int version, const QString& kind) {
    return version > kSchemaVersion &&
           (kind == QLatin1String("table") || kind == QLatin1String("index"));
}

// SQLite: every object of the file's schema is one this program makes at that version.
void refuseForeignObjectsInFile(QSqlDatabase& database, int version) {
    const std::set<SchemaObject> ours = objectsOfVersion(std::min(version, kSchemaVersion));
    // ANALYZE's statistics are SQLite's own, and run nothing.
    Statement query(database,
                    QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master"
                                   " WHERE name NOT IN ('sqlite_stat1', 'sqlite_stat4')"));
    query.run();
    while (query.next()) {
        const SchemaObject object{query.value(0).toString(), query.value(1).toString(),
                                  query.value(2).toString()};
        if (!ours.contains(object) && !laterVersionsOwn(version, std::get<0>(object))) {
            refuseObject(database, std::get<0>(object), std::get<1>(object));
        }
    }
}

// PostgreSQL: the program's own schema (the connection's current schema) holds its tables and
// their indexes alone, and no trigger or rule acts on them. Other schemas are left alone.
void refuseForeignObjectsOnServer(QSqlDatabase& database, int version) {
    std::set<QString> tables;
    for (const auto& [kind, name, table] : objectsOfVersion(std::min(version, kSchemaVersion))) {
        if (kind == QLatin1String("table")) {
            tables.insert(name);
        }
    }
    Statement relations(database, QStringLiteral("SELECT c.relname, c.relkind FROM pg_class c"
                                                 " JOIN pg_namespace n ON n.oid = c.relnamespace"
                                                 " WHERE n.nspname = current_schema()"
                                                 " AND c.relkind IN ('r', 'v', 'm', 'f', 'p')"));
    relations.run();
    while (relations.next()) {
        const QString name = relations.value(0).toString();
        const bool table = relations.value(1).toString() == QLatin1String("r");
        if (!table || (!tables.contains(name) && !laterVersionsOwn(version, "table"))) {
            refuseObject(database,
                         relations.value(1).toString() == QLatin1String("v")
                             ? QStringLiteral("view")
                             : QStringLiteral("table"),
                         name);
        }
    }
    Statement triggers(database, QStringLiteral("SELECT t.tgname FROM pg_trigger t"
                                                " JOIN pg_class c ON c.oid = t.tgrelid"
                                                " JOIN pg_namespace n ON n.oid = c.relnamespace"
                                                " WHERE n.nspname = current_schema()"
                                                " AND NOT t.tgisinternal"));
    triggers.run();
    if (triggers.next()) {
        refuseObject(database, QStringLiteral("trigger"), triggers.value(0).toString());
    }
    Statement rules(
        database,
        QStringLiteral("SELECT rulename FROM pg_rules WHERE schemaname = current_schema()"));
    rules.run();
    if (rules.next()) {
        refuseObject(database, QStringLiteral("rule"), rules.value(0).toString());
    }
}

void refuseForeignObjects(QSqlDatabase& database, int version) {
    if (version == 0) {
        return;  // schemaVersion refuses a database that holds tables but no version
    }
    if (database.driverName() == QLatin1String("QPSQL")) {
        refuseForeignObjectsOnServer(database, version);
    } else {
        refuseForeignObjectsInFile(database, version);
    }
}

}  // namespace

int oldestCompatibleWith(int version) {
    int oldest = 1;
    for (int step = 1; step < version; ++step) {
        if (!migrations()[static_cast<std::size_t>(step)].keepsOlderPrograms) {
            oldest = step + 1;
        }
    }
    return oldest;
}

SchemaVersions schemaVersions(QSqlDatabase& database) {
    // One look at the tables: another program may be creating them at this moment.
    const QStringList tables = archiveTables(database);
    if (!tables.contains(kInfoTable)) {
        if (!tables.isEmpty()) {
            throw ArchiveError(ArchiveError::Kind::Open,
                               locationOf(database) + ": not an archive (it holds other tables)");
        }
        return {};
    }
    const std::optional<QString> versionText = infoRow(database, kVersionRow);
    if (!versionText) {
        throw ArchiveError(ArchiveError::Kind::Open,
                           locationOf(database) + ": not an archive (it has no schema version)");
    }
    const std::optional<int> version = versionValue(*versionText);
    if (!version) {
        notOurs(database, "its schema version is not a whole number from 1 to " +
                              std::to_string(kLargestVersion));
    }
    // Archives of versions 1 and 2 came before the row.
    const std::optional<QString> oldestText = infoRow(database, kOldestRow);
    if (!oldestText) {
        if (*version > 2) {
            notOurs(database, "it has no oldest compatible version");
        }
        return {*version, *version};
    }
    const std::optional<int> oldest = versionValue(*oldestText);
    if (!oldest || *oldest > *version) {
        notOurs(database,
                "its oldest compatible version is not a whole number from 1 to its"
                " schema version");
    }
    return {*version, *oldest};
}

int schemaVersion(QSqlDatabase& database) {
    return schemaVersions(database).version;
}

void checkSchema(QSqlDatabase& database, const SchemaVersions& versions) {
    refuseNewer(database, versions);
    refuseForeignObjects(database, versions.version);
}

void ensureSchema(QSqlDatabase& database) {
    for (int attempt = 0;; ++attempt) {
        const SchemaVersions seen = schemaVersions(database);
        checkSchema(database, seen);
        if (seen.version >= kSchemaVersion) {
            return;
        }
        try {
            if (upgrade(database, seen)) {
                return;
            }
        } catch (const ArchiveError& error) {
            // Another program may have created or migrated the tables at the same moment.
            if (attempt > 0 || error.kind() == ArchiveError::Kind::Connection ||
                schemaVersions(database).version == seen.version) {
                if (seen.version == 0 || error.kind() == ArchiveError::Kind::Connection) {
                    throw;
                }
                throw ArchiveError(error.kind(),
                                   std::string(error.what()) +
                                       " (while upgrading the archive from"
                                       " version " +
                                       std::to_string(seen.version) + " to " +
                                       std::to_string(kSchemaVersion) +
                                       ", which a role that owns its tables does by running this"
                                       " program once)");
            }
        }
    }
}

}  // namespace tessaran::archive

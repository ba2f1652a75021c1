#include "archive/Schema.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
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

// The version rows as written: schema_version and oldest_compatible, each when there is one.
struct VersionRows {
    std::optional<QString> version;
    std::optional<QString> oldest;
};

VersionRows versionRows(QSqlDatabase& database) {
    Statement query(database,
                    QStringLiteral("SELECT name, value FROM archive_info WHERE name IN (?, ?)"));
    query.bind(kVersionRow).bind(kOldestRow);
    query.run();
    VersionRows rows;
    while (query.next()) {
        std::optional<QString>& row =
            query.value(0).toString() == kVersionRow ? rows.version : rows.oldest;
        if (!row) {
            row = query.value(1).toString();
        }
    }
    return rows;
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

// The objects this program makes at `version` in an SQLite file, made once a process in a
// database in memory by the same steps.
const std::set<SchemaObject>& objectsOfVersion(int version) {
    static std::mutex mutex;
    static std::map<int, std::set<SchemaObject>> made;
    const std::lock_guard lock(mutex);
    const auto found = made.find(version);
    if (found != made.end()) {
        return found->second;
    }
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
    return made.emplace(version, std::move(objects)).first->second;
}

// A table or index of a later version than this program's, which a migration that keeps this
// program working may have added; a view, a trigger or a rule is never the program's.
bool laterVersionsOwn(int version, const QString& kind) {
    return version > kSchemaVersion &&
           (kind == QLatin1String("table") || kind == QLatin1String("index"));
}

// What the program makes at no version: a view, a trigger, a rule, a table of another kind.
bool neverOurs(const QString& kind) {
    return kind != QLatin1String("table") && kind != QLatin1String("index");
}

[[noreturn]] void refuseObject(QSqlDatabase& database, const SchemaObject& object) {
    throw ArchiveError(ArchiveError::Kind::Open,
                       (displayLocation(database) +
                        QStringLiteral(": not an archive of this program (it holds the %1 \"%2\")")
                            .arg(std::get<0>(object), std::get<1>(object)))
                           .toStdString());
}

// SQLite: every object of the file's schema. ANALYZE's statistics are SQLite's own, and run
// nothing.
std::vector<SchemaObject> objectsInFile(QSqlDatabase& database) {
    Statement query(database,
                    QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master"
                                   " WHERE name NOT IN ('sqlite_stat1', 'sqlite_stat4')"));
    query.run();
    std::vector<SchemaObject> objects;
    while (query.next()) {
        objects.emplace_back(query.value(0).toString(), query.value(1).toString(),
                             query.value(2).toString());
    }
    return objects;
}

// PostgreSQL: the relations of the program's own schema (the connection's current schema),
// with every trigger and rule on them, in one statement; nullopt when the search_path names
// no schema that exists. Other schemas are left alone, and so are indexes.
std::optional<std::vector<SchemaObject>> objectsOnServer(QSqlDatabase& database) {
    Statement query(
        database, QStringLiteral(
                      "WITH own AS (SELECT oid FROM pg_namespace WHERE nspname = current_schema()),"
                      " relations AS (SELECT c.oid, c.relname, c.relkind FROM pg_class c, own"
                      "  WHERE c.relnamespace = own.oid AND c.relkind IN ('r', 'p', 'v', 'm', 'f'))"
                      " SELECT 'schema', NULL, NULL FROM own"
                      " UNION ALL SELECT CASE relkind WHEN 'r' THEN 'table' WHEN 'v' THEN 'view'"
                      "  WHEN 'm' THEN 'materialized view' WHEN 'f' THEN 'foreign table'"
                      "  ELSE 'partitioned table' END, relname, relname FROM relations"
                      " UNION ALL SELECT 'trigger', t.tgname, r.relname FROM pg_trigger t"
                      "  JOIN relations r ON r.oid = t.tgrelid WHERE NOT t.tgisinternal"
                      " UNION ALL SELECT 'rule', w.rulename, r.relname FROM pg_rewrite w"
                      "  JOIN relations r ON r.oid = w.ev_class WHERE w.rulename <> '_RETURN'"));
    query.run();
    bool schema = false;
    std::vector<SchemaObject> objects;
    while (query.next()) {
        if (query.value(0).toString() == QLatin1String("schema")) {
            schema = true;
        } else {
            objects.emplace_back(query.value(0).toString(), query.value(1).toString(),
                                 query.value(2).toString());
        }
    }
    return schema ? std::optional(std::move(objects)) : std::nullopt;
}

std::vector<SchemaObject> objectsOf(QSqlDatabase& database) {
    if (database.driverName() != QLatin1String("QPSQL")) {
        return objectsInFile(database);
    }
    std::optional<std::vector<SchemaObject>> objects = objectsOnServer(database);
    if (!objects) {
        throw ArchiveError(ArchiveError::Kind::Open,
                           locationOf(database) +
                               ": no schema to keep the archive in (none of the search_path"
                               " exists: create one, or name one with"
                               " ?options=-csearch_path%3DSCHEMA)");
    }
    return std::move(*objects);
}

// Every object is one this program makes at that version (of a newer version this program can
// use, also the tables and indexes that version added). On a server only the tables are
// compared: the indexes there are the server's business.
void refuseForeignObjects(QSqlDatabase& database, const SchemaVersions& versions) {
    if (versions.version == 0) {
        return;  // schemaVersions refuses a database that holds tables but no version
    }
    const int made = std::min(versions.version, kSchemaVersion);
    const bool onServer = database.driverName() == QLatin1String("QPSQL");
    const std::set<QString> tables = onServer ? tablesOfVersion(made) : std::set<QString>();
    const std::set<SchemaObject>& objects =
        onServer ? std::set<SchemaObject>() : objectsOfVersion(made);
    for (const SchemaObject& object : versions.objects) {
        const QString& kind = std::get<0>(object);
        const bool ours =
            onServer ? kind != QLatin1String("table") || tables.contains(std::get<1>(object))
                     : objects.contains(object);
        if (!ours && !laterVersionsOwn(versions.version, kind)) {
            refuseObject(database, object);
        }
    }
}

}  // namespace

std::set<QString> tablesOfVersion(int version) {
    static const QRegularExpression create(QStringLiteral("^CREATE TABLE ([a-z_0-9]+) "),
                                           QRegularExpression::CaseInsensitiveOption);
    std::set<QString> tables;
    for (int v = 0; v < version; ++v) {
        for (const QString& statement :
             migrations()[static_cast<std::size_t>(v)].statements(Dialect{})) {
            const QRegularExpressionMatch match = create.match(statement);
            if (match.hasMatch()) {
                tables.insert(match.captured(1));
            }
        }
    }
    return tables;
}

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
    // One look at the schema: another program may be creating the tables at this moment. What
    // the program never makes is refused before any of it is read: reading a view would run it.
    SchemaVersions versions;
    versions.objects = objectsOf(database);
    bool info = false;
    bool tables = false;
    for (const SchemaObject& object : versions.objects) {
        if (neverOurs(std::get<0>(object))) {
            refuseObject(database, object);
        }
        tables = tables || std::get<0>(object) == QLatin1String("table");
        info = info ||
               (std::get<0>(object) == QLatin1String("table") && std::get<1>(object) == kInfoTable);
    }
    if (!info) {
        if (tables) {
            throw ArchiveError(ArchiveError::Kind::Open,
                               locationOf(database) + ": not an archive (it holds other tables)");
        }
        return versions;
    }
    const VersionRows rows = versionRows(database);
    if (!rows.version) {
        throw ArchiveError(ArchiveError::Kind::Open,
                           locationOf(database) + ": not an archive (it has no schema version)");
    }
    const std::optional<int> version = versionValue(*rows.version);
    if (!version) {
        notOurs(database, "its schema version is not a whole number from 1 to " +
                              std::to_string(kLargestVersion));
    }
    versions.version = *version;
    // Archives of versions 1 and 2 came before the row.
    if (!rows.oldest) {
        if (*version > 2) {
            notOurs(database, "it has no oldest compatible version");
        }
        versions.oldestCompatible = *version;
        return versions;
    }
    const std::optional<int> oldest = versionValue(*rows.oldest);
    if (!oldest || *oldest > *version) {
        notOurs(database,
                "its oldest compatible version is not a whole number from 1 to its"
                " schema version");
    }
    versions.oldestCompatible = *oldest;
    return versions;
}

int schemaVersion(QSqlDatabase& database) {
    return schemaVersions(database).version;
}

void checkSchema(QSqlDatabase& database, const SchemaVersions& versions) {
    refuseNewer(database, versions);
    refuseForeignObjects(database, versions);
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

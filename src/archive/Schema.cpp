#include "archive/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

#include "archive/Archive.h"
#include "archive/ArchiveConnection.h"
#include "archive/ArchiveImpl.h"
#include "archive/Sql.h"

namespace tessaran::archive {

namespace {

const QString kInfoTable = QStringLiteral("archive_info");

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

struct Step {
    std::function<QStringList(const Dialect&)> statements;
    std::function<void(QSqlDatabase&)> then;  // work on the data, in the same transaction
};

// The steps from each version to the next: step v brings version v to v + 1.
std::vector<Step> migrationSteps() {
    return {{versionOne, nullptr}, {versionTwo, rederiveEarlierArchive}};
}

}  // namespace

int schemaVersion(QSqlDatabase& database) {
    // One look at the tables: another program may be creating them at this moment.
    const QStringList tables = database.tables();
    if (!tables.contains(kInfoTable)) {
        if (!tables.isEmpty()) {
            throw ArchiveError(ArchiveError::Kind::Open,
                               displayLocation(database).toStdString() +
                                   ": not an archive (it holds other tables)");
        }
        return 0;
    }
    Statement query(database, QStringLiteral("SELECT value FROM archive_info WHERE name = ?"));
    query.bind(QStringLiteral("schema_version"));
    query.run();
    if (!query.next()) {
        throw ArchiveError(ArchiveError::Kind::Open,
                           displayLocation(database).toStdString() +
                               ": not an archive (it has no schema version)");
    }
    return query.value(0).toInt();
}

namespace {

void refuseNewer(QSqlDatabase& database, int found) {
    if (found > kSchemaVersion) {
        throw ArchiveError(ArchiveError::Kind::Version,
                           displayLocation(database).toStdString() +
                               ": the archive was written by a newer version of the program"
                               " (schema " +
                               std::to_string(found) + "; this program reads up to " +
                               std::to_string(kSchemaVersion) + ")");
    }
}

}  // namespace

namespace {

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
            const auto steps = migrationSteps();
            for (int v = 0; v < version; ++v) {
                for (const QString& statement :
                     steps[static_cast<std::size_t>(v)].statements(dialectOf(memory))) {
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

// SQLite: every object of the file's schema is one this program makes at that version.
void refuseForeignObjectsInFile(QSqlDatabase& database, int version) {
    const std::set<SchemaObject> ours = objectsOfVersion(version);
    // ANALYZE's statistics are SQLite's own, and run nothing.
    Statement query(database,
                    QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master"
                                   " WHERE name NOT IN ('sqlite_stat1', 'sqlite_stat4')"));
    query.run();
    while (query.next()) {
        const SchemaObject object{query.value(0).toString(), query.value(1).toString(),
                                  query.value(2).toString()};
        if (!ours.contains(object)) {
            refuseObject(database, std::get<0>(object), std::get<1>(object));
        }
    }
}

// PostgreSQL: the program's own schema (the connection's current schema) holds its tables and
// their indexes alone, and no trigger or rule acts on them. Other schemas are left alone.
void refuseForeignObjectsOnServer(QSqlDatabase& database, int version) {
    std::set<QString> tables;
    for (const auto& [kind, name, table] : objectsOfVersion(version)) {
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
        if (relations.value(1).toString() != QLatin1String("r") || !tables.contains(name)) {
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

}  // namespace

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

void checkSchema(QSqlDatabase& database, int version) {
    refuseNewer(database, version);
    refuseForeignObjects(database, version);
}

void ensureSchema(QSqlDatabase& database) {
    const int seen = schemaVersion(database);
    checkSchema(database, seen);
    if (seen == kSchemaVersion) {
        return;
    }
    // Whoever connects first creates or migrates the schema; a program that connected at the
    // same moment waits here and then finds the work done.
    Transaction transaction(database);
    lockArchive(database);
    const int found = schemaVersion(database);
    checkSchema(database, found);
    if (found == kSchemaVersion) {
        return;
    }
    const Dialect dialect = dialectOf(database);
    const auto steps = migrationSteps();
    for (int version = found; version < kSchemaVersion; ++version) {
        const Step& step = steps[static_cast<std::size_t>(version)];
        for (const QString& statement : step.statements(dialect)) {
            execute(database, statement);
        }
        if (step.then) {
            step.then(database);
        }
    }
    Statement update(database, QStringLiteral("UPDATE archive_info SET value = ? WHERE name = ?"));
    update.bind(QString::number(kSchemaVersion));
    update.bind(QStringLiteral("schema_version"));
    update.run();
    transaction.commit();
}

}  // namespace tessaran::archive

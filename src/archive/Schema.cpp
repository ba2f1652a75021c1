#include "archive/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>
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

void ensureSchema(QSqlDatabase& database) {
    const int seen = schemaVersion(database);
    refuseNewer(database, seen);
    if (seen == kSchemaVersion) {
        return;
    }
    // Whoever connects first creates or migrates the schema; a program that connected at the
    // same moment waits here and then finds the work done.
    Transaction transaction(database);
    lockArchive(database);
    const int found = schemaVersion(database);
    refuseNewer(database, found);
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

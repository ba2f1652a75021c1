#include "archive/ArchiveConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

#include "archive/Archive.h"

namespace tessaran::archive {

namespace {

QString newConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("tessaran-archive-%1").arg(++counter);
}

[[noreturn]] void failOpen(QSqlDatabase& database, const QString& location, const QString& why) {
    const QString name = database.connectionName();
    database.close();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    throw ArchiveError(ArchiveError::Kind::Open,
                       (displayLocation(location) + QStringLiteral(": ") + why).toStdString());
}

void pragma(QSqlDatabase& database, const QString& location, const QString& statement) {
    QSqlQuery query(database);
    if (!query.exec(statement)) {
        failOpen(database, location, query.lastError().text());
    }
}

}  // namespace

QSqlDatabase openConnection(const QString& location) {
    const QFileInfo file(location);
    if (!file.absoluteDir().exists()) {
        throw ArchiveError(
            ArchiveError::Kind::Open,
            (displayLocation(location) + QStringLiteral(": Path not found")).toStdString());
    }
    if (file.exists() && !file.isFile()) {
        throw ArchiveError(
            ArchiveError::Kind::Open,
            (displayLocation(location) + QStringLiteral(": not a file")).toStdString());
    }
    QSqlDatabase database =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), newConnectionName());
    database.setDatabaseName(location);
    // A second program importing at the same moment waits for the first instead of failing.
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!database.open()) {
        failOpen(database, location, database.lastError().text());
    }
    // A file that is no SQLite database fails at its first statement.
    QSqlQuery probe(database);
    if (!probe.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))) {
        failOpen(database, location,
                 QStringLiteral("not an archive (") + probe.lastError().databaseText() +
                     QStringLiteral(")"));
    }
    probe.finish();
    pragma(database, location, QStringLiteral("PRAGMA foreign_keys = ON"));
    pragma(database, location, QStringLiteral("PRAGMA journal_mode = WAL"));
    pragma(database, location, QStringLiteral("PRAGMA synchronous = FULL"));
    return database;
}

void closeConnection(QSqlDatabase& database) {
    const QString name = database.connectionName();
    database.close();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

Dialect dialectOf(const QSqlDatabase& database) {
    if (database.driverName() == QLatin1String("QPSQL")) {
        return {QStringLiteral("BYTEA")};
    }
    return {QStringLiteral("BLOB")};
}

QString displayLocation(const QString& location) {
    return location;
}

}  // namespace tessaran::archive

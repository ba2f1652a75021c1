#include "archive/ArchiveConnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>

#include "archive/Archive.h"
#include "archive/ArchiveAddress.h"
#include "archive/Sql.h"

namespace tessaran::archive {

namespace {

// How long a program waits for another one's write to the same SQLite file.
constexpr int kBusyTimeoutMs = 10000;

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
        failOpen(database, location, errorLine(query.lastError()));
    }
}

// Write-ahead logging. Turning it on takes the file's exclusive lock, and SQLite does not wait
// for that (it could deadlock) when another program has the new file open at the same moment:
// it says "database is locked" at once. So it is asked again until the busy time-out.
void walMode(QSqlDatabase& database, const QString& location) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QSqlQuery query(database);
        if (query.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
            return;
        }
        constexpr int kSqliteBusy = 5;
        if (query.lastError().nativeErrorCode().toInt() != kSqliteBusy ||
            waited.elapsed() > kBusyTimeoutMs) {
            failOpen(database, location, errorLine(query.lastError()));
        }
        QThread::msleep(10);
    }
}

// A database on a PostgreSQL server. Nothing is set for the session: the archive keeps times
// as numbers, and its SQL is the same on both engines.
QSqlDatabase openServerConnection(const QString& location) {
    ArchiveAddress address;
    try {
        address = ArchiveAddress::parse(location);
    } catch (const ArchiveAddressError& error) {
        throw ArchiveError(ArchiveError::Kind::Open, error.what());
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(address.driverName(), newConnectionName());
    if (!database.isValid()) {
        failOpen(database, location,
                 QStringLiteral("Qt's PostgreSQL driver is missing (Debian's libqt6sql6-psql)"));
    }
    address.applyTo(database);
    if (!database.open()) {
        failOpen(database, location, errorLine(database.lastError()));
    }
    // The server's notices and warnings (an IF EXISTS that found nothing, a shutdown's farewell
    // before the error that reports it) would reach standard error as lines of their own.
    pragma(database, location, QStringLiteral("SET client_min_messages = error"));
    return database;
}

}  // namespace

namespace {

// An SQLite URI of a file's path as given (relative to the working folder, or absolute).
QString fileUri(const QString& location, const QString& parameters) {
    QString path = location.startsWith(QLatin1String("//")) ? QDir::cleanPath(location) : location;
    path.replace('%', QLatin1String("%25")).replace('?', QLatin1String("%3f"));
    path.replace('#', QLatin1String("%23"));
    return QStringLiteral("file:") + path + '?' + parameters;
}

// The SQLite URI that opens a file for reading only. Where its folder cannot be written (a
// read-only disk, a backup's folder) nothing can change it meanwhile and no lock file can be
// made beside it, so it is opened as immutable.
QString readOnlyUri(const QString& location) {
    const bool folderWritable = QFileInfo(QFileInfo(location).absolutePath()).isWritable();
    return fileUri(location, folderWritable ? QStringLiteral("mode=ro")
                                            : QStringLiteral("mode=ro&immutable=1"));
}

// The file a read-only connection's URI names.
QString pathOfUri(const QString& uri) {
    QString path = uri.mid(5, uri.indexOf('?') - 5);
    return QUrl::fromPercentEncoding(path.toUtf8());
}

// A reader of a file in write-ahead logging makes the log and its index beside it and, unable
// to write, leaves them when it closes. A writer that closes last folds the log into the file
// and removes both, so one is opened and closed here when it can write; SQLite's own locks keep
// it from touching a log that another program still has open.
void removeIdleLog(const QString& path) {
    if (!QFileInfo::exists(path + QStringLiteral("-wal")) || !QFileInfo(path).isWritable() ||
        !QFileInfo(QFileInfo(path).absolutePath()).isWritable()) {
        return;
    }
    const QString name = newConnectionName();
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        writer.setDatabaseName(fileUri(path, QStringLiteral("mode=rw")));
        writer.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (writer.open()) {
            QSqlQuery touch(writer);
            touch.exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
            touch.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
            touch.finish();
        }
        writer.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool readOnlyFile(const QSqlDatabase& database) {
    return database.driverName() == QLatin1String("QSQLITE") &&
           database.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"));
}

}  // namespace

namespace {

QSqlDatabase openFile(const QString& location, Access access, bool immutable) {
    QSqlDatabase database =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), newConnectionName());
    // A second program importing at the same moment waits for the first instead of failing.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
    if (access == Access::ReadOnly) {
        database.setDatabaseName(immutable
                                     ? fileUri(location, QStringLiteral("mode=ro&immutable=1"))
                                     : readOnlyUri(location));
        options += QStringLiteral(";QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY");
    } else {
        database.setDatabaseName(location);
    }
    database.setConnectOptions(options);
    if (!database.open()) {
        failOpen(database, location, errorLine(database.lastError()));
    }
    // What a file's schema holds (a view, a trigger's body) may call only harmless functions;
    // checkSchema refuses such objects before any statement could run them.
    pragma(database, location, QStringLiteral("PRAGMA trusted_schema = OFF"));
    return database;
}

// The error of the file's first read; none when it reads as a database.
std::optional<QSqlError> probeError(QSqlDatabase& database) {
    QSqlQuery query(database);
    if (query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))) {
        return std::nullopt;
    }
    return query.lastError();
}

// Whether a reader failed for want of room or rights to make the log's index: SQLite's
// I/O, full-disk, cannot-open and read-only errors (primary codes 10, 13, 14 and 8).
bool cannotMakeLogIndex(const std::optional<QSqlError>& error) {
    if (!error) {
        return false;
    }
    const int primary = error->nativeErrorCode().toInt() & 0xff;
    return primary == 10 || primary == 13 || primary == 14 || primary == 8;
}

}  // namespace

QSqlDatabase openConnection(const QString& location, Access access) {
    if (ArchiveAddress::isServerAddress(location)) {
        QSqlDatabase database = openServerConnection(location);
        if (access == Access::ReadOnly) {
            pragma(database, location, QStringLiteral("SET default_transaction_read_only = on"));
        }
        return database;
    }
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
    if (access == Access::ReadOnly && !file.exists()) {
        throw ArchiveError(ArchiveError::Kind::Open,
                           "no archive at " + displayLocation(location).toStdString());
    }
    const QString log = location + QStringLiteral("-wal");
    const QString index = location + QStringLiteral("-shm");
    const bool logged = QFileInfo::exists(log);
    const bool indexed = QFileInfo::exists(index);
    // What a failed attempt on a full disk made beside the file is removed: a log that was not
    // there holds nothing of anyone's.
    const auto removeWhatWasMade = [&] {
        if (!logged && QFileInfo(log).size() == 0) {
            QFile::remove(log);
            if (!indexed) {
                QFile::remove(index);
            }
        }
    };
    QSqlDatabase database = openFile(location, access, false);
    if (access == Access::ReadOnly && cannotMakeLogIndex(probeError(database))) {
        // A reader needs the log's index beside the file, which a full disk cannot take. With no
        // log there, no writer has anything unwritten in it, and the file alone is the archive.
        closeConnection(database);
        removeWhatWasMade();
        database = openFile(location, access, !logged);
    }
    try {
        // A file that is no SQLite database fails at its first statement.
        if (const auto error = probeError(database)) {
            failOpen(database, location,
                     cannotMakeLogIndex(error) ? errorLine(*error)
                                               : QStringLiteral("not an archive (") +
                                                     error->databaseText() + QStringLiteral(")"));
        }
        pragma(database, location, QStringLiteral("PRAGMA foreign_keys = ON"));
        if (access == Access::ReadWrite) {
            walMode(database, location);
            pragma(database, location, QStringLiteral("PRAGMA synchronous = FULL"));
        }
    } catch (const ArchiveError&) {
        removeWhatWasMade();
        throw;
    }
    return database;
}

void closeConnection(QSqlDatabase& database) {
    const QString name = database.connectionName();
    const bool leftLog =
        readOnlyFile(database) && !database.databaseName().contains(QLatin1String("immutable=1"));
    const QString path = leftLog ? pathOfUri(database.databaseName()) : QString();
    database.close();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    if (leftLog) {
        removeIdleLog(path);
    }
}

Dialect dialectOf(const QSqlDatabase& database) {
    if (database.driverName() == QLatin1String("QPSQL")) {
        return {QStringLiteral("BYTEA")};
    }
    return {QStringLiteral("BLOB")};
}

QString displayLocation(const QString& location) {
    if (!ArchiveAddress::isServerAddress(location)) {
        return location;
    }
    try {
        return ArchiveAddress::parse(location).description();
    } catch (const ArchiveAddressError&) {
        return location.left(location.indexOf(QLatin1String("://")) + 3) + QStringLiteral("...");
    }
}

QString displayLocation(const QSqlDatabase& database) {
    if (readOnlyFile(database)) {
        return pathOfUri(database.databaseName());
    }
    if (database.driverName() != QLatin1String("QPSQL")) {
        return database.databaseName();
    }
    // Rebuilt from what the connection was given, which holds no secret but the password.
    const QString host = database.hostName();
    const bool socket = host.isEmpty() || host.startsWith('/');
    QString text = QStringLiteral("postgresql://");
    if (!database.userName().isEmpty()) {
        text += database.userName() + '@';
    }
    if (!socket) {
        text += host.contains(':') ? '[' + host + ']' : host;
        if (database.port() != -1) {
            text += ':' + QString::number(database.port());
        }
    }
    text += '/' + database.databaseName();
    if (socket && !host.isEmpty()) {
        text += QStringLiteral("?host=") + host;
    }
    return text;
}

QString errorLine(const QSqlError& error) {
    QString server = error.databaseText().simplified();
    // Qt's PostgreSQL driver adds the SQLSTATE in brackets, empty when the connection is gone.
    if (server.endsWith(QLatin1String(" ()"))) {
        server.chop(3);
    }
    return server.isEmpty() ? error.text().simplified() : server;
}

namespace {

bool onServer(const QSqlDatabase& database) {
    return database.driverName() == QLatin1String("QPSQL");
}

// Advisory lock keys: a class of this program's own, and within it 0 for the whole archive
// and a logger name's hash for a logger (two names that share a hash only take turns).
constexpr int kLockClass = 0x7E55A2;

void advisoryLock(QSqlDatabase& database, int key) {
    Statement lock(database, QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)"));
    lock.bind(kLockClass).bind(key);
    lock.run();
}

}  // namespace

void lockLogger(QSqlDatabase& database, const QString& loggerName) {
    if (onServer(database)) {
        const QByteArray hash =
            QCryptographicHash::hash(loggerName.toUtf8(), QCryptographicHash::Sha256);
        std::int32_t key = 0;
        std::memcpy(&key, hash.constData(), sizeof key);
        advisoryLock(database, key == 0 ? 1 : key);
    }
}

void lockArchive(QSqlDatabase& database) {
    if (onServer(database)) {
        advisoryLock(database, 0);
    }
}

}  // namespace tessaran::archive

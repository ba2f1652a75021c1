#include "archive/ArchiveConnection.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>

#include "archive/Archive.h"
#include "archive/ArchiveAddress.h"
#include "archive/ServerSession.h"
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

// The statement time-out the server keeps for this session (the program's own, or the URI's),
// for the deadline on waits for the server. In the same round trip, chunks come back in hex:
// Qt's driver asks for bytea's escape format at its opening, which sends most bytes of a packed
// chunk as four characters (its decoder reads both). current_setting, not pg_settings: that
// view builds every setting of the server to give one.
Milliseconds statementTimeoutOf(QSqlDatabase& database, const QString& location) {
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral(
            "SELECT (EXTRACT(EPOCH FROM current_setting('statement_timeout')::interval) * 1000)"
            "::bigint, set_config('bytea_output', 'hex', false)")) ||
        !query.next()) {
        failOpen(database, location, errorLine(query.lastError()));
    }
    return Milliseconds(query.value(0).toLongLong());
}

// A database on a PostgreSQL server. The session's settings come with the login (see
// ArchiveAddress::applyTo): the archive keeps times as numbers, and its SQL is the same on both
// engines; a reader's session reads only.
QSqlDatabase openServerConnection(const QString& location, Access access) {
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
    address.applyTo(database, access == Access::ReadOnly);
    if (!database.open()) {
        failOpen(database, location, errorLine(database.lastError()));
    }
    watchServerConnection(database, statementTimeoutOf(database, location));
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
        return openServerConnection(location, access);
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
    forgetServerConnection(database);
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
        return {QStringLiteral("BYTEA"), true};
    }
    return {QStringLiteral("BLOB"), false};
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
        if (database.port() != -1) {
            text += QStringLiteral("&port=") + QString::number(database.port());
        }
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

constexpr std::chrono::seconds kDefaultLockWait(120);
const QString kLockSavepoint = QStringLiteral("tessaran_lock");
// PostgreSQL's SQLSTATE for a lock that NOWAIT or lock_timeout gave up on.
const QString kLockNotAvailable = QStringLiteral("55P03");

// What an import shows the server's lists while it holds its logger (pg_stat_activity's
// application_name, which every role may read): "tessaran import 12 since TIME on HOST", the
// logger's id put in front by the statement that locks it. What a program waiting says.
QString importSince() {
    return QStringLiteral("since %1 on %2")
        .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate), QSysInfo::machineHostName());
}

// "the import from HOST since 10:20:31", or the session as the server lists it.
std::string holderText(const QString& applicationName, qlonglong pid) {
    static const QRegularExpression ours(
        QStringLiteral("^tessaran import (?:[0-9]+ )?since (\\S+) on (.*)$"));
    const QRegularExpressionMatch match = ours.match(applicationName);
    if (match.hasMatch()) {
        const QDateTime since = QDateTime::fromString(match.captured(1), Qt::ISODate);
        return ("the import from " + match.captured(2) + " since " +
                since.toLocalTime().toString(QStringLiteral("HH:mm:ss")))
            .toStdString();
    }
    const QString process = QStringLiteral("process %1 on the server").arg(pid);
    return ("another session (" +
            (applicationName.isEmpty() ? process : applicationName + ", " + process) + ")")
        .toStdString();
}

// Who holds the lock, found through pg_stat_activity and pg_locks (which every role may read);
// "another session" when it has just let go, or holds a row without saying so.
std::string holderOf(QSqlDatabase& database, const QString& holders, const QVariant& value) {
    QSqlQuery query(database);
    const QString sql = QStringLiteral(
                            "SELECT a.application_name, a.pid FROM pg_stat_activity a"
                            " WHERE a.pid <> pg_backend_pid() AND ") +
                        holders;
    ServerDeadline deadline(database);
    if (query.exec(withValues(database, sql, {value})) && query.next()) {
        return holderText(query.value(0).toString(), query.value(1).toLongLong());
    }
    return "another session";
}

bool runLock(QSqlDatabase& database, QSqlQuery& query, const QString& sql,
             const QVariantList& values) {
    return query.exec(withValues(database, sql, values));
}

// Waits for a lock another transaction holds: names it through `notice`, then runs the lock
// statement with a lock time-out of lockWait().
void waitForLock(QSqlDatabase& database, QSqlQuery& query, const QString& sql,
                 const QVariantList& values, const std::function<std::string()>& holder,
                 const LockNotice& notice) {
    const std::string who = holder();
    const std::string shown = displayLocation(database).toStdString();
    if (notice) {
        notice(shown + ": waiting for " + who);
    }
    const auto wait = std::chrono::duration_cast<Milliseconds>(lockWait());
    const auto giveUp = [&] {
        throw ArchiveError(ArchiveError::Kind::Database,
                           shown + ": gave up after " + std::to_string(lockWait().count()) +
                               " s waiting for " + who +
                               " (TESSARAN_LOCK_WAIT sets how many seconds)");
    };
    if (wait.count() == 0) {
        giveUp();
    }
    execute(database, QStringLiteral("SET LOCAL lock_timeout = %1").arg(wait.count()));
    execute(database, QStringLiteral("SET LOCAL statement_timeout = 0"));
    bool locked = false;
    {
        ServerDeadline deadline(database, wait);
        locked = runLock(database, query, sql, values);
    }
    if (!locked) {
        if (query.lastError().nativeErrorCode() != kLockNotAvailable) {
            failDatabase(database, sql, query.lastError());
        }
        giveUp();
    }
    execute(database, QStringLiteral("SET LOCAL lock_timeout TO DEFAULT"));
    execute(database, QStringLiteral("SET LOCAL statement_timeout TO DEFAULT"));
}

// Runs a lock statement: at once when the lock is free, else after waitForLock. The attempt
// that finds it taken is made in a savepoint, so that it leaves the transaction as it was.
void takeLock(QSqlDatabase& database, QSqlQuery& query, const QString& sql,
              const QVariantList& values, const std::function<std::string()>& holder,
              const LockNotice& notice) {
    execute(database, "SAVEPOINT " + kLockSavepoint);
    {
        ServerDeadline deadline(database);
        if (runLock(database, query, sql + QStringLiteral(" NOWAIT"), values)) {
            execute(database, "RELEASE SAVEPOINT " + kLockSavepoint);
            return;
        }
    }
    if (query.lastError().nativeErrorCode() != kLockNotAvailable) {
        failDatabase(database, sql, query.lastError());
    }
    execute(database, "ROLLBACK TO SAVEPOINT " + kLockSavepoint);
    waitForLock(database, query, sql, values, holder, notice);
    execute(database, "RELEASE SAVEPOINT " + kLockSavepoint);
}

// Holders of a table lock that keeps writers out.
const QString kTableHolders = QStringLiteral(
    "a.pid IN (SELECT l.pid FROM pg_locks l WHERE l.granted AND l.locktype = 'relation'"
    " AND l.relation = to_regclass(?) AND l.mode NOT IN ('AccessShareLock', 'RowShareLock'))");
// The holder of a logger's row: the import that says so (a row's lock, taken in a savepoint,
// names a subtransaction that pg_locks no longer lists).
const QString kLoggerHolders = QStringLiteral(
    "a.datname = current_database() AND a.application_name LIKE"
    " 'tessaran import ' || (SELECT id FROM loggers WHERE name = ?) || ' since %'");

}  // namespace

std::chrono::seconds lockWait() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("TESSARAN_LOCK_WAIT", &ok);
    return ok && seconds >= 0 ? std::chrono::seconds(seconds) : kDefaultLockWait;
}

std::optional<std::int64_t> lockLogger(QSqlDatabase& database, const QString& loggerName,
                                       const LockNotice& notice) {
    const QString find = QStringLiteral("SELECT id FROM loggers WHERE name = ?");
    if (!onServer(database)) {
        Statement query(database, find);
        query.bind(loggerName);
        query.run();
        return query.next() ? std::optional(query.value(0).toLongLong()) : std::nullopt;
    }
    const auto holder = [&] { return holderOf(database, kLoggerHolders, loggerName); };
    // The name goes up once the row is locked: the outer select runs only on the row the inner
    // one has locked, so that a program still waiting never looks like the one importing.
    const QString lockRow = QStringLiteral(
        "SELECT id, set_config('application_name', 'tessaran import ' || id || ' ' || ?, true)"
        " FROM (SELECT id FROM loggers WHERE name = ? FOR UPDATE%1) locked");
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QVariantList values{importSince(), loggerName};
        QSqlQuery query(database);
        query.setForwardOnly(true);
        {
            // Most often the row is free: one statement takes it, with no savepoint.
            ServerDeadline deadline(database);
            if (!runLock(database, query, lockRow.arg(QStringLiteral(" SKIP LOCKED")), values)) {
                failDatabase(database, lockRow, query.lastError());
            }
        }
        if (query.next()) {
            return query.value(0).toLongLong();
        }
        Statement exists(database, find);
        exists.bind(loggerName);
        exists.run();
        if (exists.next()) {
            // Another import holds it.
            waitForLock(database, query, lockRow.arg(QString()), values, holder, notice);
            if (query.next()) {
                return query.value(0).toLongLong();
            }
        }
        if (attempt == 0) {
            // No such logger (or it was renamed meanwhile): keep every other writer of the
            // loggers table out, and look again (another import may have created it and
            // committed meanwhile).
            lockTable(database, QStringLiteral("loggers"), notice);
        }
    }
    Statement name(database, QStringLiteral("SELECT set_config('application_name', ?, true)"));
    name.bind("tessaran import " + importSince());
    name.run();
    return std::nullopt;
}

void lockTable(QSqlDatabase& database, const QString& table, const LockNotice& notice) {
    if (!onServer(database)) {
        return;
    }
    QSqlQuery query(database);
    takeLock(
        database, query, QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table), {},
        [&] { return holderOf(database, kTableHolders, table); }, notice);
}

}  // namespace tessaran::archive

/*
 * Runs SQL on one open QSqlDatabase, by one path for SQLite and another for the QPSQL driver. A
 * Statement takes its values left to right, run() sends it, and next() then steps to the rows that
 * value() reads. On a server the values are gathered until run() has withValues write them into
 * the text, and a ServerDeadline covers the wait. Failures found here end in failDatabase, which
 * chooses the kind of ArchiveError. Statement and Transaction hold the database by reference, so
 * it must outlive them.
 */
#include "archive/Sql.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

#include "archive/Archive.h"
#include "archive/ArchiveConnection.h"
#include "archive/ServerSession.h"

namespace tessaran::archive {

void failDatabase(const QSqlDatabase& database, const QString& what, const QString& cause) {
    Q_UNUSED(what);
    const QString location = displayLocation(database) + QStringLiteral(": ");
    // Asked first, because a cut also makes the driver's call fail, and that error would hide the
    // reason. The time is rounded up to whole seconds: 45000 ms reads 45 s, 20500 ms reads 21 s.
    const Milliseconds cutAfter = connectionCutAfter(database);
    if (cutAfter.count() > 0) {
        throw ArchiveError(ArchiveError::Kind::Connection,
                           (location + QStringLiteral("the server did not answer for %1 s; the"
                                                      " connection was closed")
                                           .arg((cutAfter.count() + 999) / 1000))
                               .toStdString());
    }
    throw ArchiveError(
        connectionLost(database) ? ArchiveError::Kind::Connection : ArchiveError::Kind::Database,
        (location + cause).toStdString());
}

void failDatabase(const QSqlDatabase& database, const QString& what, const QSqlError& error) {
    const QString state = error.nativeErrorCode();
    // These states show that the session has ended, so the kind is settled without asking the
    // connection. Any other error goes to the overload above, which looks at the connection
    // itself.
    if (database.driverName() == QLatin1String("QPSQL") &&
        (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")) ||
         state == QLatin1String("25P03"))) {
        throw ArchiveError(
            ArchiveError::Kind::Connection,
            (displayLocation(database) + QStringLiteral(": ") + errorLine(error)).toStdString());
    }
    failDatabase(database, what, errorLine(error));
}

namespace {

// A connection the server closed: Qt's driver would only warn ("database not open") and fail.
void refuseClosed(const QSqlDatabase& database) {
    if (!database.isOpen()) {
        failDatabase(database, QString(), QStringLiteral("the connection to the server is lost"));
    }
}

}  // namespace

QString withValues(const QSqlDatabase& database, const QString& sql, const QVariantList& values) {
    const QSqlDriver* driver = database.driver();
    QString text;
    text.reserve(sql.size());
    qsizetype next = 0;
    bool quoted = false;
    for (const QChar c : sql) {
        // A doubled quote inside a literal flips this twice and so stays inside. In a = '?' AND b
        // = ? only the second ? takes a value.
        quoted = quoted != (c == '\'');
        if (c != '?' || quoted) {
            text += c;
            continue;
        }
        if (next == values.size()) {
            failDatabase(database, sql, QStringLiteral("a statement with more ? than values"));
        }
        const QVariant& value = values[next++];
        // The field carries the value's own type, by which the driver chooses the form of the
        // literal.
        QSqlField field(QString(), value.metaType());
        field.setValue(value);
        text += driver->formatValue(field);
    }
    if (next != values.size()) {
        failDatabase(database, sql, QStringLiteral("a statement with fewer ? than values"));
    }
    return text;
}

Statement::Statement(QSqlDatabase& database, const QString& sql)
    : database_(database),
      query_(database),
      onServer_(database.driverName() == QLatin1String("QPSQL")),
      sql_(sql) {
    refuseClosed(database_);
    query_.setForwardOnly(true);
    // On a server nothing is sent yet, so a mistake in the SQL shows only at run().
    if (!onServer_ && !query_.prepare(sql)) {
        failDatabase(database_, sql, query_.lastError());
    }
}

Statement& Statement::bindValue(const QVariant& value) {
    if (onServer_) {
        values_.append(value);
    } else {
        query_.addBindValue(value);
    }
    return *this;
}

Statement& Statement::bindNull() {
    return bindValue(QVariant(QMetaType::fromType<qlonglong>()));
}

void Statement::run() {
    if (onServer_) {
        refuseClosed(database_);
        const QString text = withValues(database_, sql_, values_);
        // Emptied before the text is sent, so a later run needs its values bound afresh, even
        // after a failure.
        values_.clear();
        const ServerDeadline deadline(database_);
        if (!query_.exec(text)) {
            failDatabase(database_, sql_, query_.lastError());
        }
        return;
    }
    if (!query_.exec()) {
        failDatabase(database_, query_.lastQuery(), query_.lastError());
    }
}

bool Statement::next() {
    if (!onServer_) {
        return query_.next();
    }
    // Qt's driver reads a server's rows as they come: each row may wait for the server.
    const ServerDeadline deadline(database_);
    if (query_.next()) {
        return true;
    }
    // The query gives false both after the last row and when fetching one failed; only its error
    // tells them apart.
    if (query_.lastError().isValid()) {
        failDatabase(database_, query_.lastQuery(), query_.lastError());
    }
    return false;
}

void execute(QSqlDatabase& database, const QString& sql) {
    refuseClosed(database);
    QSqlQuery query(database);
    const ServerDeadline deadline(database);
    if (!query.exec(sql)) {
        failDatabase(database, sql, query.lastError());
    }
}

void beginSnapshot(QSqlDatabase& database) {
    if (database.driverName() == QLatin1String("QPSQL")) {
        // PostgreSQL fixes this snapshot at the first query after BEGIN, not at BEGIN itself.
        execute(database, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
        return;
    }
    // A deferred transaction takes its snapshot at its first read, so one is read now.
    execute(database, QStringLiteral("BEGIN"));
    execute(database, QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
}

Transaction::Transaction(QSqlDatabase& database) : database_(database) {
    // SQLite: take the file's write lock now. A transaction that read first and wrote later
    // would fail at its first write whenever another program wrote in between; this one
    // waits for it (the busy time-out) and then reads what it wrote.
    refuseClosed(database_);
    const ServerDeadline deadline(database_);
    if (database_.driverName() == QLatin1String("QSQLITE")) {
        // Qt's transaction() would send a plain BEGIN, which takes no lock yet. Its commit() and
        // rollback() still end this transaction, as they only send COMMIT and ROLLBACK.
        QSqlQuery begin(database_);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            failDatabase(database_, QStringLiteral("BEGIN"), begin.lastError());
        }
        return;
    }
    if (!database_.transaction()) {
        failDatabase(database_, QStringLiteral("BEGIN"), database_.lastError());
    }
}

Transaction::~Transaction() {
    // A server that went away has rolled the transaction back itself.
    if (open_ && database_.isOpen()) {
        const ServerDeadline deadline(database_);
        database_.rollback();
    }
}

void Transaction::commit() {
    refuseClosed(database_);
    const ServerDeadline deadline(database_);
    if (!database_.commit()) {
        // Read before the rollback, which may replace the last error. open_ is cleared before
        // failDatabase throws, so the destructor does not roll back a second time.
        const QString cause = errorLine(database_.lastError());
        if (database_.isOpen()) {
            database_.rollback();
        }
        open_ = false;
        failDatabase(database_, QStringLiteral("COMMIT"), cause);
    }
    open_ = false;
}

}  // namespace tessaran::archive

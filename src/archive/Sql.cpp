#include "archive/Sql.h"

#include <QSqlError>

#include "archive/Archive.h"
#include "archive/ArchiveConnection.h"

namespace tessaran::archive {

void failDatabase(const QSqlDatabase& database, const QString& what, const QString& cause) {
    Q_UNUSED(what);
    throw ArchiveError(ArchiveError::Kind::Database,
                       (displayLocation(database) + QStringLiteral(": ") + cause).toStdString());
}

Statement::Statement(QSqlDatabase& database, const QString& sql)
    : database_(database), query_(database) {
    query_.setForwardOnly(true);
    if (!query_.prepare(sql)) {
        failDatabase(database_, sql, errorLine(query_.lastError()));
    }
}

Statement& Statement::bindNull() {
    query_.addBindValue(QVariant(QMetaType::fromType<qlonglong>()));
    return *this;
}

void Statement::run() {
    if (!query_.exec()) {
        failDatabase(database_, query_.lastQuery(), errorLine(query_.lastError()));
    }
}

void execute(QSqlDatabase& database, const QString& sql) {
    QSqlQuery query(database);
    if (!query.exec(sql)) {
        failDatabase(database, sql, errorLine(query.lastError()));
    }
}

void beginSnapshot(QSqlDatabase& database) {
    if (database.driverName() == QLatin1String("QPSQL")) {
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
    if (database_.driverName() == QLatin1String("QSQLITE")) {
        QSqlQuery begin(database_);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            failDatabase(database_, QStringLiteral("BEGIN"), errorLine(begin.lastError()));
        }
        return;
    }
    if (!database_.transaction()) {
        failDatabase(database_, QStringLiteral("BEGIN"), errorLine(database_.lastError()));
    }
}

Transaction::~Transaction() {
    // A server that went away has rolled the transaction back itself.
    if (open_ && database_.isOpen()) {
        database_.rollback();
    }
}

void Transaction::commit() {
    if (!database_.commit()) {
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

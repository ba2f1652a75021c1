#include "archive/Sql.h"

#include <QSqlError>

#include "archive/Archive.h"
#include "archive/ArchiveConnection.h"

namespace tessaran::archive {

void failDatabase(const QSqlDatabase& database, const QString& what, const QString& cause) {
    Q_UNUSED(what);
    throw ArchiveError(
        ArchiveError::Kind::Database,
        (displayLocation(database.databaseName()) + QStringLiteral(": ") + cause).toStdString());
}

Statement::Statement(QSqlDatabase& database, const QString& sql)
    : database_(database), query_(database) {
    query_.setForwardOnly(true);
    if (!query_.prepare(sql)) {
        failDatabase(database_, sql, query_.lastError().text());
    }
}

Statement& Statement::bindNull() {
    query_.addBindValue(QVariant(QMetaType::fromType<qlonglong>()));
    return *this;
}

void Statement::run() {
    if (!query_.exec()) {
        failDatabase(database_, query_.lastQuery(), query_.lastError().text());
    }
}

Transaction::Transaction(QSqlDatabase& database) : database_(database) {
    if (!database_.transaction()) {
        failDatabase(database_, QStringLiteral("BEGIN"), database_.lastError().text());
    }
}

Transaction::~Transaction() {
    if (open_) {
        database_.rollback();
    }
}

void Transaction::commit() {
    if (!database_.commit()) {
        const QString cause = database_.lastError().text();
        database_.rollback();
        open_ = false;
        failDatabase(database_, QStringLiteral("COMMIT"), cause);
    }
    open_ = false;
}

}  // namespace tessaran::archive

#pragma once
// Small helpers over Qt Sql that turn every failure into an ArchiveError: a statement with
// values and a transaction that rolls back unless committed.
//
// On SQLite a statement is prepared and its values bound. On a server its values are written
// into its text as literals by Qt's driver (formatValue, as Qt's own EXECUTE of a prepared
// statement does) and the text is run as it is: one round trip instead of three (PREPARE,
// EXECUTE, DEALLOCATE), and no DEALLOCATE that fails, with a warning of Qt's on standard
// error, after an error has ended the transaction.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace tessaran::archive {

class Statement {
  public:
    Statement(QSqlDatabase& database, const QString& sql);
    template <typename T>
    Statement& bind(const T& value) {
        return bindValue(QVariant::fromValue(value));
    }
    Statement& bindNull();
    // Runs the statement; throws ArchiveError (Database, or Connection when the server is gone).
    void run();
    // The next row: false after the last; throws ArchiveError when reading it failed.
    bool next();
    QVariant value(int column) const { return query_.value(column); }

  private:
    Statement& bindValue(const QVariant& value);

    QSqlDatabase& database_;
    QSqlQuery query_;
    bool onServer_ = false;
    QString sql_;
    QVariantList values_;  // on a server
};

// `sql` with each ? (outside quotes) replaced by the next value as a literal of the database.
QString withValues(const QSqlDatabase& database, const QString& sql, const QVariantList& values);

class Transaction {
  public:
    explicit Transaction(QSqlDatabase& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

  private:
    QSqlDatabase& database_;
    bool open_ = true;
};

// Begins a transaction that reads one snapshot of the database until the connection closes:
// SQLite's read transaction (taken at once), PostgreSQL's REPEATABLE READ. Throws ArchiveError.
void beginSnapshot(QSqlDatabase& database);

// Runs a statement that takes no values, unprepared (PostgreSQL prepares no CREATE TABLE).
// Throws ArchiveError (Database).
void execute(QSqlDatabase& database, const QString& sql);

// Throws the database's last failure as an ArchiveError (Database; Connection when the
// connection to the server is lost), naming what failed.
[[noreturn]] void failDatabase(const QSqlDatabase& database, const QString& what,
                               const QString& cause);
// The same for a driver's error; one that ended the session (a server shutting down, a session
// the server ended for its time-out, a broken connection: SQLSTATE 08..., 57P..., 25P03) is
// Connection.
[[noreturn]] void failDatabase(const QSqlDatabase& database, const QString& what,
                               const QSqlError& error);

}  // namespace tessaran::archive

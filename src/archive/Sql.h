#pragma once
// Small helpers over Qt Sql that turn every failure into an ArchiveError: a prepared statement
// and a transaction that rolls back unless committed.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace tessaran::archive {

class Statement {
  public:
    Statement(QSqlDatabase& database, const QString& sql);
    template <typename T>
    Statement& bind(const T& value) {
        query_.addBindValue(QVariant::fromValue(value));
        return *this;
    }
    Statement& bindNull();
    // Runs the statement; throws ArchiveError (Database).
    void run();
    bool next() { return query_.next(); }
    QVariant value(int column) const { return query_.value(column); }

  private:
    QSqlDatabase& database_;
    QSqlQuery query_;
};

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

// Throws the database's last failure as an ArchiveError (Database), naming what failed.
[[noreturn]] void failDatabase(const QSqlDatabase& database, const QString& what,
                               const QString& cause);

}  // namespace tessaran::archive

#pragma once
// Opening the archive's database: the one place that knows which engine a location names and
// what differs between the engines. Everything else speaks the SQL that SQLite and PostgreSQL
// both take, through the Dialect below for the few words that differ.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "archive/Archive.h"

namespace tessaran::archive {

struct Dialect {
    QString blobType;      // the column type of binary data
    bool alterColumnType;  // ALTER TABLE ... ALTER COLUMN ... TYPE (SQLite has none, nor needs it)
};

// An open connection to the archive at `location`: the path of an SQLite file, created when
// missing (its folder must exist; write-ahead logging and foreign keys on), or a postgresql://
// URI of a database on a server (see ArchiveAddress.h). Each call gives a connection of its
// own; close it with closeConnection. Throws ArchiveError (Open).
// ReadOnly opens an existing archive for reading only (an SQLite file with mode=ro, never
// created: "no archive at PATH"; a server's session read only).
//
// A server session gets time-outs (statement, lock, idle in a transaction), TCP keepalives and
// a deadline on every wait for the server (ServerSession.h), unless the URI's options set its
// own: a stopped server or backend, or a client frozen inside its transaction, ends in one
// line within a minute instead of holding everyone.
QSqlDatabase openConnection(const QString& location, Access access = Access::ReadWrite);
void closeConnection(QSqlDatabase& database);

Dialect dialectOf(const QSqlDatabase& database);

// The location as the user may read it in a message (a server address without its password).
QString displayLocation(const QString& location);
// The same for an open connection: its file, or its server and database.
QString displayLocation(const QSqlDatabase& database);
// A driver's error as one line (the server's own words, without the driver's prefix).
QString errorLine(const QSqlError& error);

// Writers take turns, so that imports at the same moment end as one after the other would, by
// locks on the archive's own rows and tables: only a role that may write them can take them
// (nothing that any role may take, as an advisory lock, can hold an import up). Inside a
// transaction, ending with it:
//   lockLogger  the logger's row; its id, or none when there is no such logger, and then the
//               loggers table is locked against every other writer, so that it can be created;
//   lockTable   the whole table against every other writer (new ids; make it the last lock a
//               transaction takes, or the only one).
// A lock another program holds is waited for up to lockWait(), after saying who holds it
// ("waiting for the import from HOST since 10:20:31") through `notice`; then ArchiveError
// (Database). An SQLite file needs none of this: its transactions take the file's write lock
// from their start, and lockLogger only looks the logger up.
using LockNotice = std::function<void(const std::string&)>;
std::optional<std::int64_t> lockLogger(QSqlDatabase& database, const QString& loggerName,
                                       const LockNotice& notice = {});
void lockTable(QSqlDatabase& database, const QString& table, const LockNotice& notice = {});
// TESSARAN_LOCK_WAIT (whole seconds), else two minutes.
std::chrono::seconds lockWait();

}  // namespace tessaran::archive

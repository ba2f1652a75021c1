#pragma once
// Opening the archive's database: the one place that knows which engine a location names and
// what differs between the engines. Everything else speaks the SQL that SQLite and PostgreSQL
// both take, through the Dialect below for the few words that differ.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include "archive/Archive.h"

namespace tessaran::archive {

struct Dialect {
    QString blobType;  // the column type of binary data
};

// An open connection to the archive at `location`: the path of an SQLite file, created when
// missing (its folder must exist; write-ahead logging and foreign keys on), or a postgresql://
// URI of a database on a server (see ArchiveAddress.h). Each call gives a connection of its
// own; close it with closeConnection. Throws ArchiveError (Open).
// ReadOnly opens an existing archive for reading only (an SQLite file with mode=ro, never
// created: "no archive at PATH"; a server's session read only).
QSqlDatabase openConnection(const QString& location, Access access = Access::ReadWrite);
void closeConnection(QSqlDatabase& database);

Dialect dialectOf(const QSqlDatabase& database);

// The location as the user may read it in a message (a server address without its password).
QString displayLocation(const QString& location);
// The same for an open connection: its file, or its server and database.
QString displayLocation(const QSqlDatabase& database);
// A driver's error as one line (the server's own words, without the driver's prefix).
QString errorLine(const QSqlError& error);

// Writers take turns, so that imports at the same moment end as one after the other would.
// Inside a transaction: lockLogger waits until no other transaction holds the same logger's
// name, lockArchive until none holds the whole archive (make it the last lock a transaction
// takes: it is for new ids and new tables). Both end with the transaction. An SQLite file
// needs neither: its transactions take the file's write lock from their start.
void lockLogger(QSqlDatabase& database, const QString& loggerName);
void lockArchive(QSqlDatabase& database);

}  // namespace tessaran::archive

#pragma once
// Opening the archive's database: the one place that knows which engine a location names and
// what differs between the engines. Everything else speaks the SQL that SQLite and PostgreSQL
// both take, through the Dialect below for the few words that differ.

#include <QSqlDatabase>
#include <QString>

namespace tessaran::archive {

struct Dialect {
    QString blobType;  // the column type of binary data
};

// An open connection to the archive at `location`: for now the path of an SQLite file, created
// when missing (its folder must exist). Write-ahead logging and foreign keys are on. Each call
// gives a connection of its own; close it with closeConnection. Throws ArchiveError (Open).
QSqlDatabase openConnection(const QString& location);
void closeConnection(QSqlDatabase& database);

Dialect dialectOf(const QSqlDatabase& database);

// The location as the user may read it in a message (a server address without its password).
QString displayLocation(const QString& location);

}  // namespace tessaran::archive

#pragma once
// The archive's tables and their version. An archive carries the version of its schema; one of
// an older version is brought up to date in one transaction, one of a newer version is refused.

#include <QSqlDatabase>

namespace tessaran::archive {

inline constexpr int kSchemaVersion = 2;

// Creates the schema in an empty database or migrates an older one. Throws ArchiveError:
// Version for a newer schema, Open for a database that holds other tables.
void ensureSchema(QSqlDatabase& database);

// The version an archive carries: 0 for an empty database.
int schemaVersion(QSqlDatabase& database);

}  // namespace tessaran::archive

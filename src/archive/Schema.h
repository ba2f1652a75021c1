#pragma once
// The archive's tables and their version. An archive carries the version of its schema; one of
// an older version is brought up to date in one transaction, one of a newer version is refused.

#include <QSqlDatabase>

namespace tessaran::archive {

inline constexpr int kSchemaVersion = 2;

// Creates the schema in an empty database or migrates an older one, after checkSchema. Throws
// ArchiveError: Version for a newer schema, Open for a database that holds other objects.
void ensureSchema(QSqlDatabase& database);

// Refuses a database whose schema holds what this program did not make at `version` (a
// trigger, a view, another table), before any statement of the program runs on it: Open, "not
// an archive of this program". Refuses a newer version: Version.
void checkSchema(QSqlDatabase& database, int version);

// The version an archive carries: 0 for an empty database.
int schemaVersion(QSqlDatabase& database);

}  // namespace tessaran::archive

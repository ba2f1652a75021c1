#pragma once
// The archive's tables and their version. An archive carries the version of its schema and the
// oldest version of the program that can still use it (schema_version and oldest_compatible in
// archive_info). One of an older version is brought up to date in one transaction; one of a
// newer version is used as it is when this program's version reaches its oldest compatible one,
// and refused otherwise.

#include <QSqlDatabase>
#include <QString>
#include <set>
#include <tuple>
#include <vector>

namespace tessaran::archive {

inline constexpr int kSchemaVersion = 4;

// An object of a database's schema: its kind (table, index, view, trigger, rule...), its name
// and the table it belongs to.
using SchemaObject = std::tuple<QString, QString, QString>;

// The version rows of an archive: both 0 for an empty database. With them, what its schema held
// when they were read (on a server, the relations of its schema and their triggers and rules).
struct SchemaVersions {
    int version = 0;
    int oldestCompatible = 0;
    std::vector<SchemaObject> objects;
};

// Creates the schema in an empty database or migrates an older one, after checkSchema. Throws
// ArchiveError: Version for a newer schema this program cannot use, Open for a database that
// holds other objects or version rows that are not this program's.
void ensureSchema(QSqlDatabase& database);

// Refuses a database whose schema holds what this program did not make at its version (a
// trigger, a view, another table; of a newer version that this program can use, the tables
// and indexes it added are taken as they are), before any statement of the program runs on
// it: Open, "not an archive of this program". Refuses a newer version this program cannot use:
// Version.
void checkSchema(QSqlDatabase& database, const SchemaVersions& versions);

// The version rows, checked: each a small whole number, the oldest compatible one no later than
// the version. Throws ArchiveError (Open) otherwise, and, before any of it is read, for a schema
// that holds what this program never makes (a view, a trigger, a rule).
SchemaVersions schemaVersions(QSqlDatabase& database);
// The version an archive carries: 0 for an empty database.
int schemaVersion(QSqlDatabase& database);

// The tables this program makes up to `version`, read from its steps' statements (no database
// needed: an opening on a server checks its tables against these).
std::set<QString> tablesOfVersion(int version);

// The oldest program version that can use an archive migrated to `version`.
int oldestCompatibleWith(int version);

}  // namespace tessaran::archive

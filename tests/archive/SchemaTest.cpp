// Opening an archive: created on first use, its schema version checked, other files refused.

#include <gtest/gtest.h>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>
#include <set>

#include "ArchiveFixture.h"
#include "archive/ArchiveConnection.h"
#include "archive/Schema.h"

namespace tessaran::testing {
namespace {

using archive::ArchiveError;

// Opens archives at fresh locations and checks whether opening creates, migrates, accepts or
// refuses what it finds. Where a stored version matters, a test lets Archive build the current
// schema, closes it, rewrites the rows of archive_info over a plain connection and opens the
// archive again. Refusals are told apart by the kind and text of ArchiveError: Version for an
// archive that needs a newer program, Open for a place that holds no archive. The tests run on
// SQLite or PostgreSQL, and onPostgres() picks the check where the two differ.
class SchemaTest : public ArchiveFixture {};

// Writes the version rows as another program (or a hand edit) left them: an empty text
// removes the row.
void setVersionRows(const QString& location, const QString& version, const QString& oldest) {
    QSqlDatabase database = archive::openConnection(location);
    {
        // The inner scope destroys the query before the connection is closed, since a QSqlQuery
        // must not outlive the connection it runs on.
        QSqlQuery query(database);
        for (const auto& [name, value] : {std::pair{QStringLiteral("schema_version"), version},
                                          std::pair{QStringLiteral("oldest_compatible"), oldest}}) {
            // Deleting first makes this work whether or not the row is there, and leaves at most
            // one row for the name. Values are pasted into the SQL as they are, so they must
            // contain no quote.
            ASSERT_TRUE(query.exec("DELETE FROM archive_info WHERE name = '" + name + "'"));
            if (!value.isEmpty()) {
                ASSERT_TRUE(query.exec("INSERT INTO archive_info (name, value) VALUES ('" + name +
                                       "', '" + value + "')"));
            }
        }
    }
    archive::closeConnection(database);
}

// Both rows get the same number, so a version above kSchemaVersion also demands a program that
// new. With a lower oldest_compatible this program could still open the archive.
void setVersion(const QString& location, int version) {
    setVersionRows(location, QString::number(version), QString::number(version));
}

// Reads over a plain connection instead of through Archive, so the version check can neither
// refuse nor migrate what is being looked at. A missing row and a failed query both give an empty
// string.
QString versionRow(const QString& location, const QString& name) {
    QSqlDatabase database = archive::openConnection(location);
    QString value;
    {
        QSqlQuery query(database);
        if (query.exec("SELECT value FROM archive_info WHERE name = '" + name + "'") &&
            query.next()) {
            value = query.value(0).toString();
        }
    }
    archive::closeConnection(database);
    return value;
}

// An archive that opens gives "opened", so a caller searching for part of an error message fails
// and prints that word.
std::string openMessage(const QString& location) {
    try {
        archive::Archive archive(location);
    } catch (const ArchiveError& error) {
        return error.what();
    }
    return "opened";
}

// Besides returning the kind, this checks that the message names the location in its display form.
// If the archive opens, the Usage returned is a kind no test here expects, so the caller's
// comparison fails as well.
ArchiveError::Kind openFailure(const QString& location) {
    try {
        archive::Archive archive(location);
    } catch (const ArchiveError& error) {
        EXPECT_NE(std::string(error.what()).find(archive::displayLocation(location).toStdString()),
                  std::string::npos)
            << error.what();
        return error.kind();
    }
    ADD_FAILURE() << "opened " << location.toStdString();
    return ArchiveError::Kind::Usage;
}

TEST_F(SchemaTest, FirstOpenCreatesTheCurrentSchemaAndLaterOpensKeepIt) {
    const QString location = freshLocation();
    { archive::Archive first(location); }
    { archive::Archive second(location); }
    QSqlDatabase database = archive::openConnection(location);
    EXPECT_EQ(archive::schemaVersion(database), archive::kSchemaVersion);
    // The tables an opening on a server checks against are those the steps make.
    std::set<QString> tables;
    // Both catalogues list indexes too, hence the filters for ordinary tables. On PostgreSQL only
    // the schema this connection creates its tables in is counted, so tables elsewhere in the
    // database do not disturb the comparison.
    QSqlQuery listing(database);
    ASSERT_TRUE(listing.exec(onPostgres() ? QStringLiteral("SELECT relname FROM pg_class WHERE"
                                                           " relkind = 'r' AND relnamespace ="
                                                           " current_schema()::regnamespace")
                                          : QStringLiteral("SELECT name FROM sqlite_master"
                                                           " WHERE type = 'table'")));
    while (listing.next()) {
        tables.insert(listing.value(0).toString());
    }
    EXPECT_EQ(tables, archive::tablesOfVersion(archive::kSchemaVersion));
    // WAL mode is stored in the SQLite file, but foreign key enforcement is a setting of each
    // connection, so the second check is about what openConnection does every time.
    if (!onPostgres()) {
        QSqlQuery query(database);
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA journal_mode")));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("wal"));
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA foreign_keys")));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 1);
    }
    archive::closeConnection(database);
}

TEST_F(SchemaTest, ANewerSchemaIsRefusedAndLeftAsItIs) {
    const QString location = freshLocation();
    { archive::Archive created(location); }
    setVersion(location, archive::kSchemaVersion + 1);
    EXPECT_EQ(openFailure(location), ArchiveError::Kind::Version);
    QSqlDatabase database = archive::openConnection(location);
    // Read without Archive: the refused opening must not have written this program's own version
    // over the newer one.
    EXPECT_EQ(archive::schemaVersion(database), archive::kSchemaVersion + 1);
    archive::closeConnection(database);
}

TEST_F(SchemaTest, VersionRowsThatAreNoSmallWholeNumbersMakeItNoArchiveOfThisProgram) {
    // With a version above this program's, the oldest compatible version decides whether it may be
    // opened, so some cases below pair a sound newer version with a broken or absent second row.
    const QString newer = QString::number(archive::kSchemaVersion + 1);
    const struct {
        QString version;
        QString oldest;
    } cases[] = {
        {"-1", "1"},  // once an index before the first migration step
        {"x", "1"},  {"99999999999999999999", "1"},
        {"0", "0"},  {"2.5", "1"},
        {" 2", "1"}, {newer, "x"},
        {newer, ""},  // a version after the first that lost its row
        {"2", "3"},   // oldest compatible after the version
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.version + " / " + c.oldest).toStdString());
        const QString location = freshLocation();
        { archive::Archive created(location); }
        // The archive was sound until here, so the refusal can only come from these two rows. The
        // twenty nines, for one, do not fit a 64-bit integer, and " 2" would pass a parser that
        // skips leading blanks.
        setVersionRows(location, c.version, c.oldest);
        const std::string message = openMessage(location);
        EXPECT_NE(message.find(": not an archive of this program ("), std::string::npos) << message;
        EXPECT_EQ(versionRow(location, "schema_version"), c.version);  // left as it was
    }
}

TEST_F(SchemaTest, ANewerArchiveIsUsedWhenItsOldestCompatibleVersionIsReachedElseBothAreNamed) {
    const int newer = archive::kSchemaVersion + 1;
    const QString location = freshLocation();
    { archive::Archive created(location); }

    // A newer program's migration that keeps this one working.
    setVersionRows(location, QString::number(newer), QString::number(archive::kSchemaVersion));
    {
        archive::Archive archive(location);
        EXPECT_TRUE(archive.loggers().empty());
    }
    // Using the archive must not lower its version to this program's own, or the newer program
    // would take it for one still to be migrated.
    EXPECT_EQ(versionRow(location, "schema_version"), QString::number(newer));

    // One that does not.
    setVersionRows(location, QString::number(newer), QString::number(newer));
    EXPECT_EQ(openFailure(location), ArchiveError::Kind::Version);
    const std::string message = openMessage(location);
    EXPECT_NE(message.find("made by a newer version of the program"), std::string::npos);
    EXPECT_NE(message.find("version " + std::to_string(newer) + " and needs a program of version " +
                           std::to_string(newer) + " or later; this program has version " +
                           std::to_string(archive::kSchemaVersion)),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("install the newer tessaran"), std::string::npos) << message;
}

TEST_F(SchemaTest, AnArchiveOfAVersionBeforeTheRowIsMigratedAndGainsItsOldestCompatibleVersion) {
    const QString location = freshLocation();
    { archive::Archive created(location); }
    QSqlDatabase database = archive::openConnection(location);
    // Undoes the later schema steps, so that the migration finds tables of an old shape and not
    // ones that already have what it adds.
    for (const QString& statement : backToVersionThree()) {
        EXPECT_TRUE(QSqlQuery(database).exec(statement)) << statement.toStdString();
    }
    archive::closeConnection(database);
    // Here a missing oldest_compatible row is accepted, because version 2 predates it; the same
    // gap beside a newer version is refused in the test above.
    setVersionRows(location, "2", "");
    { archive::Archive migrated(location); }
    EXPECT_EQ(versionRow(location, "schema_version"), QString::number(archive::kSchemaVersion));
    EXPECT_EQ(versionRow(location, "oldest_compatible"),
              QString::number(archive::oldestCompatibleWith(archive::kSchemaVersion)));
}

TEST_F(SchemaTest, FilesThatAreNoArchiveAreRefused) {
    // The name looks like a database but the content is a logger's text, so only reading the file
    // can tell.
    const QString text = folder() + QStringLiteral("/notes.sqlite");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Rate = 1m   Chips = 1\r\n 750 \r\n");
    file.close();
    EXPECT_EQ(openFailure(text), ArchiveError::Kind::Open);

    // A working database with somebody else's table and no archive_info: it must be refused, not
    // filled with the archive's tables.
    const QString otherDatabase = freshLocation();
    QSqlDatabase database = archive::openConnection(otherDatabase);
    QSqlQuery(database).exec(QStringLiteral("CREATE TABLE mine (x INTEGER)"));
    archive::closeConnection(database);
    EXPECT_EQ(openFailure(otherDatabase), ArchiveError::Kind::Open);

    // SQLite creates a missing file but not a missing folder, and a folder itself cannot be opened
    // as a database.
    EXPECT_EQ(openFailure(folder() + QStringLiteral("/missing/archive.sqlite")),
              ArchiveError::Kind::Open);
    EXPECT_EQ(openFailure(folder()), ArchiveError::Kind::Open);
}

TEST_F(SchemaTest, ReadingWhereThereIsNoArchiveMakesNone) {
    const QString location = freshLocation();
    try {
        archive::Archive archive(location, archive::Access::ReadOnly);
        ADD_FAILURE() << "opened";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.what(),
                  "no archive at " + archive::displayLocation(location).toStdString());
        EXPECT_EQ(error.kind(), ArchiveError::Kind::Open);
    }
    // A PostgreSQL database exists before any archive does, so there the sign of nothing made is
    // schema version 0. With SQLite it is that no file appeared.
    if (onPostgres()) {
        QSqlDatabase database = archive::openConnection(location);
        EXPECT_EQ(archive::schemaVersion(database), 0) << "tables were made";
        archive::closeConnection(database);
    } else {
        EXPECT_FALSE(QFile::exists(location));
    }
}

}  // namespace
}  // namespace tessaran::testing

// Opening an archive: created on first use, its schema version checked, other files refused.

#include <gtest/gtest.h>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>

#include "ArchiveFixture.h"
#include "archive/ArchiveConnection.h"
#include "archive/Schema.h"

namespace tessaran::testing {
namespace {

using archive::ArchiveError;

class SchemaTest : public ArchiveFixture {};

void setVersion(const QString& location, int version) {
    QSqlDatabase database = archive::openConnection(location);
    {
        QSqlQuery query(database);
        ASSERT_TRUE(query.exec(
            QStringLiteral("UPDATE archive_info SET value = '%1' WHERE name = 'schema_version'")
                .arg(version)));
    }
    archive::closeConnection(database);
}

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
    EXPECT_EQ(archive::schemaVersion(database), archive::kSchemaVersion + 1);
    archive::closeConnection(database);
}

TEST_F(SchemaTest, FilesThatAreNoArchiveAreRefused) {
    const QString text = folder() + QStringLiteral("/notes.sqlite");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Rate = 1m   Chips = 1\r\n 750 \r\n");
    file.close();
    EXPECT_EQ(openFailure(text), ArchiveError::Kind::Open);

    const QString otherDatabase = freshLocation();
    QSqlDatabase database = archive::openConnection(otherDatabase);
    QSqlQuery(database).exec(QStringLiteral("CREATE TABLE mine (x INTEGER)"));
    archive::closeConnection(database);
    EXPECT_EQ(openFailure(otherDatabase), ArchiveError::Kind::Open);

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

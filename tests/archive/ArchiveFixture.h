#pragma once
// The one place the archive's tests get an archive from: each call hands out a fresh, empty
// one, on the engine the test program runs with. CTest runs every archive test twice: once on
// SQLite files in the test's own temporary folder, once (TESSARAN_TEST_ENGINE=postgresql, tests
// named postgresql/...) on databases of the PostgreSQL server the tests start themselves.

#include <gtest/gtest.h>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "archive/Archive.h"
#include "support/PostgresServer.h"

namespace tessaran::testing {

// True when the archive tests of this process run on the PostgreSQL server.
inline bool onPostgres() {
    return qEnvironmentVariable("TESSARAN_TEST_ENGINE") == QLatin1String("postgresql");
}

class ArchiveFixture : public ::testing::Test {
  public:
    // freshLocation for helpers outside the test's own class.
    QString freshLocationOf() { return freshLocation(); }

  protected:
    ArchiveFixture() {
        if (onPostgres()) {
            connectServer();
        }
    }

    // The location of an archive no one has opened yet.
    QString freshLocation() {
        if (server_ != nullptr) {
            databases_.push_back(std::make_unique<PostgresDatabase>(*server_));
            return databases_.back()->uri();
        }
        return folder_.filePath(QStringLiteral("archive-%1.sqlite").arg(++count_));
    }
    std::unique_ptr<archive::Archive> freshArchive() {
        return std::make_unique<archive::Archive>(freshLocation());
    }
    // Opens an archive again at a location freshLocation gave.
    std::unique_ptr<archive::Archive> reopen(const QString& location) {
        return std::make_unique<archive::Archive>(location);
    }
    // A folder for the test's own files.
    QString folder() const { return folder_.path(); }
    // The server, on PostgreSQL; nullptr on SQLite.
    PostgresServer* server() const { return server_; }

  private:
    void connectServer() {
        TESSARAN_NEED_POSTGRES(found);  // skips (or fails) the test when there is none
        server_ = found;
    }

    QTemporaryDir folder_;
    int count_ = 0;
    PostgresServer* server_ = nullptr;
    std::vector<std::unique_ptr<PostgresDatabase>> databases_;
};

// The statements that take an archive back to what version 3 made: without the day totals and
// the indexes of the chunks' columns.
inline QStringList backToVersionThree() {
    return {QStringLiteral("DROP TABLE day_totals"), QStringLiteral("DROP INDEX chunks_columns"),
            QStringLiteral("DROP INDEX chunks_by_time"),
            QStringLiteral("CREATE INDEX chunks_by_time ON chunks (logger_id, first_ms)")};
}

// In a test of a file's own behaviour (its pragmas, a kill -9 of its writer): skips on the server.
#define TESSARAN_SQLITE_ONLY()                                           \
    if (::tessaran::testing::onPostgres()) {                             \
        GTEST_SKIP() << "a property of SQLite files, not of the server"; \
    }

}  // namespace tessaran::testing

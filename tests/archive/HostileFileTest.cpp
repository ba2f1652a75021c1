// An archive file someone sent, damaged by a disk or edited by hand: every value read from it
// is checked before use, and what the program did not make in it is refused before anything
// of it runs. Each failure is one line, and the archive is left as it was.

#include <gtest/gtest.h>
#include <QSqlQuery>
#include <QVariant>

#include "ArchiveFixture.h"
#include "archive/ArchiveConnection.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"

namespace tessaran::testing {
namespace {

using archive::Archive;
using archive::ArchiveError;

// Makes a genuine archive by importing, alters it with plain SQL behind the Archive class, and
// then expects opening, reading or importing to fail with a one-line ArchiveError.
// twoDaysArchive() has to come first, since it fills downloads_, whose third entry is the file for
// the later import. run() does the damage, and chunkCount() is read before and after the failing
// steps to show that they changed no number of chunks. Both of these use a connection of their
// own, so they still work on an archive that Archive refuses.
class HostileFileTest : public ArchiveFixture {
  protected:
    // An archive of two daily downloads; the third is kept for an import after the damage.
    QString twoDaysArchive() {
        RingLogger ring(1, 7, QDateTime(QDate(2026, 6, 1), QTime(6, 0)));
        for (int day = 0; day < 3; ++day) {
            ring.run(1440);
            // Appended to and not cleared, so a second call in the same test leaves six entries.
            // Indexes 0 to 2 remain those of the first call, and each archive of a test is
            // therefore made from the same files.
            downloads_.push_back(ring.download(folder(), 20));
        }
        const QString location = freshLocation();
        // Closed when the function returns, so no Archive is open on the file while run() alters
        // it.
        Archive archive(location);
        for (int day = 0; day < 2; ++day) {
            archive.import(archive::kDefaultLoggerName, contentOf(downloads_[day]));
        }
        return location;
    }
    static archive::DataFileContent contentOf(const RingDownload& d) {
        return {d.name, d.price, d.dataLine};
    }
    void run(const QString& location, const QString& statement) {
        QSqlDatabase database = archive::openConnection(location);
        {
            QSqlQuery query(database);
            EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
        }
        archive::closeConnection(database);
    }
    long long chunkCount(const QString& location) {
        QSqlDatabase database = archive::openConnection(location);
        // Stays -1 if the query fails, which no real count can be.
        long long count = -1;
        {
            QSqlQuery query(database);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM chunks")) && query.next()) {
                count = query.value(0).toLongLong();
            }
        }
        archive::closeConnection(database);
        return count;
    }
    std::vector<RingDownload> downloads_;
    LocalTimeZone zone_{kLondon};
};

// The failure of `step`, which must be one line saying `words`.
void expectOneLineFailure(const std::function<void()>& step, const std::string& words) {
    // Only ArchiveError is caught. Another kind of exception leaves the test body, and GoogleTest
    // reports it as a failure.
    try {
        step();
        ADD_FAILURE() << "no failure";
    } catch (const ArchiveError& error) {
        const std::string what = error.what();
        EXPECT_NE(what.find(words), std::string::npos) << what;
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
}

TEST_F(HostileFileTest, ALyingColumnIsADamagedChunkToEveryReaderAndToAnImport) {
    struct Lie {
        const char* statement;
        bool outOfRange;  // seen in the columns alone (else only against the chunk's records)
    };
    // The first group breaks a rule that the columns show by themselves: a negative count, more
    // dated records than records, a count or time far too large, or an end before its start. In
    // the case of the largest 64-bit times the end is still 807 ms after the start, so only their
    // size gives them away. The last two stay plausible and are found only by comparing them with
    // the stored records. The condition last_ms > first_ms matters there: with both equal, taking
    // off 60000 would put the end before the start, which is the case above it.
    const Lie lies[] = {
        {"UPDATE chunks SET record_count = -1 WHERE seq = 0", true},
        {"UPDATE chunks SET dated_count = -1 WHERE seq = 0", true},
        {"UPDATE chunks SET dated_count = record_count + 1 WHERE seq = 0", true},
        {"UPDATE chunks SET record_count = 200000000 WHERE seq = 0", true},
        {"UPDATE chunks SET first_session = -2147483648, last_session = -2147483648"
         " WHERE seq = 0",
         true},
        {"UPDATE chunks SET first_ms = 9223372036854775000, last_ms = 9223372036854775807"
         " WHERE seq = (SELECT MAX(seq) FROM chunks)",
         true},
        {"UPDATE chunks SET last_ms = first_ms - 60000 WHERE seq = (SELECT MAX(seq) FROM chunks)",
         true},
        {"UPDATE chunks SET last_ms = last_ms - 60000 WHERE seq = (SELECT MAX(seq) FROM chunks)"
         " AND last_ms > first_ms",
         false},
        {"UPDATE chunks SET record_count = record_count - 1 WHERE seq = 0", false},
    };
    for (const Lie& lie : lies) {
        SCOPED_TRACE(lie.statement);
        // A new archive for each lie, so that one damage cannot hide behind another.
        const QString location = twoDaysArchive();
        run(location, QString::fromLatin1(lie.statement));
        const long long chunks = chunkCount(location);
        for (const archive::Access access :
             {archive::Access::ReadWrite, archive::Access::ReadOnly}) {
            Archive archive(location, access);
            // loggers() is expected to fail only for what the columns alone reveal. For the other
            // lies nothing is asked of it, while history() and stretch() must fail for both sorts.
            if (lie.outOfRange) {
                expectOneLineFailure([&] { archive.loggers(); }, "damaged chunk");
            }
            expectOneLineFailure([&] { archive.history(archive::kDefaultLoggerName); },
                                 "damaged chunk");
            expectOneLineFailure(
                [&] { archive.stretch(archive::kDefaultLoggerName, std::nullopt, std::nullopt); },
                "damaged chunk");
        }
        // Opened afresh because the archives of the loop above are gone, and without an access
        // argument since an import has to write. The third day must not be merged into chunks that
        // cannot be believed.
        Archive archive(location);
        expectOneLineFailure(
            [&] { archive.import(archive::kDefaultLoggerName, contentOf(downloads_[2])); },
            "damaged chunk");
        EXPECT_EQ(chunkCount(location), chunks);
    }
}

TEST_F(HostileFileTest, ADownloadEntryOutOfRangeIsDamaged) {
    // None of these statements has a WHERE, so both downloads get the bad value and the failure
    // does not depend on which is read first.
    for (const char* lie : {"UPDATE downloads SET price = 9223372036854775807",
                            "UPDATE downloads SET new_records = -1",
                            "UPDATE downloads SET moment_ms = -9223372036854775807"}) {
        SCOPED_TRACE(lie);
        const QString location = twoDaysArchive();
        run(location, QString::fromLatin1(lie));
        Archive archive(location, archive::Access::ReadOnly);
        expectOneLineFailure([&] { archive.downloads(archive::kDefaultLoggerName); },
                             "damaged download");
    }
}

TEST_F(HostileFileTest, WhatTheProgramDidNotMakeIsRefusedBeforeAnyOfItRuns) {
    struct Planted {
        const char* what;
        const char* sqlite;
        // Run in order, as PostgreSQL needs the trigger function to exist before the trigger that
        // names it. An empty list, or a null sqlite, means the case does not apply to that engine.
        std::vector<const char*> postgres;
    };
    const Planted planted[] = {
        {"a trigger that deletes chunks",
         "CREATE TRIGGER eat AFTER INSERT ON downloads BEGIN DELETE FROM chunks; END",
         {"CREATE FUNCTION eat() RETURNS trigger LANGUAGE plpgsql AS"
          " 'BEGIN DELETE FROM chunks; RETURN NULL; END'",
          "CREATE TRIGGER eat AFTER INSERT ON downloads FOR EACH ROW EXECUTE FUNCTION eat()"}},
        {"a view",
         "CREATE VIEW everything AS SELECT * FROM chunks",
         {"CREATE VIEW everything AS SELECT * FROM chunks"}},
        {"another table", "CREATE TABLE notes (x INTEGER)", {"CREATE TABLE notes (x INTEGER)"}},
        {"another index", "CREATE INDEX by_name ON downloads (name)", {}},
        {"a rule", nullptr, {"CREATE RULE keep AS ON INSERT TO downloads DO INSTEAD NOTHING"}},
    };
    for (const Planted& plant : planted) {
        SCOPED_TRACE(plant.what);
        // Picks by the engine of this run: the index case is skipped on PostgreSQL, the rule case
        // on SQLite, which has no rules.
        if (onPostgres() ? plant.postgres.empty() : plant.sqlite == nullptr) {
            continue;
        }
        const QString location = twoDaysArchive();
        if (onPostgres()) {
            for (const char* statement : plant.postgres) {
                run(location, QString::fromLatin1(statement));
            }
        } else {
            run(location, QString::fromLatin1(plant.sqlite));
        }
        // Counted after the planting and before the first opening. Had opening the archive added a
        // download, the planted trigger would have emptied the table and the count below would
        // differ.
        const long long chunks = chunkCount(location);
        for (const archive::Access access :
             {archive::Access::ReadWrite, archive::Access::ReadOnly}) {
            // The constructor itself has to throw, so no caller ever holds an archive with foreign
            // objects in it, not even for reading.
            expectOneLineFailure([&] { Archive archive(location, access); },
                                 "not an archive of this program");
        }
        EXPECT_EQ(chunkCount(location), chunks);
    }
}

}  // namespace
}  // namespace tessaran::testing

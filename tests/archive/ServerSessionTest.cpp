// The archive's sessions on a shared server: where its tables live, who may hold an import up,
// and what a frozen backend or a frozen client does to everyone else.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <memory>

#include "ArchiveFixture.h"
#include "archive/Archive.h"
#include "archive/ArchiveConnection.h"
#include "archive/Schema.h"
#include "archive/Sql.h"
#include "support/PostgresServer.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"

namespace tessaran::testing {
namespace {

using archive::Archive;
using archive::ArchiveError;

// Sets an environment variable for one test.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const QByteArray& value) : name_(name) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() { qunsetenv(name_); }

  private:
    // A pointer and not a copy, so the name must outlive this object, as the string literals used
    // here do.
    const char* name_;
};

// Gives each test a database of its own on the server and three successive daily downloads of one
// logger, made but not yet imported. Tests feed them in with importDay and look at the result
// through Archive, or past it through the server's admin connection.
class ServerSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TESSARAN_NEED_POSTGRES(found);
        server = found;
        database = std::make_unique<PostgresDatabase>(*server);
        // The same ring runs on between downloads, 1440 records a day, so importing them in order
        // extends one logger's history.
        for (int day = 0; day < 3; ++day) {
            ring.run(1440);
            downloads.push_back(ring.download(folder.path(), 5 + day));
        }
    }
    // The day is an index into downloads, 0 to 2, and is not checked. Everything goes under the
    // default logger name, so days imported into the same archive add to one logger.
    void importDay(Archive& archive, int day) {
        const RingDownload& d = downloads[static_cast<std::size_t>(day)];
        archive.import(archive::kDefaultLoggerName, {d.path.toStdString(), d.price, d.dataLine});
    }
    // The address already has a query part, hence the "&". The options are not encoded here: a
    // caller writes "%3D" for the "=" inside a value, so that "-csearch_path%3Dx" reaches the
    // server as "-csearch_path=x".
    QString withOptions(const QString& options) const {
        return database->uri() + "&options=" + options;
    }
    QStringList tablesIn(const QString& schema) const {
        QStringList tables;
        const QVariant list = server->adminValue(
            "SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables"
            " WHERE schemaname = '" +
                schema + "'",
            database->name());
        // string_agg over no rows gives NULL, which stays an empty list; splitting an empty string
        // would give a list of one empty name instead.
        if (!list.isNull()) {
            tables = list.toString().split(',');
        }
        return tables;
    }
    // The server process of the program's only session on the test's database.
    qint64 backendOfProgram() const {
        // The filter on application_name leaves out the admin connection that asks. With no
        // matching session the value is null and the result 0.
        return server
            ->adminValue("SELECT pid FROM pg_stat_activity WHERE datname = '" + database->name() +
                         "' AND application_name LIKE 'tessaran%'")
            .toLongLong();
    }

    PostgresServer* server = nullptr;
    std::unique_ptr<PostgresDatabase> database;
    // Declared before ring because members are initialised in this order: the ring's start is a
    // local time and must be read with London already in force.
    LocalTimeZone zone{kLondon};
    QTemporaryDir folder;
    RingLogger ring{1, 17, QDateTime(QDate(2026, 3, 2), QTime(6, 0), Qt::LocalTime)};
    std::vector<RingDownload> downloads;
};

// In alphabetical order, as tablesIn returns them, since the lists are compared element by
// element.
const QStringList kArchiveTables = {"archive_info", "chunks", "day_totals", "downloads", "loggers"};

TEST_F(ServerSessionTest, TheTablesLiveInTheFirstSchemaOfTheSearchPathAndOthersAreLeftAlone) {
    // Another application's table in public, and the role's own schema (a common set-up):
    // every run finds its archive there, not only the first.
    server->admin("CREATE TABLE public.invoices (id INTEGER)", database->name());
    // PostgreSQL's default search_path is "$user", public, so a schema named after the role comes
    // before public as soon as it exists.
    server->admin(
        "CREATE SCHEMA " + PostgresServer::role() + " AUTHORIZATION " + PostgresServer::role(),
        database->name());
    // The second round is the telling one: a new session has to find the tables made by the first,
    // and then counts two downloads instead of one.
    for (int day = 0; day < 2; ++day) {
        Archive archive(database->uri());
        importDay(archive, day);
        EXPECT_EQ(archive.downloads(archive::kDefaultLoggerName).size(),
                  static_cast<std::size_t>(day + 1));
    }
    EXPECT_EQ(tablesIn(PostgresServer::role()), kArchiveTables);
    EXPECT_EQ(tablesIn("public"), QStringList{"invoices"});

    // A schema named in the URI, beside the archive in the role's own.
    server->admin("CREATE SCHEMA tessaran_second AUTHORIZATION " + PostgresServer::role(),
                  database->name());
    {
        Archive second(withOptions("-csearch_path%3Dtessaran_second"));
        EXPECT_TRUE(second.loggers().empty());
        importDay(second, 2);
    }
    EXPECT_EQ(tablesIn("tessaran_second"), kArchiveTables);
    // Still two: the third day went into the second schema's archive only.
    EXPECT_EQ(Archive(database->uri()).downloads(archive::kDefaultLoggerName).size(), 2u);

    // A search_path of schemas that do not exist: said so, nothing created.
    try {
        // PostgreSQL accepts a search_path whose schemas do not exist and then simply has no
        // current schema, so the archive has to notice this itself.
        Archive nowhere(withOptions("-csearch_path%3Dno_such_schema"));
        ADD_FAILURE() << "opened an archive in no schema";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.kind(), ArchiveError::Kind::Open);
        EXPECT_NE(std::string(error.what()).find(": no schema to keep the archive in"),
                  std::string::npos)
            << error.what();
    }
}

TEST_F(ServerSessionTest, AReadersSessionReadsOnlyWhateverTheAddressSays) {
    { Archive created(database->uri()); }
    for (const QString& location :
         {database->uri(), withOptions("-cdefault_transaction_read_only%3Doff")}) {
        SCOPED_TRACE(location.toStdString());
        QSqlDatabase reader = archive::openConnection(location, archive::Access::ReadOnly);
        {
            QSqlQuery query(reader);
            EXPECT_FALSE(query.exec(QStringLiteral("DELETE FROM archive_info")));
            // The text is checked so that the refusal is known to come from the read-only session.
            // The role made these tables and would otherwise be allowed to delete; the second
            // address even asks for writable transactions.
            EXPECT_NE(query.lastError().databaseText().indexOf("read-only transaction"), -1)
                << query.lastError().databaseText().toStdString();
        }
        archive::closeConnection(reader);
    }
    // The two rows are schema_version and oldest_compatible; neither DELETE may have taken effect.
    EXPECT_EQ(server->adminValue("SELECT COUNT(*) FROM archive_info", database->name()).toInt(), 2);
}

TEST_F(ServerSessionTest, ARoleWithoutRightsOnTheArchiveCannotHoldAnImportUp) {
    {
        Archive archive(database->uri());
        importDay(archive, 0);
    }
    // Roles belong to the whole server and not to one database, so the name carries the test
    // database's name to stay unique, and the role is dropped by hand at the end.
    const QString intruder = "intruder_" + database->name();
    server->admin("CREATE ROLE " + intruder + " LOGIN PASSWORD 'not-a-secret'");
    {
        QSqlDatabase session = QSqlDatabase::addDatabase("QPSQL", "intruder");
        session.setHostName(server->socketFolder());
        session.setDatabaseName(database->name());
        session.setUserName(intruder);
        session.setPassword("not-a-secret");
        ASSERT_TRUE(session.open()) << session.lastError().text().toStdString();
        // Any role may take advisory locks, and these stay held until the session ends, so they
        // are still held during the import below.
        QSqlQuery query(session);
        // What it may take: the advisory locks an earlier program used.
        ASSERT_TRUE(query.exec("SELECT pg_advisory_lock(8279458, 0)"));
        ASSERT_TRUE(query.exec("SELECT pg_advisory_lock(8279458, 1)"));
        // What it may not.
        for (const QString& lock : {QStringLiteral("LOCK TABLE loggers IN ACCESS EXCLUSIVE MODE"),
                                    QStringLiteral("LOCK TABLE downloads IN SHARE MODE"),
                                    QStringLiteral("SELECT id FROM loggers FOR UPDATE"),
                                    QStringLiteral("SELECT id FROM loggers FOR KEY SHARE")}) {
            // LOCK TABLE works only inside a transaction, and a refused statement leaves that
            // transaction aborted, so each attempt gets its own BEGIN and ROLLBACK.
            ASSERT_TRUE(query.exec("BEGIN"));
            EXPECT_FALSE(query.exec(lock)) << lock.toStdString();
            EXPECT_TRUE(query.lastError().text().contains("permission denied"))
                << query.lastError().text().toStdString();
            ASSERT_TRUE(query.exec("ROLLBACK"));
        }
        // Holding what it took, it keeps no import waiting.
        const ScopedEnvironment wait("TESSARAN_LOCK_WAIT", "2");
        // With the wait limited to 2 s, an import that did get held up would fail soon instead of
        // hanging the test.
        Archive archive(database->uri());
        std::vector<std::string> notices;
        archive.setLockNotice([&](const std::string& line) { notices.push_back(line); });
        importDay(archive, 1);
        EXPECT_EQ(archive.downloads(archive::kDefaultLoggerName).size(), 2u);
        // The message after << is evaluated only when the check fails, so front() is never called
        // on an empty list.
        EXPECT_TRUE(notices.empty()) << notices.front();
        session.close();
    }
    // Done after the scope above has destroyed the query and the session object, because Qt warns
    // when a connection is removed while still in use.
    QSqlDatabase::removeDatabase("intruder");
    server->admin("DROP ROLE " + intruder);
}

TEST_F(ServerSessionTest, AStoppedBackendEndsTheCommandAtItsDeadlineWithOneLine) {
    // A stopped backend cannot enforce its own statement_timeout, so the client has to keep a
    // deadline too. For the 1 s set here, the message below reports 2 s.
    Archive archive(withOptions("-cstatement_timeout%3D1s"));
    importDay(archive, 0);
    const qint64 backend = backendOfProgram();
    // More than a check of the query: kill() with pid 0 signals the caller's whole process group,
    // so SIGSTOP would freeze the test itself.
    ASSERT_GT(backend, 0);
    // SIGSTOP leaves the socket open, so the client meets silence and not a closed connection.
    ASSERT_EQ(::kill(static_cast<pid_t>(backend), SIGSTOP), 0);
    QElapsedTimer waited;
    waited.start();
    try {
        importDay(archive, 1);
        ADD_FAILURE() << "imported into a stopped backend";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.kind(), ArchiveError::Kind::Connection);
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("postgresql://", 0), 0u) << message;
        EXPECT_NE(message.find(": the server did not answer for 2 s; the connection was closed"),
                  std::string::npos)
            << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
        EXPECT_EQ(message.find(server->password().toStdString()), std::string::npos);
    }
    ::kill(static_cast<pid_t>(backend), SIGCONT);
    EXPECT_LT(waited.elapsed(), 10000);
    // Nothing more is tried on the lost connection, quietly; the archive is as it was.
    EXPECT_THROW(archive.loggers(), ArchiveError);
    // A new Archive is needed because the old one has lost its connection. Only the first day is
    // there, so nothing of the interrupted import was kept.
    EXPECT_EQ(Archive(database->uri()).downloads(archive::kDefaultLoggerName).size(), 1u);
}

TEST_F(ServerSessionTest, AFrozenClientsImportIsEndedByTheServerAndTheWaitSaysWhoseItWas) {
    {
        Archive archive(database->uri());
        importDay(archive, 0);
    }
    // A program frozen inside its import (a laptop closed): it holds the logger and is idle in
    // its transaction, which the server ends after a second here.
    QSqlDatabase frozen =
        archive::openConnection(withOptions("-cidle_in_transaction_session_timeout%3D1s"));
    // Held by pointer so that it can be ended by hand below, before the connection it belongs to
    // is closed.
    auto transaction = std::make_unique<archive::Transaction>(frozen);
    ASSERT_TRUE(archive::lockLogger(frozen, archive::kDefaultLoggerName).has_value());
    // Taken just after the lock, so it can fall into the next second: a lock at 10:00:00.9 may be
    // noted here as 10:00:01. That is why the notice may also show one second earlier.
    const QDateTime held = QDateTime::currentDateTime();

    std::vector<std::string> notices;
    {
        // Told who holds it; a program told not to wait gives up at once, in one line.
        const ScopedEnvironment noWait("TESSARAN_LOCK_WAIT", "0");
        Archive impatient(database->uri());
        impatient.setLockNotice([&](const std::string& line) { notices.push_back(line); });
        try {
            importDay(impatient, 1);
            ADD_FAILURE() << "imported past another import's lock";
        } catch (const ArchiveError& error) {
            EXPECT_NE(std::string(error.what())
                          .find(": gave up after 0 s waiting for the import"
                                " from " +
                                QSysInfo::machineHostName().toStdString()),
                      std::string::npos)
                << error.what();
        }
    }
    // Stops the test here if no notice came, since notices[0] is read next.
    ASSERT_EQ(notices.size(), 1u);
    const std::string since = held.toString("HH:mm:ss").toStdString();
    const std::string sinceBefore = held.addSecs(-1).toString("HH:mm:ss").toStdString();
    const std::string expected =
        ": waiting for the import from " + QSysInfo::machineHostName().toStdString() + " since ";
    ASSERT_NE(notices[0].find(expected), std::string::npos) << notices[0];
    // Everything after "since " to the end of the notice, so the comparison also shows that
    // nothing follows the time.
    const std::string shownSince = notices[0].substr(notices[0].find(expected) + expected.size());
    EXPECT_TRUE(shownSince == since || shownSince == sinceBefore) << notices[0];

    // One that waits gets the logger once the server has ended the frozen transaction.
    notices.clear();
    // The scope with TESSARAN_LOCK_WAIT at 0 has ended, so this archive is willing to wait. The
    // server ends the idle transaction after a second, which frees the logger.
    Archive patient(database->uri());
    patient.setLockNotice([&](const std::string& line) { notices.push_back(line); });
    importDay(patient, 1);
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(patient.downloads(archive::kDefaultLoggerName).size(), 2u);

    // The frozen program, woken, finds its connection gone: one failure, no Qt warning.
    try {
        archive::Statement statement(frozen, "SELECT COUNT(*) FROM loggers");
        statement.run();
        ADD_FAILURE() << "the frozen transaction went on";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.kind(), ArchiveError::Kind::Connection) << error.what();
    }
    // The transaction goes first because it works on this connection, even though the server has
    // already ended it.
    transaction.reset();
    archive::closeConnection(frozen);
}

TEST_F(ServerSessionTest, TheOperatorsRolesOwnImportAndReadWithTheDocumentedGrants) {
    const QString suffix = database->name();
    const QString owner = "tess_owner_" + suffix, importer = "tess_import_" + suffix,
                  reader = "tess_read_" + suffix;
    for (const QString& role : {owner, importer, reader}) {
        server->admin("CREATE ROLE " + role + " LOGIN PASSWORD 'pw-" + role + "'");
    }
    const QString db = database->name();
    // The schema and tables will belong to this role. The rights are then built up from nothing:
    // PostgreSQL lets everyone connect to a new database by default, so that is revoked before the
    // three roles are granted it.
    server->admin("ALTER DATABASE " + db + " OWNER TO " + owner);
    for (const QString& sql :
         {"REVOKE CONNECT ON DATABASE " + db + " FROM PUBLIC",
          "GRANT CONNECT ON DATABASE " + db + " TO " + owner + ", " + importer + ", " + reader,
          QStringLiteral("REVOKE ALL ON SCHEMA public FROM PUBLIC"),
          "CREATE SCHEMA tessaran AUTHORIZATION " + owner}) {
        server->admin(sql, db);
    }
    for (const QString& role : {owner, importer, reader}) {
        // Applies to sessions these roles open from now on, so their addresses need not name the
        // schema.
        server->admin("ALTER ROLE " + role + " IN DATABASE " + db + " SET search_path = tessaran");
    }
    const auto uriOf = [&](const QString& role) {
        return "postgresql://" + role + ":pw-" + role + "@/" + db +
               "?host=" + server->socketFolder();
    };
    { Archive created(uriOf(owner)); }
    for (const QString& sql :
         {"GRANT USAGE ON SCHEMA tessaran TO " + importer + ", " + reader,
          "GRANT SELECT ON ALL TABLES IN SCHEMA tessaran TO " + reader,
          "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA tessaran TO " + importer,
          "REVOKE INSERT, UPDATE, DELETE ON archive_info FROM " + importer,
          "ALTER DEFAULT PRIVILEGES IN SCHEMA tessaran GRANT SELECT ON TABLES TO " + reader,
          "ALTER DEFAULT PRIVILEGES IN SCHEMA tessaran GRANT SELECT, INSERT, UPDATE, DELETE ON"
          " TABLES TO " +
              importer}) {
        // Run as the owner because default privileges cover only tables made later by the role
        // that sets them. It must come after the archive is created, since ON ALL TABLES reaches
        // only tables that already exist.
        server->admin("SET ROLE " + owner + "; " + sql, db);
    }

    {
        Archive importing(uriOf(importer));
        importDay(importing, 0);
        importDay(importing, 1);
        importing.renameLogger(archive::kDefaultLoggerName, "Workshop");
    }
    {
        Archive reading(uriOf(reader), archive::Access::ReadOnly);
        ASSERT_EQ(reading.loggers().size(), 1u);
        EXPECT_EQ(reading.downloads("Workshop").size(), 2u);
    }
    try {
        // Opened without ReadOnly on purpose, so what stops the import is the role's missing
        // rights and not a read-only session.
        Archive reading(uriOf(reader));
        reading.import("Workshop", {downloads[2].path.toStdString(), downloads[2].price,
                                    downloads[2].dataLine});
        ADD_FAILURE() << "a reading role imported";
    } catch (const ArchiveError& error) {
        EXPECT_NE(std::string(error.what()).find("permission denied"), std::string::npos)
            << error.what();
    }

    // An older program's archive that the importing role cannot bring up to date: said with
    // both versions and who can; once the owner has run the program, the role imports again.
    for (const QString& statement : backToVersionThree()) {
        // SET ROLE does not bring in the role's own search_path setting, so it is given here;
        // otherwise the statements would not find the tables.
        server->admin("SET search_path = tessaran; SET ROLE " + owner + "; " + statement, db);
    }
    server->admin("UPDATE tessaran.archive_info SET value = '3' WHERE name = 'schema_version'", db);
    server->admin("UPDATE tessaran.archive_info SET value = '2' WHERE name = 'oldest_compatible'",
                  db);
    // Changing a table takes its owner, and the importing role has only been granted the use of
    // its rows, so the upgrade fails although everyday imports work.
    try {
        Archive importing(uriOf(importer));
        ADD_FAILURE() << "a role without rights on the tables upgraded the archive";
    } catch (const ArchiveError& error) {
        EXPECT_NE(std::string(error.what())
                      .find("(while upgrading the archive from version 3 to " +
                            std::to_string(archive::kSchemaVersion) +
                            ", which a role that owns its tables does by running this program"
                            " once)"),
                  std::string::npos)
            << error.what();
    }
    { Archive upgraded(uriOf(owner)); }
    {
        Archive importing(uriOf(importer));
        importDay(importing, 2);
    }
    // A role that still owns something cannot be dropped, and DROP OWNED does not remove
    // databases, so the database is handed back first.
    server->admin("ALTER DATABASE " + db + " OWNER TO " + PostgresServer::role());
    // One role at a time: the owner's default privileges name the other two.
    for (const QString& role : {importer, reader, owner}) {
        // Removes what the role owns in this database and the rights granted to it, which would
        // otherwise also block DROP ROLE below.
        server->admin("DROP OWNED BY " + role, db);
    }
    for (const QString& role : {owner, importer, reader}) {
        server->admin("DROP ROLE " + role);
    }
}

}  // namespace
}  // namespace tessaran::testing

#pragma once
// A PostgreSQL server of the tests' own: a cluster in a temporary folder, listening only on a
// unix socket in that folder (no TCP), started on first use and shared by the tests of one
// process, stopped and removed when the process ends (even when it crashes: a watchdog that
// waits for the process's end does it). Each test takes a fresh database of its own.
//
// Where no server can start (no PostgreSQL 15 binaries, no postgres user) the tests that need
// one skip and say why; with TESSARAN_REQUIRE_POSTGRES=1 in the environment (CI) they fail.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace tessaran::testing {

class PostgresServer {
  public:
    // The process's server, started on first use; nullptr when it cannot start.
    static PostgresServer* shared();
    // A server of one test's own that also listens on TCP, at a free port of localhost, for
    // TLS connections only (hostssl), with the certificate and key given (copied for the
    // server). nullptr, with the reason, when it cannot start.
    static std::unique_ptr<PostgresServer> startWithTls(const QString& certificate,
                                                        const QString& key, QString& reason);
    // Why shared() gave nullptr.
    static QString unavailableReason();
    // True when the environment asks that a missing server fail the tests instead of skipping.
    static bool required();

    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    QString socketFolder() const { return folder_; }
    // The port: of the socket file, and on TCP where the server listens there.
    int port() const { return port_; }
    // The role the tests log in as, with a password (the server asks for it).
    static QString role() { return QStringLiteral("tessaran"); }
    QString password() const { return password_; }

    // Runs SQL as the server's superuser; throws std::runtime_error with the server's message.
    void admin(const QString& sql, const QString& database = QStringLiteral("postgres")) const;
    // The same for a query: the first column of its first row (null when none).
    QVariant adminValue(const QString& sql,
                        const QString& database = QStringLiteral("postgres")) const;
    // Waits until some session of the server waits for a lock (a test's import reaching a table
    // another session holds); false when none has after 30 s.
    bool awaitLockWaiter() const;
    // A command line of psql as the superuser on `database`, for a session a test keeps open.
    QStringList psql(const QString& database) const;

    // Stops the server at once, as a crash or a pulled cable does (connections are cut), and
    // starts it again on the same data.
    void stopNow();
    void start();
    bool running() const { return running_; }

  private:
    PostgresServer() = default;
    bool setUp(QString& reason);
    bool configureTls(QString& reason);

    QString folder_;    // the socket folder; the cluster is in data/ below it
    QString password_;  // of role()
    int port_ = 5432;   // names the socket file only, unless TLS listens on TCP
    QString certificate_, key_;
    std::unique_ptr<QProcess> watchdog_;
    bool running_ = false;
};

// A fresh, empty database owned by the test role, dropped at the end of the test.
class PostgresDatabase {
  public:
    explicit PostgresDatabase(PostgresServer& server);
    ~PostgresDatabase();
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    QString name() const { return name_; }
    // postgresql://tessaran:PASSWORD@/NAME?host=SOCKET-FOLDER
    QString uri() const;
    // The same without the password (libpq then looks in PGPASSFILE or ~/.pgpass).
    QString uriWithoutPassword() const;

  private:
    PostgresServer& server_;
    QString name_;
};

}  // namespace tessaran::testing

// In a test body or SetUp(): names `server` the process's server, or skips the test saying why
// (fails instead when TESSARAN_REQUIRE_POSTGRES=1).
#define TESSARAN_NEED_POSTGRES(server)                                                           \
    ::tessaran::testing::PostgresServer* server = ::tessaran::testing::PostgresServer::shared(); \
    if (server == nullptr) {                                                                     \
        if (::tessaran::testing::PostgresServer::required()) {                                   \
            FAIL() << "no PostgreSQL test server (TESSARAN_REQUIRE_POSTGRES=1): "                \
                   << ::tessaran::testing::PostgresServer::unavailableReason().toStdString();    \
        }                                                                                        \
        GTEST_SKIP() << "no PostgreSQL test server: "                                            \
                     << ::tessaran::testing::PostgresServer::unavailableReason().toStdString();  \
    }

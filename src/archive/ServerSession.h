#pragma once
// What the archive needs of a server connection beyond Qt Sql. libpq waits for the server's
// answer without end: a backend that was stopped, or a machine that vanished without closing
// its connection, would hold a command for ever. So every wait for the server has a deadline,
// and a wait that outlasts it cuts the connection (its socket is shut down), which ends the
// statement at once with the connection lost. Nothing here does anything on an SQLite file.

#include <QSqlDatabase>
#include <chrono>

namespace tessaran::archive {

using Milliseconds = std::chrono::milliseconds;

// Starts keeping watch over a server connection just opened, whose statements the server ends
// after `statementTimeout` (0: never): their waits get that time and a margin. What libpq would
// print itself of the server's messages is kept off standard error.
void watchServerConnection(const QSqlDatabase& database, Milliseconds statementTimeout);
// Ends the watch, before the connection closes.
void forgetServerConnection(const QSqlDatabase& database);

// One wait for the server: from construction to destruction. `longer` is added to the
// connection's deadline (a lock wait that may last that long).
class ServerDeadline {
  public:
    explicit ServerDeadline(const QSqlDatabase& database, Milliseconds longer = Milliseconds(0));
    ~ServerDeadline();
    ServerDeadline(const ServerDeadline&) = delete;
    ServerDeadline& operator=(const ServerDeadline&) = delete;

  private:
    long long watch_ = 0;
};

// True when the connection to the server is lost: nothing more can be done on it.
bool connectionLost(const QSqlDatabase& database);
// When a deadline cut the connection: how long the server had not answered (else 0).
Milliseconds connectionCutAfter(const QSqlDatabase& database);

}  // namespace tessaran::archive

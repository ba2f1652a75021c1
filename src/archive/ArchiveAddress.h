#pragma once
// Where the archive is. A plain path names an SQLite file; a libpq connection URI names a
// database on a PostgreSQL server:
//   postgresql://USER@HOST:PORT/DB
//   postgresql://USER@/DB?host=/run/postgresql       (a unix socket in that folder)
// A password may be in the URI (postgresql://USER:PASSWORD@HOST/DB, or ?password=); without one,
// libpq looks for it in PGPASSFILE or ~/.pgpass as it always does. The password never leaves
// this object except into the connection: every message and printed line shows description().

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <stdexcept>

class QSqlDatabase;

namespace tessaran::archive {

// An address that is neither a path nor a URI we can pass on. Its message never holds the
// address itself (a mistyped URI could put part of a password anywhere).
class ArchiveAddressError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ArchiveAddress {
  public:
    enum class Engine { Sqlite, Postgres };

    // Throws ArchiveAddressError for an empty text or a URI libpq would not take.
    static ArchiveAddress parse(const QString& text);
    // True for texts that name a server rather than a file.
    static bool isServerAddress(const QString& text);

    Engine engine() const { return engine_; }
    bool isServer() const { return engine_ == Engine::Postgres; }
    // The Qt Sql driver: QSQLITE or QPSQL.
    QString driverName() const;
    // The SQLite file, or the address without any password: for messages and printed lines.
    QString description() const { return description_; }

    // Points a connection of driverName() at this archive (it is not opened). A server session
    // for reading only is read only from its login on, whatever the URI's options say.
    void applyTo(QSqlDatabase& database, bool readOnly = false) const;

    // The parts of a server address, as libpq's keywords (empty: libpq's default).
    QString sqlitePath() const { return path_; }
    QString host() const { return host_; }
    QString port() const { return port_; }
    QString database() const { return database_; }
    QString user() const { return user_; }
    bool hasPassword() const { return !password_.isEmpty(); }
    // Any other keyword of the URI's query, in order (connect_timeout, sslmode, ...).
    const QList<QPair<QString, QString>>& options() const { return options_; }

  private:
    // A server URI's parts as written, for the description: all but the password.
    struct Written {
        QString scheme, user, hosts, database;
        bool hasUserInfo = false;
        QStringList shownParameters;
        QString description() const;
    };
    // The steps of parse, each taking its part from the front of `rest`.
    void takeUserInfo(QString& rest, Written& written);
    void takeHosts(QString& rest, Written& written);
    void takeDatabase(QString& rest, Written& written);
    void takeQuery(QString& rest, Written& written);

    Engine engine_ = Engine::Sqlite;
    QString path_;
    QString host_, port_, database_, user_, password_;
    QList<QPair<QString, QString>> options_;
    QString description_;
};

}  // namespace tessaran::archive

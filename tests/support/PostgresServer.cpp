#include "support/PostgresServer.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <cstdio>
#include <stdexcept>

#ifndef TESSARAN_POSTGRES_TEMPLATE
#define TESSARAN_POSTGRES_TEMPLATE ""
#endif

namespace tessaran::testing {

namespace {

// Debian's PostgreSQL 15, unless TESSARAN_POSTGRES_BIN names another folder of its programs.
QString binFolder() {
    const QString chosen = qEnvironmentVariable("TESSARAN_POSTGRES_BIN");
    return chosen.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : chosen;
}

bool runningAsRoot() {
    return ::geteuid() == 0;
}

// A server program's command line: as the postgres user when we are root (the server refuses
// to run as root), as ourselves otherwise.
QStringList asServerUser(const QString& program) {
    // The result is a prefix: callers append the program's own options. The "--" keeps runuser
    // from taking those options as its own.
    const QString path = binFolder() + '/' + program;
    if (runningAsRoot()) {
        return {QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                QStringLiteral("--"), path};
    }
    return {path};
}

// Runs a command to its end; false with its output in `output` when it fails.
bool run(QStringList command, QString& output, int timeoutMs = 120000) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The server's programs start by entering their working folder, which the postgres user may
    // not reach from ours (a build inside /root); the root folder everyone may enter.
    process.setWorkingDirectory(QStringLiteral("/"));
    const QString program = command.takeFirst();
    process.start(program, command);
    if (!process.waitForStarted(timeoutMs)) {
        output = program + ": " + process.errorString();
        return false;
    }
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(timeoutMs);
    output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (!finished) {
        process.kill();
        process.waitForFinished();
        output = program + " did not finish: " + output;
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Hands a folder and everything in it to the server's user.
bool giveToServerUser(const QString& path, QString& output) {
    if (!runningAsRoot()) {
        return true;
    }
    return run(
        {QStringLiteral("chown"), QStringLiteral("-R"), QStringLiteral("postgres:postgres"), path},
        output);
}

// Append keeps what the file already holds and Truncate replaces it. The flush brings a write
// error out here instead of losing it when the file closes.
bool writeFile(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | mode) && file.write(bytes) == bytes.size() &&
           file.flush();
}

// A cluster made once a build (initdb costs most of a second; a copy of its result a tenth),
// configured for the tests: password logins for everyone but the superuser, no durability
// work beyond what a crash of the server (not of the machine) needs.
bool makeTemplate(const QString& templateFolder, QString& reason) {
    // The folder gets its final name only by the rename at the end, so a PG_VERSION under that
    // name marks a template that was fully configured.
    if (QFileInfo::exists(templateFolder + "/PG_VERSION")) {
        return true;
    }
    QDir().mkpath(QFileInfo(templateFolder).absolutePath());
    // The process id keeps test processes running in parallel out of each other's half-built
    // clusters. A sibling of the final folder is on the same file system, which rename needs.
    const QString building =
        templateFolder + ".building-" + QString::number(QCoreApplication::applicationPid());
    // A killed process that had the same id may have left a folder here, and initdb refuses one
    // that is not empty.
    QDir(building).removeRecursively();
    QString output;
    // The folder changes hands before initdb, which runs as the server's user and must write into
    // it.
    if (!QDir().mkpath(building) || !giveToServerUser(building, output)) {
        reason = "cannot make " + building + ": " + output;
        return false;
    }
    QStringList initdb = asServerUser(QStringLiteral("initdb"));
    initdb << "-D" << building << "-U"
           << "postgres"
           << "-A"
           << "trust"
           << "-E"
           << "UTF8"
           << "--locale=C"
           << "-N";
    if (!run(initdb, output)) {
        reason = "initdb failed: " + output.right(600);
        QDir(building).removeRecursively();
        return false;
    }
    // The server takes the first line of pg_hba.conf that matches, so the postgres line must
    // precede the one for all users. In postgresql.conf the last setting wins, so appending
    // overrides initdb's values and keeps the rest. The final chown covers files this process may
    // have created as root.
    const bool configured =
        writeFile(building + "/pg_hba.conf",
                  "local all postgres trust\nlocal all all scram-sha-256\n", QIODevice::Truncate) &&
        writeFile(building + "/postgresql.conf",
                  "\nlisten_addresses = ''\nfsync = off\nfull_page_writes = off\n"
                  "shared_buffers = 16MB\nmax_connections = 60\n",
                  QIODevice::Append) &&
        giveToServerUser(building, output);
    if (!configured) {
        reason = "cannot configure the cluster in " + building;
        QDir(building).removeRecursively();
        return false;
    }
    // Another test process may have finished its template first: either one will do.
    if (std::rename(QFile::encodeName(building).constData(),
                    QFile::encodeName(templateFolder).constData()) != 0) {
        // Rename does not replace a folder that has contents, so the loser of the race discards
        // its own copy and the check below accepts the winner's.
        QDir(building).removeRecursively();
    }
    return QFileInfo::exists(templateFolder + "/PG_VERSION");
}

// Whether the server's user may reach a folder: every folder above it must let that user pass.
bool serverUserReaches(const QString& folder) {
    if (!runningAsRoot()) {
        return true;
    }
    QString output;
    return run({QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                QStringLiteral("--"), QStringLiteral("test"), QStringLiteral("-x"), folder},
               output);
}

// The template beside the build, unless the server's user cannot reach the build (a build in
// /root): then one in /tmp named after the build's folder, so that two builds never share one.
QString templateFolder() {
    const QString built = QStringLiteral(TESSARAN_POSTGRES_TEMPLATE);
    if (built.isEmpty()) {
        return QStringLiteral("/tmp/tessaran-postgres-15-template");
    }
    const QString parent = QFileInfo(built).absolutePath();
    if (serverUserReaches(parent)) {
        return built;
    }
    const QByteArray key =
        QCryptographicHash::hash(QFile::encodeName(built), QCryptographicHash::Sha256).toHex();
    return "/tmp/tessaran-postgres-15-template-" + QString::fromLatin1(key.left(16));
}

// A TCP port of localhost that nothing listens on at this moment.
int freePort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (probe >= 0) {
        ::close(probe);
    }
    return port;
}

QString& unavailable() {
    static QString reason;
    return reason;
}

}  // namespace

bool PostgresServer::required() {
    return qEnvironmentVariable("TESSARAN_REQUIRE_POSTGRES") == QLatin1String("1");
}

QString PostgresServer::unavailableReason() {
    return unavailable();
}

// One attempt a process: `tried` is set before the work, so after a failure later calls return
// nullptr at once and the first reason stands. A half-started server is destroyed here, and its
// destructor lets the watchdog clean up.
PostgresServer* PostgresServer::shared() {
    static bool tried = false;
    static std::unique_ptr<PostgresServer> server;
    if (!tried) {
        tried = true;
        std::unique_ptr<PostgresServer> starting(new PostgresServer);
        QString reason;
        if (starting->setUp(reason)) {
            server = std::move(starting);
        } else {
            unavailable() = reason;
        }
    }
    return server.get();
}

std::unique_ptr<PostgresServer> PostgresServer::startWithTls(const QString& certificate,
                                                             const QString& key, QString& reason) {
    std::unique_ptr<PostgresServer> server(new PostgresServer);
    server->certificate_ = certificate;
    server->key_ = key;
    server->port_ = freePort();
    if (server->port_ == 0) {
        reason = QStringLiteral("no free TCP port on localhost");
        return nullptr;
    }
    if (!server->setUp(reason)) {
        return nullptr;
    }
    return server;
}

// The certificate and key beside the cluster, the server's user's; TCP on localhost for TLS
// logins only.
bool PostgresServer::configureTls(QString& reason) {
    const QString data = folder_ + "/data";
    if (!QFile::copy(certificate_, data + "/server.crt") ||
        !QFile::copy(key_, data + "/server.key") ||
        !QFile::setPermissions(data + "/server.key", QFile::ReadOwner | QFile::WriteOwner) ||
        !writeFile(data + "/postgresql.conf",
                   "\nlisten_addresses = 'localhost'\nssl = on\n"
                   "ssl_cert_file = 'server.crt'\nssl_key_file = 'server.key'\n",
                   QIODevice::Append) ||
        !writeFile(data + "/pg_hba.conf",
                   "hostssl all all 127.0.0.1/32 scram-sha-256\n"
                   "hostssl all all ::1/128 scram-sha-256\n",
                   QIODevice::Append)) {
        reason = "cannot configure TLS in " + data;
        return false;
    }
    QString output;
    if (!giveToServerUser(folder_, output)) {
        reason = "cannot give the certificate to the server's user: " + output;
        return false;
    }
    return true;
}

bool PostgresServer::setUp(QString& reason) {
    if (!QFileInfo(binFolder() + "/pg_ctl").isExecutable()) {
        reason = "no " + binFolder() + "/pg_ctl (Debian's postgresql-15 is not installed)";
        return false;
    }
    if (runningAsRoot() && ::getpwnam("postgres") == nullptr) {
        reason = QStringLiteral("running as root and there is no postgres user to run the server");
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        reason = QStringLiteral("Qt's QPSQL driver is missing (Debian's libqt6sql6-psql)");
        return false;
    }
    const QString cluster = templateFolder();
    if (!makeTemplate(cluster, reason)) {
        return false;
    }
    // The socket's path must stay short (about 100 bytes) and reachable by the server's user:
    // /tmp, whatever TMPDIR says.
    QByteArray pattern = "/tmp/tessaran-pg-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        reason = QStringLiteral("cannot make a folder in /tmp");
        return false;
    }
    folder_ = QFile::decodeName(pattern);

    // From here on the watchdog removes the folder when this process ends, however it ends.
    watchdog_ = std::make_unique<QProcess>();
    watchdog_->setStandardOutputFile(QProcess::nullDevice());
    watchdog_->setStandardErrorFile(QProcess::nullDevice());
    watchdog_->setChildProcessModifier([] { ::setsid(); });  // not stopped by a terminal's ^C
    const QString script = QStringLiteral(
        "folder=$1; shift; cat >/dev/null; \"$@\" -D \"$folder/data\" -m immediate -w stop; "
        "rm -rf \"$folder\"");
    watchdog_->start(QStringLiteral("sh"), QStringList{"-c", script, "sh", folder_} +
                                               asServerUser(QStringLiteral("pg_ctl")));
    if (!watchdog_->waitForStarted()) {
        reason = "cannot start sh: " + watchdog_->errorString();
        QDir(folder_).removeRecursively();
        return false;
    }

    QString output;
    if (!run({QStringLiteral("cp"), QStringLiteral("-a"), cluster, folder_ + "/data"}, output) ||
        !giveToServerUser(folder_, output)) {
        reason = "cannot copy the cluster: " + output;
        return false;
    }
    if (!certificate_.isEmpty() && !configureTls(reason)) {
        return false;
    }
    try {
        start();
        password_ = QString::number(QRandomGenerator::system()->generate64(), 16) +
                    QString::number(QRandomGenerator::system()->generate64(), 16);
        admin("CREATE ROLE " + role() + " LOGIN PASSWORD '" + password_ + "'");
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
        return false;
    }
    return true;
}

PostgresServer::~PostgresServer() {
    // There is no watchdog when setUp() gave up before making the folder, and then nothing to
    // remove.
    if (watchdog_) {
        watchdog_->closeWriteChannel();  // the watchdog stops the server and removes the folder
        watchdog_->waitForFinished(60000);
    }
}

void PostgresServer::start() {
    QStringList command = asServerUser(QStringLiteral("pg_ctl"));
    command << "-D" << folder_ + "/data"
            << "-l" << folder_ + "/server.log"
            << "-w"
            << "-t"
            << "60"
            << "-o"
            << "-k '" + folder_ + "' -p " + QString::number(port_) << "start";
    QString output;
    if (!run(command, output)) {
        QFile log(folder_ + "/server.log");
        const QString logTail =
            log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()).right(600) : "";
        throw std::runtime_error(("pg_ctl start failed: " + output + "\n" + logTail).toStdString());
    }
    running_ = true;
}

// Immediate mode skips the shutdown checkpoint, so the next start() goes through crash recovery.
// If pg_ctl fails, running() stays true.
void PostgresServer::stopNow() {
    QStringList command = asServerUser(QStringLiteral("pg_ctl"));
    command << "-D" << folder_ + "/data"
            << "-m"
            << "immediate"
            << "-w"
            << "stop";
    QString output;
    if (!run(command, output)) {
        throw std::runtime_error(("pg_ctl stop failed: " + output).toStdString());
    }
    running_ = false;
}

void PostgresServer::admin(const QString& sql, const QString& database) const {
    adminValue(sql, database);
}

bool PostgresServer::awaitLockWaiter() const {
    QElapsedTimer waiting;
    waiting.start();
    while (adminValue("SELECT COUNT(*) FROM pg_locks WHERE NOT granted").toInt() == 0) {
        if (waiting.elapsed() > 30000) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

QVariant PostgresServer::adminValue(const QString& sql, const QString& database) const {
    const QString connection = QStringLiteral("tessaran-test-admin");
    QString failure;
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(folder_);
        db.setPort(port_);
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(database);
        if (!db.open()) {
            failure = "cannot connect to the test server: " + db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(sql)) {
                failure = sql + ": " + query.lastError().text();
            } else if (query.isSelect() && query.next()) {
                value = query.value(0);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!failure.isEmpty()) {
        throw std::runtime_error(failure.toStdString());
    }
    return value;
}

QStringList PostgresServer::psql(const QString& database) const {
    return {binFolder() + "/psql",  "-X", "-q",       "-h", folder_, "-p",
            QString::number(port_), "-U", "postgres", "-d", database};
}

// Names run test_1, test_2 and so on; a count within the process is enough because no other
// process shares this server.
PostgresDatabase::PostgresDatabase(PostgresServer& server) : server_(server) {
    static int made = 0;
    name_ = "test_" + QString::number(++made);
    server_.admin("CREATE DATABASE " + name_ + " OWNER " + PostgresServer::role());
}

// A test may have left the server stopped, and the next one expects it running. FORCE ends
// sessions still open on the database, which would otherwise block the drop. Nothing may escape a
// destructor, so errors end here.
PostgresDatabase::~PostgresDatabase() {
    try {
        if (!server_.running()) {
            server_.start();
        }
        server_.admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (const std::exception&) {
        // The whole cluster goes at the end of the process anyway.
    }
}

// The host part after the @ stays empty and the socket folder goes in as a parameter, because its
// slashes would be read as the start of the database name.
QString PostgresDatabase::uri() const {
    return "postgresql://" + PostgresServer::role() + ':' + server_.password() + "@/" + name_ +
           "?host=" + server_.socketFolder();
}

QString PostgresDatabase::uriWithoutPassword() const {
    return "postgresql://" + PostgresServer::role() + "@/" + name_ +
           "?host=" + server_.socketFolder();
}

}  // namespace tessaran::testing

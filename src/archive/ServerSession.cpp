#include "archive/ServerSession.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QSqlDriver>
#include <QVariant>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

// libpq's connection, as Qt's PostgreSQL driver hands it out (QSqlDriver::handle()).
struct pg_conn;

namespace tessaran::archive {

namespace {

using Clock = std::chrono::steady_clock;

// The margin over the server's own statement time-out: the server ends a statement that runs
// too long itself, and this watch is for a server that can no longer do even that.
constexpr Milliseconds kLongestMargin(15000);
// Where the server sets no statement time-out.
constexpr Milliseconds kUnlimitedStatement(30000);

using NoticeProcessor = void (*)(void*, const char*);

// The libpq functions needed, from the libpq that Qt's driver loaded (the program does not
// link libpq itself: most runs never reach a server).
struct Libpq {
    int (*socket)(const pg_conn*) = nullptr;
    int (*status)(const pg_conn*) = nullptr;  // 0 CONNECTION_OK, 1 CONNECTION_BAD
    NoticeProcessor (*setNoticeProcessor)(pg_conn*, NoticeProcessor, void*) = nullptr;
};

const Libpq& libpq() {
    static const Libpq functions = [] {
        Libpq found;
        if (void* library = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD)) {
            found.socket = reinterpret_cast<int (*)(const pg_conn*)>(::dlsym(library, "PQsocket"));
            found.status = reinterpret_cast<int (*)(const pg_conn*)>(::dlsym(library, "PQstatus"));
            found.setNoticeProcessor =
                reinterpret_cast<NoticeProcessor (*)(pg_conn*, NoticeProcessor, void*)>(
                    ::dlsym(library, "PQsetNoticeProcessor"));
        }
        return found;
    }();
    return functions;
}

pg_conn* connectionOf(const QSqlDatabase& database) {
    const QSqlDriver* driver = database.driver();
    if (driver == nullptr) {
        return nullptr;
    }
    const QVariant handle = driver->handle();
    // Qt 6.4 names the type by libpq's struct; its documentation by libpq's typedef.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 &&
                              qstrcmp(handle.typeName(), "PGconn*") != 0)) {
        return nullptr;
    }
    return *static_cast<pg_conn* const*>(handle.constData());
}

struct Watched {
    int socket = -1;
    dev_t device = 0;  // the socket's identity, so that a number the system gave to another
    ino_t inode = 0;   // file since is never shut down
    Milliseconds limit{0};
    Milliseconds cutAfter{0};
};

struct Wait {
    QString connection;
    Clock::time_point deadline;
    Milliseconds limit{0};
};

// The watch over every server connection of the process, with the thread that cuts those whose
// wait outlasts its deadline. Made once and never destroyed: the thread lives to the end.
class Watch {
  public:
    static Watch& instance() {
        static Watch* watch = new Watch;
        return *watch;
    }

    void add(const QString& connection, const Watched& watched) {
        const std::lock_guard lock(mutex_);
        connections_[connection] = watched;
    }
    void remove(const QString& connection) {
        const std::lock_guard lock(mutex_);
        connections_.erase(connection);
    }
    Milliseconds cutAfter(const QString& connection) {
        const std::lock_guard lock(mutex_);
        const auto found = connections_.find(connection);
        return found == connections_.end() ? Milliseconds(0) : found->second.cutAfter;
    }

    long long arm(const QString& connection, Milliseconds longer) {
        const std::lock_guard lock(mutex_);
        const auto found = connections_.find(connection);
        if (found == connections_.end()) {
            return 0;
        }
        const Milliseconds limit = found->second.limit + longer;
        waits_[++lastWait_] = {connection, Clock::now() + limit, limit};
        if (!started_) {
            std::thread([this] { run(); }).detach();
            started_ = true;
        }
        woken_.notify_one();
        return lastWait_;
    }
    void disarm(long long wait) {
        const std::lock_guard lock(mutex_);
        waits_.erase(wait);
    }

  private:
    Watch() = default;

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (waits_.empty()) {
                woken_.wait(lock);
                continue;
            }
            auto earliest = waits_.begin();
            for (auto w = waits_.begin(); w != waits_.end(); ++w) {
                if (w->second.deadline < earliest->second.deadline) {
                    earliest = w;
                }
            }
            // A copy: the wait may be disarmed, and its entry erased, while this one sleeps.
            const Clock::time_point deadline = earliest->second.deadline;
            if (Clock::now() < deadline) {
                woken_.wait_until(lock, deadline);
                continue;
            }
            cut(earliest->second);
            waits_.erase(earliest);
        }
    }

    // The blocked call then returns at once: libpq reads the end of the connection.
    void cut(const Wait& wait) {
        const auto found = connections_.find(wait.connection);
        if (found == connections_.end()) {
            return;
        }
        Watched& watched = found->second;
        struct stat now {};
        if (::fstat(watched.socket, &now) == 0 && now.st_dev == watched.device &&
            now.st_ino == watched.inode) {
            ::shutdown(watched.socket, SHUT_RDWR);
            watched.cutAfter = wait.limit;
        }
    }

    std::mutex mutex_;
    std::condition_variable woken_;
    bool started_ = false;
    std::map<QString, Watched> connections_;
    std::map<long long, Wait> waits_;
    long long lastWait_ = 0;
};

}  // namespace

void watchServerConnection(const QSqlDatabase& database, Milliseconds statementTimeout) {
    pg_conn* connection = connectionOf(database);
    if (connection != nullptr && libpq().setNoticeProcessor != nullptr) {
        // The sessions ask for no notices (client_min_messages), so what still comes this way
        // is the server ending the session between statements (an idle transaction timed out,
        // the backend terminated). libpq would print it to standard error as a line of its own;
        // the next statement fails with the connection lost, which the command reports.
        libpq().setNoticeProcessor(
            connection, [](void*, const char*) {}, nullptr);
    }
    if (connection == nullptr || libpq().socket == nullptr) {
        return;  // unwatched: as every libpq program is
    }
    Watched watched;
    watched.socket = libpq().socket(connection);
    struct stat socketFile {};
    if (watched.socket < 0 || ::fstat(watched.socket, &socketFile) != 0) {
        return;
    }
    watched.device = socketFile.st_dev;
    watched.inode = socketFile.st_ino;
    const Milliseconds timeout =
        statementTimeout > Milliseconds(0) ? statementTimeout : kUnlimitedStatement;
    watched.limit = timeout + std::min(timeout, kLongestMargin);
    Watch::instance().add(database.connectionName(), watched);
}

void forgetServerConnection(const QSqlDatabase& database) {
    Watch::instance().remove(database.connectionName());
}

ServerDeadline::ServerDeadline(const QSqlDatabase& database, Milliseconds longer) {
    if (database.driverName() == QLatin1String("QPSQL")) {
        watch_ = Watch::instance().arm(database.connectionName(), longer);
    }
}

ServerDeadline::~ServerDeadline() {
    if (watch_ != 0) {
        Watch::instance().disarm(watch_);
    }
}

bool connectionLost(const QSqlDatabase& database) {
    if (database.driverName() != QLatin1String("QPSQL")) {
        return false;
    }
    if (!database.isOpen()) {
        return true;
    }
    pg_conn* connection = connectionOf(database);
    return connection != nullptr && libpq().status != nullptr && libpq().status(connection) == 1;
}

Milliseconds connectionCutAfter(const QSqlDatabase& database) {
    return Watch::instance().cutAfter(database.connectionName());
}

}  // namespace tessaran::archive

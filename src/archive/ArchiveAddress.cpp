#include "archive/ArchiveAddress.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>

namespace tessaran::archive {

namespace {

// libpq takes both spellings of the scheme, exactly so.
const QLatin1String kSchemes[] = {QLatin1String("postgresql://"), QLatin1String("postgres://")};

// Keywords whose values are secrets: taken, never shown.
bool isSecret(const QString& keyword) {
    return keyword == QLatin1String("password") || keyword == QLatin1String("sslpassword");
}

// Messages passed here name the faulty part but don't quote its text, since a mistyped address can
// put a piece of the password anywhere. Callers rely on this not returning: the code after a call
// assumes its check passed.
[[noreturn]] void refuse(const QString& cause) {
    throw ArchiveAddressError(
        ("the archive address is not a PostgreSQL URI we can use: " + cause).toStdString());
}

// The value of one hex digit in either case, or -1, which the caller tests before combining two of
// them.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// %XX decoding as libpq does it: every % takes two hex digits, and %00 is refused. The bytes
// are UTF-8.
QString decoded(const QString& text, const char* what) {
    // Works on bytes because one character may be spread over several escapes: %C3%A9 gives two
    // bytes that only together decode to é.
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        const int high = i + 2 < utf8.size() ? hexValue(QChar(utf8[i + 1])) : -1;
        const int low = i + 2 < utf8.size() ? hexValue(QChar(utf8[i + 2])) : -1;
        if (high < 0 || low < 0) {
            refuse(QStringLiteral("a %-escape in the ") + what + " is not two hex digits");
        }
        if (high == 0 && low == 0) {
            refuse(QStringLiteral("the ") + what + " holds %00");
        }
        // %4F gives 4 * 16 + 15 = 79, the letter O. The loop's own step passes the %, the extra 2
        // its digits.
        bytes.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return QString::fromUtf8(bytes);
}

// Empty entries pass, as a host without a port leaves one: "5432," belongs to two hosts, the
// second on its default port.
bool isPortList(const QString& ports) {
    for (const QString& port : ports.split(',')) {
        bool ok = false;
        const int value = port.toInt(&ok);
        if (!port.isEmpty() && (!ok || value < 1 || value > 65535)) {
            return false;
        }
    }
    return true;
}

// HOST[:PORT], HOST being a name, an address, [IPv6] or a %-escaped socket folder.
void splitHost(const QString& hostAndPort, QString& host, QString& port) {
    // An IPv6 address holds colons of its own, so for [::1]:5433 this first guess is replaced
    // below by the colon right after the bracket, giving host ::1 and port 5433.
    qsizetype colon = hostAndPort.indexOf(':');
    if (hostAndPort.startsWith('[')) {
        const qsizetype close = hostAndPort.indexOf(']');
        if (close < 0) {
            refuse(QStringLiteral("an IPv6 address has no closing ]"));
        }
        host = hostAndPort.mid(1, close - 1);
        colon = close + 1 < hostAndPort.size() && hostAndPort[close + 1] == ':' ? close + 1 : -1;
        if (colon < 0 && close + 1 != hostAndPort.size()) {
            refuse(QStringLiteral("text after an IPv6 address"));
        }
    } else {
        host = decoded(colon < 0 ? hostAndPort : hostAndPort.left(colon), "host");
    }
    port = colon < 0 ? QString() : hostAndPort.mid(colon + 1);
}

// The options string of Qt's PostgreSQL driver: keyword='value' pairs, which it passes on to
// libpq after turning every ';' into a space.
QString quotedOption(const QString& keyword, QString value) {
    // Backslashes must be doubled before quotes are escaped. The other way round, the backslash
    // put before a quote would itself be doubled, and the quote would end the value early.
    value.replace('\\', QLatin1String("\\\\"));
    value.replace('\'', QLatin1String("\\'"));
    return keyword + "='" + value + "'";
}

// What the program's sessions ask of the server, unless the URI's options say otherwise: no
// statement or wait for a lock beyond 30 s (the waits for another machine's import have their
// own, see lockWait()), a transaction left idle for 30 s (a client frozen inside it: a laptop
// closed) ended by the server, so that its locks go; a peer that vanished found by keepalives;
// only errors as messages (the server's notices would reach standard error as lines).
const QString kSessionSettings = QStringLiteral(
    "-c statement_timeout=30s -c lock_timeout=30s -c idle_in_transaction_session_timeout=30s"
    " -c tcp_keepalives_idle=10 -c tcp_keepalives_interval=5 -c tcp_keepalives_count=3"
    " -c client_min_messages=error");

// libpq's keywords the program sets unless the URI does: a server that does not answer is
// reported in seconds, not after the system's TCP time-out; the server's own lists
// (pg_stat_activity) show who is connected; a server that vanished is noticed by keepalives.
const std::pair<const char*, const char*> kConnectDefaults[] = {
    {"connect_timeout", "10"}, {"application_name", "tessaran"}, {"keepalives", "1"},
    {"keepalives_idle", "10"}, {"keepalives_interval", "5"},     {"keepalives_count", "3"},
};

}  // namespace

bool ArchiveAddress::isServerAddress(const QString& text) {
    for (const QLatin1String scheme : kSchemes) {
        if (text.startsWith(scheme)) {
            return true;
        }
    }
    return false;
}

ArchiveAddress ArchiveAddress::parse(const QString& text) {
    if (text.isEmpty()) {
        throw ArchiveAddressError("the archive address is empty");
    }
    ArchiveAddress address;
    if (!isServerAddress(text)) {
        address.path_ = text;
        address.description_ = text;
        return address;
    }
    address.engine_ = Engine::Postgres;
    Written written;
    written.scheme = text.left(text.indexOf(QLatin1String("://")) + 3);
    QString rest = text.mid(written.scheme.size());
    address.takeUserInfo(rest, written);
    address.takeHosts(rest, written);
    address.takeDatabase(rest, written);
    address.takeQuery(rest, written);
    if (!isPortList(address.port_)) {
        refuse(QStringLiteral("the port is not a number from 1 to 65535"));
    }
    address.description_ = written.description();
    return address;
}

QString ArchiveAddress::Written::description() const {
    return scheme + user + (hasUserInfo ? "@" : "") + hosts +
           (database.isEmpty() ? QString() : '/' + database) +
           (shownParameters.isEmpty() ? QString() : '?' + shownParameters.join('&'));
}

// USER[:PASSWORD]@ ends at the last @ before the first / (libpq stops at the first @, but a
// password holding an unescaped @ must still never show up as part of a host).
void ArchiveAddress::takeUserInfo(QString& rest, Written& written) {
    const qsizetype slash = rest.indexOf('/');
    const qsizetype at = rest.left(slash < 0 ? rest.size() : slash).lastIndexOf('@');
    if (at < 0) {
        return;
    }
    written.hasUserInfo = true;
    const QString userInfo = rest.left(at);
    const qsizetype colon = userInfo.indexOf(':');
    written.user = colon < 0 ? userInfo : userInfo.left(colon);
    user_ = decoded(written.user, "user name");
    if (colon >= 0) {
        password_ = decoded(userInfo.mid(colon + 1), "password");
    }
    rest = rest.mid(at + 1);
}

// HOST[:PORT][,HOST[:PORT]...], up to the database or the query.
void ArchiveAddress::takeHosts(QString& rest, Written& written) {
    const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[/?]")));
    written.hosts = rest.left(end < 0 ? rest.size() : end);
    QStringList hosts, ports;
    bool anyPort = false;
    for (const QString& hostAndPort : written.hosts.split(',')) {
        QString host, port;
        splitHost(hostAndPort, host, port);
        hosts << host;
        ports << port;
        anyPort = anyPort || !port.isEmpty();
    }
    host_ = hosts.join(',');
    port_ = anyPort ? ports.join(',') : QString();
    rest = rest.mid(written.hosts.size());
}

// /DATABASE, up to the query.
void ArchiveAddress::takeDatabase(QString& rest, Written& written) {
    if (!rest.startsWith('/')) {
        return;
    }
    const qsizetype query = rest.indexOf('?');
    written.database = rest.mid(1, query < 0 ? -1 : query - 1);
    rest = query < 0 ? QString() : rest.mid(query);
    if (written.database.contains('@')) {
        refuse(QStringLiteral("an @ after the host (write an @ or / of a password as %40 or %2F)"));
    }
    database_ = decoded(written.database, "database name");
}

// ?KEYWORD=VALUE&...: the connection's parts, a password, or options passed on to libpq.
void ArchiveAddress::takeQuery(QString& rest, Written& written) {
    if (rest.isEmpty()) {
        return;
    }
    if (!rest.startsWith('?')) {
        refuse(QStringLiteral("text after the host that is neither /DATABASE nor ?QUERY"));
    }
    for (const QString& parameter : rest.mid(1).split('&', Qt::SkipEmptyParts)) {
        const qsizetype equals = parameter.indexOf('=');
        if (equals <= 0) {
            refuse(QStringLiteral("a query parameter is not KEYWORD=VALUE"));
        }
        const QString keyword = decoded(parameter.left(equals), "query");
        const QString value = decoded(parameter.mid(equals + 1), "query");
        if (!QRegularExpression(QStringLiteral("^[a-z_]+$")).match(keyword).hasMatch()) {
            refuse(QStringLiteral("a query parameter's keyword is not a libpq keyword"));
        }
        if (!isSecret(keyword)) {
            written.shownParameters << parameter;
        }
        if (keyword == QLatin1String("host")) {
            host_ = value;
        } else if (keyword == QLatin1String("port")) {
            port_ = value;
        } else if (keyword == QLatin1String("dbname")) {
            database_ = value;
        } else if (keyword == QLatin1String("user")) {
            user_ = value;
        } else if (keyword == QLatin1String("password")) {
            password_ = value;
        } else if (value.contains(';')) {
            refuse("the value of " + keyword + " holds a ';', which Qt's driver cannot pass");
        } else {
            options_.append({keyword, value});
        }
    }
}

QString ArchiveAddress::driverName() const {
    return isServer() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

void ArchiveAddress::applyTo(QSqlDatabase& database, bool readOnly) const {
    if (!isServer()) {
        database.setDatabaseName(path_);
        return;
    }
    // Qt quotes these four itself.
    database.setHostName(host_);
    database.setDatabaseName(database_);
    database.setUserName(user_);
    database.setPassword(password_);
    QStringList options;
    bool ok = false;
    const int port = port_.toInt(&ok);
    if (ok) {
        database.setPort(port);
    } else if (!port_.isEmpty()) {
        options << quotedOption(QStringLiteral("port"), port_);  // one port a host
    }
    QStringList given;
    QString serverOptions = kSessionSettings;
    for (const auto& [keyword, value] : options_) {
        given << keyword;
        if (keyword == QLatin1String("options")) {
            serverOptions += ' ' + value;  // the URI's own come later, and so win
        } else {
            options << quotedOption(keyword, value);
        }
    }
    for (const auto& [keyword, value] : kConnectDefaults) {
        if (!given.contains(QLatin1String(keyword))) {
            options << quotedOption(QLatin1String(keyword), QLatin1String(value));
        }
    }
    if (readOnly) {
        serverOptions += QStringLiteral(" -c default_transaction_read_only=on");
    }
    options << quotedOption(QStringLiteral("options"), serverOptions);
    database.setConnectOptions(options.join(';'));
}

}  // namespace tessaran::archive

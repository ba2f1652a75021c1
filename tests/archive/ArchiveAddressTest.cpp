// The archive's address: a path or a libpq URI, what reaches the driver, what a message shows;
// and the same addresses against a real server, where the password and its quoting matter.

#include "archive/ArchiveAddress.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include "support/PostgresServer.h"

namespace tessaran::archive {
namespace {

using testing::PostgresDatabase;

struct AddressCase {
    const char* text = "";
    const char* description = "";
    // What the driver is given (server addresses only).
    const char* host = nullptr;  // nullptr: an SQLite file
    int port = -1;               // -1: libpq's default
    const char* database = "";
    const char* user = "";
    const char* password = "";
    const char* optionsStartWith = "";
};

// CTest names each case by its text.
void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << c.text;
}

class ArchiveAddressTable : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ArchiveAddressTable, ParsesIntoWhatTheDriverIsGivenAndShowsNoPassword) {
    const AddressCase& c = GetParam();
    const ArchiveAddress address = ArchiveAddress::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(address.description().toStdString(), c.description);
    if (c.host == nullptr) {
        EXPECT_FALSE(address.isServer());
        EXPECT_EQ(address.driverName(), "QSQLITE");
        EXPECT_EQ(address.sqlitePath().toStdString(), c.text);
        return;
    }
    ASSERT_TRUE(address.isServer());
    EXPECT_EQ(address.driverName(), "QPSQL");
    // What a message shows names the same database, and holds no password to find again.
    const ArchiveAddress shown = ArchiveAddress::parse(address.description());
    EXPECT_EQ(shown.description(), address.description());
    EXPECT_FALSE(shown.hasPassword());
    const auto parts = [](const ArchiveAddress& a) {
        return QStringList{a.host(), a.port(), a.database(), a.user()};
    };
    EXPECT_EQ(parts(shown), parts(address));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "address-table");
        address.applyTo(db);
        EXPECT_EQ(db.hostName().toStdString(), c.host);
        EXPECT_EQ(db.port(), c.port);
        EXPECT_EQ(db.databaseName().toStdString(), c.database);
        EXPECT_EQ(db.userName().toStdString(), c.user);
        EXPECT_EQ(db.password().toStdString(), c.password);
        EXPECT_TRUE(db.connectOptions().startsWith(QString::fromUtf8(c.optionsStartWith)))
            << db.connectOptions().toStdString();
        EXPECT_TRUE(db.connectOptions().contains("connect_timeout="));
    }
    QSqlDatabase::removeDatabase("address-table");
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ArchiveAddressTable,
    ::testing::Values(
        AddressCase{"TessaranArchive.sqlite", "TessaranArchive.sqlite"},
        AddressCase{"/home/ann/postgres.sqlite", "/home/ann/postgres.sqlite"},
        AddressCase{"postgresql:archive", "postgresql:archive"},  // a file name, not a URI
        AddressCase{"postgresql://ann@db.example:5432/tessaran",
                    "postgresql://ann@db.example:5432/tessaran", "db.example", 5432, "tessaran",
                    "ann", "", "connect_timeout='10'"},
        AddressCase{"postgresql://ann@/tessaran?host=/run/postgresql",
                    "postgresql://ann@/tessaran?host=/run/postgresql", "/run/postgresql", -1,
                    "tessaran", "ann", "", ""},
        AddressCase{"postgresql://ann:s3cr%40t@db.example/tessaran",
                    "postgresql://ann@db.example/tessaran", "db.example", -1, "tessaran", "ann",
                    "s3cr@t", ""},
        // An unescaped @ in a password: the last @ before the path ends it, so no piece of the
        // password is ever taken for the host.
        AddressCase{"postgres://ann:p@ss:w@db/x", "postgres://ann@db/x", "db", -1, "x", "ann",
                    "p@ss:w", ""},
        AddressCase{"postgresql://ann@%2Frun%2Fpostgresql/na%20me",
                    "postgresql://ann@%2Frun%2Fpostgresql/na%20me", "/run/postgresql", -1, "na me",
                    "ann", "", ""},
        AddressCase{"postgresql://[::1]:5433/t", "postgresql://[::1]:5433/t", "::1", 5433, "t", "",
                    "", ""},
        AddressCase{"postgresql://h1:5432,h2:5433/t", "postgresql://h1:5432,h2:5433/t", "h1,h2", -1,
                    "t", "", "", "port='5432,5433'"},
        AddressCase{"postgresql://ann@/t?host=/s&password=pw&sslmode=disable&sslpassword=k",
                    "postgresql://ann@/t?host=/s&sslmode=disable", "/s", -1, "t", "ann", "pw",
                    "sslmode='disable'"},
        AddressCase{"postgresql://ann@/t?connect_timeout=3&application_name=it%27s",
                    "postgresql://ann@/t?connect_timeout=3&application_name=it%27s", "", -1, "t",
                    "ann", "", "connect_timeout='3';application_name='it\\'s'"},
        AddressCase{"postgresql://", "postgresql://", "", -1, "", "", "", ""}));

TEST(ArchiveAddress, RefusesWhatLibpqWouldNotTakeWithoutShowingTheAddress) {
    const struct {
        const char* text;
        const char* cause;
    } cases[] = {
        {"", "empty"},
        {"postgresql://ann:secret@db:port/x", "port"},
        {"postgresql://ann:secret@db:70000/x", "port"},
        {"postgresql://ann:secret@db/x?port=0", "port"},
        {"postgresql://ann:secret@db/x?sslmode", "KEYWORD=VALUE"},
        {"postgresql://ann:secret@db/x?Bad-Key=1", "keyword"},
        {"postgresql://ann:sec%zzret@db/x", "hex"},
        {"postgresql://ann:sec%0@db", "hex"},
        {"postgresql://ann:sec%00ret@db/x", "%00"},
        {"postgresql://ann:12/secret@db/x", "%2F"},  // an unescaped / in a password
        {"postgresql://ann:secret@db/x?options=a;b", "';'"},
        {"postgresql://ann:secret@[::1/x", "]"},
    };
    for (const auto& c : cases) {
        try {
            ArchiveAddress::parse(QString::fromUtf8(c.text));
            ADD_FAILURE() << c.text << " was taken";
        } catch (const ArchiveAddressError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.cause), std::string::npos) << c.text << ": " << message;
            EXPECT_EQ(message.find("secret"), std::string::npos) << message;
            EXPECT_EQ(message.find("sec"), std::string::npos) << message;
        }
    }
}

// Opens the address as the archive does and asks the server who we are; or the driver's error.
std::string whoAmI(const ArchiveAddress& address) {
    std::string result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(address.driverName(), "who-am-i");
        address.applyTo(db);
        if (!db.open()) {
            result = "error: " + db.lastError().text().toStdString();
        } else {
            QSqlQuery query(db);
            query.exec("SELECT current_user || ' ' || current_database()");
            result = query.next() ? query.value(0).toString().toStdString() : "no row";
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("who-am-i");
    return result;
}

class ArchiveAddressOnServer : public ::testing::Test {
  protected:
    void SetUp() override {
        TESSARAN_NEED_POSTGRES(found);
        server = found;
        database = std::make_unique<PostgresDatabase>(*server);
    }
    testing::PostgresServer* server = nullptr;
    std::unique_ptr<PostgresDatabase> database;
};

TEST_F(ArchiveAddressOnServer, ThePasswordComesFromTheUriOrFromThePasswordFile) {
    const std::string expected = "tessaran " + database->name().toStdString();
    EXPECT_EQ(whoAmI(ArchiveAddress::parse(database->uri())), expected);

    QTemporaryDir home;
    const QString passFile = home.filePath("pgpass");
    QFile file(passFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("*:*:*:tessaran:" + server->password() + "\n").toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);  // libpq ignores a readable one
    const QByteArray previous = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", passFile.toUtf8());
    const std::string fromFile = whoAmI(ArchiveAddress::parse(database->uriWithoutPassword()));
    qputenv("PGPASSFILE", "/nonexistent");
    const std::string withoutFile = whoAmI(ArchiveAddress::parse(database->uriWithoutPassword()));
    if (previous.isNull()) {
        qunsetenv("PGPASSFILE");
    } else {
        qputenv("PGPASSFILE", previous);
    }
    EXPECT_EQ(fromFile, expected);
    EXPECT_NE(withoutFile.find("error: "), std::string::npos) << withoutFile;
}

TEST_F(ArchiveAddressOnServer, AWrongPasswordIsRefusedAndTheMessageHoldsNoPassword) {
    const QString wrong = database->uri().replace(server->password(), "wrongpass123");
    const std::string result = whoAmI(ArchiveAddress::parse(wrong));
    EXPECT_NE(result.find("password authentication failed"), std::string::npos) << result;
    EXPECT_EQ(result.find("wrongpass123"), std::string::npos) << result;
}

TEST_F(ArchiveAddressOnServer, APasswordOfQuotesBackslashesAndSemicolonsReachesTheServerWhole) {
    const QString awkward = QStringLiteral("a'b\\c;d e@f/g:h%i");
    QString quoted = awkward;
    quoted.replace("'", "''");
    server->admin("CREATE ROLE awkward LOGIN PASSWORD '" + quoted + "'");
    const QString uri =
        "postgresql://awkward:" + QString::fromUtf8(QUrl::toPercentEncoding(awkward)) + "@/" +
        database->name() + "?host=" + server->socketFolder();
    const std::string result = whoAmI(ArchiveAddress::parse(uri));
    server->admin("DROP ROLE awkward");
    EXPECT_EQ(result, "awkward " + database->name().toStdString());
}

}  // namespace
}  // namespace tessaran::archive

// The archive on a server over TCP with TLS: a certificate of the test's own CA is verified in
// full (verify-full, the CA named by sslrootcert); a certificate no CA of ours signed is refused
// in one line that names the server without the password.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>

#include "archive/Archive.h"
#include "support/PostgresServer.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"

namespace tessaran::testing {
namespace {

using archive::Archive;
using archive::ArchiveError;

// openssl with these arguments in `folder`; false, with what it said, when it fails.
bool openssl(const QString& folder, const QStringList& arguments, std::string& said) {
    QProcess process;
    // The certificate arguments name their files without a folder, so this makes openssl write and
    // read them in the temporary folder.
    process.setWorkingDirectory(folder);
    // openssl reports errors on standard error; merged, a single readAll brings them into `said`
    // for the assertion's message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // A program that can't be started or runs past a minute makes waitForFinished false, and the
    // exit code is then not looked at.
    const bool ran = process.waitForFinished(60000) && process.exitCode() == 0;
    said = process.readAll().toStdString();
    return ran;
}

// A CA (its certificate NAME.crt, key NAME.key), self-signed.
QStringList certificateAuthority(const QString& name) {
    // -x509 makes a certificate instead of a request, and -nodes leaves the key without a
    // passphrase, which nothing here could type in.
    return {"req",
            "-x509",
            "-newkey",
            "ec",
            "-pkeyopt",
            "ec_paramgen_curve:prime256v1",
            "-nodes",
            "-days",
            "2",
            "-subj",
            "/CN=" + name + " test CA",
            "-keyout",
            name + ".key",
            "-out",
            name + ".crt"};
}

TEST(ServerTls, VerifyFullWithTheServersCaConnectsAndAnotherCertificateIsRefusedInOneLine) {
    QTemporaryDir folder;
    const QString dir = folder.path();
    std::string said;
    ASSERT_TRUE(openssl(dir, certificateAuthority("ours"), said)) << said;
    ASSERT_TRUE(openssl(dir, certificateAuthority("theirs"), said)) << said;
    ASSERT_TRUE(
        openssl(dir,
                {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                 "-subj", "/CN=localhost", "-keyout", "server.key", "-out", "server.csr"},
                said))
        << said;
    // verify-full also compares the URI's host, localhost, with the names in the certificate. They
    // go in through an extension file at signing, since openssl x509 -req by default copies none
    // from the request.
    QFile extensions(dir + "/server.ext");
    ASSERT_TRUE(extensions.open(QIODevice::WriteOnly));
    extensions.write("subjectAltName = DNS:localhost, IP:127.0.0.1, IP:::1\n");
    // Closing writes out the buffered line before openssl, a separate process, reads the file.
    extensions.close();
    ASSERT_TRUE(
        openssl(dir,
                {"x509", "-req", "-in", "server.csr", "-CA", "ours.crt", "-CAkey", "ours.key",
                 "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out", "server.crt"},
                said))
        << said;

    if (PostgresServer::shared() == nullptr) {  // the same conditions as every server test
        TESSARAN_NEED_POSTGRES(unused);
    }
    QString reason;
    // Declared after `folder` and before `database`: destruction runs backwards, so the database
    // goes first, then the server, and last the folder with its certificate and key.
    const std::unique_ptr<PostgresServer> server =
        PostgresServer::startWithTls(dir + "/server.crt", dir + "/server.key", reason);
    ASSERT_NE(server, nullptr) << reason.toStdString();
    const PostgresDatabase database(*server);
    // The two URIs made here differ only in the root certificate, so the CA alone decides between
    // connecting and being refused.
    const auto uriWith = [&](const QString& rootCertificate) {
        return "postgresql://" + PostgresServer::role() + ':' + server->password() +
               "@localhost:" + QString::number(server->port()) + '/' + database.name() +
               "?sslmode=verify-full&sslrootcert=" + dir + '/' + rootCertificate;
    };

    LocalTimeZone zone{kLondon};
    RingLogger ring(1, 23, QDateTime(QDate(2026, 5, 4), QTime(7, 0), Qt::LocalTime));
    const RingDownload d = ring.download(dir, 12);
    {
        Archive archive(uriWith("ours.crt"));
        archive.import(archive::kDefaultLoggerName, {d.path.toStdString(), d.price, d.dataLine});
        EXPECT_EQ(archive.loggers().size(), 1u);
        // Asked while `archive` is still open, since the view lists live sessions only. bool_and
        // over no rows is null, not true, so finding no session doesn't pass for an encrypted one.
        EXPECT_EQ(server
                      ->adminValue("SELECT bool_and(s.ssl) FROM pg_stat_ssl s JOIN"
                                   " pg_stat_activity a USING (pid)"
                                   " WHERE a.application_name = 'tessaran'")
                      .toBool(),
                  true);
    }

    const QString wrong = uriWith("theirs.crt");
    try {
        Archive archive(wrong);
        ADD_FAILURE() << "connected with a certificate no CA of ours signed";
    } catch (const ArchiveError& error) {
        const std::string message = error.what();
        EXPECT_EQ(error.kind(), ArchiveError::Kind::Open);
        // A match at position 0 means that the message begins with the described location, not
        // merely that it holds it somewhere.
        EXPECT_EQ(message.rfind(Archive::describe(wrong).toStdString() + ": ", 0), 0u) << message;
        EXPECT_NE(message.find("certificate verify failed"), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_EQ(message.find(server->password().toStdString()), std::string::npos);
    }
}

}  // namespace
}  // namespace tessaran::testing

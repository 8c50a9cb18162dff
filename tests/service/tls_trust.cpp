/*
 * Checks which certificate authorities an HttpClient trusts over TLS, against a loopback
 * QSslServer whose certificate is signed by a CA that initTestCase makes with the openssl tool in
 * a temporary directory. initTestCase runs before the tests. It builds the CA, the server
 * certificate and key, the cadir and hashed directories and an empty PEM file, and it sets
 * SSL_CERT_FILE. Each test starts a server with startServer, sends one GET through get, and checks
 * the response, the captured DEBUG lines or the protocol the server negotiated. startServer
 * answers every request with the same fixed JSON list and stores the ALPN result in m_negotiated.
 */
#include "LogCapture.h"
#include "api/HttpClient.h"
#include "api/StandardRequest.h"
#include "api/TrustStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Requests over TLS trust the system's certificates plus those SSL_CERT_FILE and SSL_CERT_DIR name,
// against a loopback server whose certificate comes from a throw-away CA.
class TlsTrustTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every other slot; a failure here leaves every test without its
    // certificates.
    void initTestCase();
    void request_trustsOnlyWhatIsNamed_data();
    void request_trustsOnlyWhatIsNamed();
    void defaultClient_trustsSslCertFileOfTheEnvironment();
    void addedCertificates_keepTheSystemOnes();
    void tlsRequest_offersHttp2();

private:
    bool runOpenssl(const QStringList &arguments);
    // Listens on loopback; `protocols` is what the server accepts by ALPN.
    void startServer(QSslServer &server, const QList<QByteArray> &protocols);
    // Sends one GET to /v1/files on the loopback port and waits up to 30 seconds for the callback;
    // if none arrives, the test is marked failed and a default HttpResponse comes back.
    HttpResponse get(HttpClient &client, quint16 port);

    // Working directory for openssl and home of every key, certificate and trust directory the
    // data rows name.
    QTemporaryDir m_dir;
    // Server identity signed by the throw-away CA, loaded once in initTestCase and set on every
    // server startServer configures.
    QSslCertificate m_serverCertificate;
    QSslKey m_serverKey;
    // Protocol the last accepted connection agreed on by ALPN; startServer clears it, so a test
    // reads only its own server's value.
    QByteArray m_negotiated;
};

namespace {

// The one body the server sends; trusted rows compare the response body with it byte for byte.
const QByteArray listBody = QByteArrayLiteral(R"({"object":"list","data":[],"has_more":false})");

} // namespace

// Runs openssl inside m_dir and returns false, after a warning holding the command line and its
// output, when it does not finish within 60 seconds, crashes or exits non-zero.
bool TlsTrustTest::runOpenssl(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    // Merging stderr into stdout lets the warning show openssl's error text with a single readAll.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("openssl %s: %s", qPrintable(arguments.join(QLatin1Char(' '))), process.readAll().constData());
        return false;
    }
    return true;
}

void TlsTrustTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Each key is a new P-256 EC key written without a passphrase (-nodes), so QSslKey can read it
    // directly.
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Self-signed CA valid for two days; CA:TRUE and keyCertSign mark it as an issuer, without
    // which the chain to the server certificate would not verify.
    QVERIFY(
        runOpenssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                   QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                               QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=Throw-away test CA"),
                               QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                               QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}));
    // Certificate request for a second new key, the one the server presents, with CN localhost.
    QVERIFY(runOpenssl(QStringList{QStringLiteral("req")} + ecKey +
                       QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                   QStringLiteral("server.csr"), QStringLiteral("-subj"),
                                   QStringLiteral("/CN=localhost")}));
    QFile extensions(m_dir.filePath(QStringLiteral("server.ext")));
    QVERIFY(extensions.open(QIODevice::WriteOnly));
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                     "extendedKeyUsage=serverAuth\n");
    extensions.close();
    // The CA signs the request with the extensions above; -CAcreateserial writes a serial file
    // into m_dir beside ca.pem.
    QVERIFY(runOpenssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                        QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                        QStringLiteral("server.ext"), QStringLiteral("-out"), QStringLiteral("server.pem")}));

    // FixedString keeps the path from being read as a wildcard pattern; the file must hold exactly
    // one certificate.
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(
        m_dir.filePath(QStringLiteral("server.pem")), QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    QCOMPARE(certificates.size(), 1);
    m_serverCertificate = certificates.first();
    QFile key(m_dir.filePath(QStringLiteral("server.key")));
    QVERIFY(key.open(QIODevice::ReadOnly));
    // A null key means the PEM file could not be parsed as an EC key.
    m_serverKey = QSslKey(&key, QSsl::Ec);
    QVERIFY(!m_serverKey.isNull());

    // A directory holding only the CA, an empty file, and nothing else.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("cadir")));
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("ca.pem")), m_dir.filePath(QStringLiteral("cadir/ca.pem"))));
    // A hashed directory: the CA under its own name and again as a link named like a hash.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("hashed")));
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("ca.pem")), m_dir.filePath(QStringLiteral("hashed/ca.pem"))));
    // The link target is relative, so it resolves inside hashed; the row "hashed directory: each
    // certificate once" expects both entries to count as one certificate.
    QVERIFY(QFile::link(QStringLiteral("ca.pem"), m_dir.filePath(QStringLiteral("hashed/1a2b3c4d.0"))));
    // Zero bytes, for the row where SSL_CERT_FILE names a file holding no PEM certificate.
    QFile empty(m_dir.filePath(QStringLiteral("empty.pem")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    // Read once per process, by the first client made: that is the one the environment case uses.
    qputenv("SSL_CERT_FILE", QFile::encodeName(m_dir.filePath(QStringLiteral("ca.pem"))));
    // Cleared so a directory left in the caller's environment cannot add trust.
    qunsetenv("SSL_CERT_DIR");
}

void TlsTrustTest::startServer(QSslServer &server, const QList<QByteArray> &protocols)
{
    // Server verification is off, so the client never has to present a certificate of its own.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_serverCertificate);
    configuration.setPrivateKey(m_serverKey);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setAllowedNextProtocols(protocols);
    server.setSslConfiguration(configuration);
    // Port 0 is implied, so the system picks a free port, read back with serverPort; a failure
    // here only returns from startServer, which is why callers check currentTestFailed.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    m_negotiated.clear();
    // The connection is dropped when server is destroyed at the end of each test, so the captured
    // reference is not used after that.
    connect(&server, &QTcpServer::pendingConnectionAvailable, this, [this, &server] {
        // Takes every queued connection; the loop ends when nextPendingConnection returns null.
        while (auto *socket = qobject_cast<QSslSocket *>(server.nextPendingConnection())) {
            // QSslServer hands a connection over only after its handshake, so the negotiated
            // protocol is already known here.
            m_negotiated = socket->sslConfiguration().nextNegotiatedProtocol();
            // Shared so every call of serve, from readyRead or the direct call below, appends to
            // the same request bytes.
            auto received = std::make_shared<QByteArray>();
            const auto serve = [socket, received] {
                *received += socket->readAll();
                // Waits for the blank line ending the headers; a GET carries no body, so the reply
                // can go out then.
                if (!received->contains("\r\n\r\n"))
                    return;
                // Connection: close and an exact Content-Length tell the client where the body
                // ends.
                socket->write(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                "Connection: close\r\nContent-Length: ") +
                              QByteArray::number(listBody.size()) + QByteArrayLiteral("\r\n\r\n") + listBody);
                // disconnectFromHost sends the pending reply before closing; the disconnected
                // signal then deletes the socket.
                socket->disconnectFromHost();
            };
            connect(socket, &QIODevice::readyRead, socket, serve);
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            // The request can come with the end of the handshake, before readyRead was connected.
            serve();
        }
    });
}

HttpResponse TlsTrustTest::get(HttpClient &client, quint16 port)
{
    client.setMaxRetries(0);
    // The callback captures these locals by reference; context, received and done all end with
    // this call.
    QObject context;
    bool done = false;
    HttpResponse received;
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/v1/files").arg(port));
    client.send("GET", makeStandardRequest(url, QStringLiteral("sk-tls-test")), QByteArray(), &context,
                [&](const HttpResponse &response) {
                    received = response;
                    done = true;
                });
    // QTRY_VERIFY_WITH_TIMEOUT returns on failure, which a function returning HttpResponse cannot
    // do, so it runs inside a void lambda.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 30000); }();
    return received;
}

void TlsTrustTest::request_trustsOnlyWhatIsNamed_data()
{
    QTest::addColumn<QString>("certFile");
    QTest::addColumn<QString>("certDirs");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("logged");

    const QString ca = m_dir.filePath(QStringLiteral("ca.pem"));
    const QString caDir = m_dir.filePath(QStringLiteral("cadir"));
    const QString missing = m_dir.filePath(QStringLiteral("missing.pem"));
    const QString missingDir = m_dir.filePath(QStringLiteral("missing"));
    const QString empty = m_dir.filePath(QStringLiteral("empty.pem"));

    // With nothing named, only the system store is trusted: the throw-away CA fails the handshake
    // and no DEBUG line is logged.
    QTest::newRow("nothing named") << QString() << QString() << false << QString();
    QTest::newRow("file") << ca << QString() << true
                          << QStringLiteral("DEBUG: Trusting 1 CA certificate(s) from SSL_CERT_FILE \"%1\"").arg(ca);
    QTest::newRow("directory")
        << QString() << caDir << true
        << QStringLiteral("DEBUG: Trusting 1 CA certificate(s) from SSL_CERT_DIR \"%1\"").arg(caDir);
    const QString hashedDir = m_dir.filePath(QStringLiteral("hashed"));
    QTest::newRow("hashed directory: each certificate once")
        << QString() << hashedDir << true
        << QStringLiteral("DEBUG: Trusting 1 CA certificate(s) from SSL_CERT_DIR \"%1\"").arg(hashedDir);
    // SSL_CERT_DIR holds a colon-separated list; the missing entry is logged and skipped, and the
    // next one still supplies the CA.
    QTest::newRow("missing directory before the right one")
        << QString() << missingDir + QLatin1Char(':') + caDir << true
        << QStringLiteral("DEBUG: Ignoring SSL_CERT_DIR \"%1\": no such directory").arg(missingDir);
    QTest::newRow("missing file") << missing << QString() << false
                                  << QStringLiteral("DEBUG: Ignoring SSL_CERT_FILE \"%1\": no such file").arg(missing);
    QTest::newRow("empty file")
        << empty << QString() << false
        << QStringLiteral("DEBUG: Ignoring SSL_CERT_FILE \"%1\": no PEM certificate in it").arg(empty);
    // A directory named as SSL_CERT_FILE is refused as not a file instead of being read as a
    // directory.
    QTest::newRow("directory as file") << caDir << QString() << false
                                       << QStringLiteral("DEBUG: Ignoring SSL_CERT_FILE \"%1\": not a file").arg(caDir);
}

void TlsTrustTest::request_trustsOnlyWhatIsNamed()
{
    QFETCH(QString, certFile);
    QFETCH(QString, certDirs);
    QFETCH(bool, trusted);
    QFETCH(QString, logged);

    HttpClient client;
    LogCapture log;
    // The row's paths are loaded after LogCapture starts, so the lines they produce are captured.
    client.setSslConfiguration(sslConfigurationTrusting(loadExtraCaCertificates(certFile, certDirs)));
    QSslServer server;
    startServer(server, {QSslConfiguration::NextProtocolHttp1_1});
    // A listen failure inside startServer only returned from there, so this test has to stop
    // itself.
    if (QTest::currentTestFailed())
        return;

    const HttpResponse response = get(client, server.serverPort());
    if (trusted) {
        QVERIFY2(response.isSuccess(), qPrintable(response.errorString));
        QCOMPARE(response.body, listBody);
    } else {
        // An untrusted server fails at the handshake, so no HTTP status is ever read.
        QCOMPARE(response.networkError, QNetworkReply::SslHandshakeFailedError);
        QVERIFY(!response.statusCode);
    }
    const QStringList lines = log.linesStartingWith(QStringLiteral("DEBUG: "));
    // An empty expectation means no DEBUG line at all; otherwise the expected line must be among
    // them, with all of them printed on failure.
    if (logged.isEmpty())
        QCOMPARE(lines, QStringList());
    else
        QVERIFY2(lines.contains(logged), qPrintable(lines.join(QLatin1Char('\n'))));
    // A path and a count at most; never what a certificate holds.
    for (const QString &line : lines)
        QVERIFY2(!line.contains(QLatin1String("BEGIN")) && !line.contains(QLatin1String("Throw-away")),
                 qPrintable(line));
}

void TlsTrustTest::defaultClient_trustsSslCertFileOfTheEnvironment()
{
    // No configuration is set on this client, so it can trust the CA only through the
    // SSL_CERT_FILE that initTestCase put in the environment.
    HttpClient client;
    QSslServer server;
    startServer(server, {QSslConfiguration::NextProtocolHttp1_1});
    if (QTest::currentTestFailed())
        return;
    const HttpResponse response = get(client, server.serverPort());
    QVERIFY2(response.isSuccess(), qPrintable(response.errorString));
    QCOMPARE(response.body, listBody);
}

void TlsTrustTest::addedCertificates_keepTheSystemOnes()
{
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    // Without system certificates there is nothing to keep, so the check would prove nothing.
    if (system.isEmpty())
        QSKIP("no system CA certificates on this machine");
    const QList<QSslCertificate> extra = loadExtraCaCertificates(m_dir.filePath(QStringLiteral("ca.pem")), QString());
    QCOMPARE(extra.size(), 1);
    const QList<QSslCertificate> trusted = sslConfigurationTrusting(extra).caCertificates();
    // The configuration must hold the added CA and every system CA as well, not the added one
    // alone.
    QVERIFY(trusted.contains(extra.first()));
    for (const QSslCertificate &certificate : system)
        QVERIFY2(trusted.contains(certificate), qPrintable(certificate.subjectDisplayName()));
}

void TlsTrustTest::tlsRequest_offersHttp2()
{
    // A server that takes only h2 agrees by ALPN only with a client offering it; the exchange itself
    // goes no further, this server speaking no HTTP/2.
    HttpClient client;
    QSslServer server;
    startServer(server, {QSslConfiguration::ALPNProtocolHTTP2});
    if (QTest::currentTestFailed())
        return;
    get(client, server.serverPort());
    // The response is ignored; only the protocol the server agreed on is checked.
    QCOMPARE(m_negotiated, QSslConfiguration::ALPNProtocolHTTP2);
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TlsTrustTest)
#include "tls_trust.moc"

#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

// The certificates of SSL_CERT_FILE (a PEM bundle) and SSL_CERT_DIR (directories of PEM files,
// colon-separated), read the way OpenSSL's own tools read them. A path that gives nothing is skipped
// with one DEBUG line saying why; an empty value is not looked at.
QList<QSslCertificate> loadExtraCaCertificates(const QString &certFile, const QString &certDirs);

// The default TLS configuration with `extra` added to the CA certificates it trusts. Verification
// stays as it is: these certificates are trusted as issuers, never any peer blindly.
QSslConfiguration sslConfigurationTrusting(const QList<QSslCertificate> &extra);

// The configuration every request uses: the system's trust plus that of SSL_CERT_FILE and
// SSL_CERT_DIR, read from the environment once per process.
QSslConfiguration processSslConfiguration();

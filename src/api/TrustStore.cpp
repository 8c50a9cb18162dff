#include "api/TrustStore.h"

#include "util/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

void logIgnored(const QString &variable, const QString &path, const QString &why)
{
    logLine(QStringLiteral("DEBUG: Ignoring ") + variable + QStringLiteral(" \"") + path + QStringLiteral("\": ") +
            why);
}

void logTrusted(const QString &variable, const QString &path, qsizetype count)
{
    logLine(QStringLiteral("DEBUG: Trusting ") + QString::number(count) + QStringLiteral(" CA certificate(s) from ") +
            variable + QStringLiteral(" \"") + path + QLatin1Char('"'));
}

// The path is taken literally: a '*' or '?' in it names a file, never a pattern.
QList<QSslCertificate> certificatesInFile(const QString &path)
{
    return QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
}

void addNew(QList<QSslCertificate> &into, const QList<QSslCertificate> &certificates)
{
    // Looked up in a set: the system's store alone holds well over a hundred certificates.
    QSet<QSslCertificate> known(into.cbegin(), into.cend());
    for (const QSslCertificate &certificate : certificates) {
        if (!known.contains(certificate)) {
            known.insert(certificate);
            into.append(certificate);
        }
    }
}

void loadFile(const QString &path, QList<QSslCertificate> &into)
{
    const QString variable = QStringLiteral("SSL_CERT_FILE");
    const QFileInfo info(path);
    if (!info.exists()) {
        logIgnored(variable, path, QStringLiteral("no such file"));
        return;
    }
    if (!info.isFile()) {
        logIgnored(variable, path, QStringLiteral("not a file"));
        return;
    }
    if (!info.isReadable()) {
        logIgnored(variable, path, QStringLiteral("not readable"));
        return;
    }
    const QList<QSslCertificate> certificates = certificatesInFile(path);
    if (certificates.isEmpty()) {
        logIgnored(variable, path, QStringLiteral("no PEM certificate in it"));
        return;
    }
    logTrusted(variable, path, certificates.size());
    addNew(into, certificates);
}

void loadDirectory(const QString &path, QList<QSslCertificate> &into)
{
    const QString variable = QStringLiteral("SSL_CERT_DIR");
    const QFileInfo info(path);
    if (!info.exists()) {
        logIgnored(variable, path, QStringLiteral("no such directory"));
        return;
    }
    if (!info.isDir()) {
        logIgnored(variable, path, QStringLiteral("not a directory"));
        return;
    }
    if (!info.isReadable()) {
        logIgnored(variable, path, QStringLiteral("not readable"));
        return;
    }
    // A hashed directory (c_rehash, /etc/ssl/certs) names each file again by its hash, as a link:
    // every file is parsed once, which is most of the cost.
    QList<QSslCertificate> found;
    QSet<QString> read;
    const QDir directory(path);
    const QStringList names = directory.entryList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : names) {
        const QString file = directory.filePath(name);
        const QString target = QFileInfo(file).canonicalFilePath();
        if (target.isEmpty() || read.contains(target))
            continue;
        read.insert(target);
        found.append(certificatesInFile(file));
    }
    QList<QSslCertificate> certificates;
    addNew(certificates, found);
    if (certificates.isEmpty()) {
        logIgnored(variable, path, QStringLiteral("no PEM certificate in it"));
        return;
    }
    logTrusted(variable, path, certificates.size());
    addNew(into, certificates);
}

} // namespace

QList<QSslCertificate> loadExtraCaCertificates(const QString &certFile, const QString &certDirs)
{
    QList<QSslCertificate> certificates;
    if (!certFile.isEmpty())
        loadFile(certFile, certificates);
    const QStringList directories = certDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &directory : directories)
        loadDirectory(directory, certificates);
    return certificates;
}

QSslConfiguration sslConfigurationTrusting(const QList<QSslCertificate> &extra)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (extra.isEmpty())
        return configuration;
    QList<QSslCertificate> trusted = configuration.caCertificates();
    // Left untouched, the list is empty and Qt reads the system store lazily; once set, only the
    // list counts, so the system's certificates go in it first.
    if (trusted.isEmpty())
        trusted = QSslConfiguration::systemCaCertificates();
    addNew(trusted, extra);
    configuration.setCaCertificates(trusted);
    return configuration;
}

QSslConfiguration processSslConfiguration()
{
    // Never destroyed: the TLS backend may be gone by the time static objects are.
    static const auto *const configuration = new QSslConfiguration(sslConfigurationTrusting(
        loadExtraCaCertificates(qEnvironmentVariable("SSL_CERT_FILE"), qEnvironmentVariable("SSL_CERT_DIR"))));
    return *configuration;
}

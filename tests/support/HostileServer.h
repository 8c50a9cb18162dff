#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// Runs quenfold-hostileserver in one mode for one test and reads its counters.
//
//     HostileServer server(QStringLiteral("store-401"));
//     QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
//     ... point a profile at server.baseUrlText() ...
//     QCOMPARE(server.stats().value("requests").toInt(), 1);
//
// The calls to the control routes are synchronous, on a blocking socket of their own, and never run an
// event loop. The server ends when this object is destroyed, or when its standard input closes.
class HostileServer final
{
public:
    explicit HostileServer(const QString &mode, const QStringList &extraArguments = {});
    ~HostileServer();
    HostileServer(const HostileServer &) = delete;
    HostileServer &operator=(const HostileServer &) = delete;

    bool isRunning() const;
    QString errorString() const;
    QString baseUrlText() const;

    // GET /__control/stats (tools/hostileserver/README.md); empty when the server did not answer.
    QJsonObject stats();
    // POST /__control/reset.
    bool reset();

private:
    QByteArray control(const QByteArray &method, const QByteArray &path);

    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};

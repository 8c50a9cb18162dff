#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// Runs the real quenfold-hostileserver in one mode for one test (modes in tools/hostileserver/README.md).
//
//     HostileServer server({"--mode", "endless-body"});
//     QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
//     ... point the code under test at server.baseUrlText() ...
//
// The server listens on loopback with a free port and ends with this object, or with the test's
// process, since it stops when its standard input closes. stats() blocks for at most a few seconds
// and runs no event loop.
class HostileServer final
{
public:
    explicit HostileServer(const QStringList &arguments);
    ~HostileServer();
    HostileServer(const HostileServer &) = delete;
    HostileServer &operator=(const HostileServer &) = delete;

    bool isRunning() const;
    QString errorString() const;
    QString baseUrlText() const;
    // GET /__control/stats; empty when the server does not answer.
    QJsonObject stats() const;

private:
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};

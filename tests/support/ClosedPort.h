#pragma once

#include <QtGlobal>

// A loopback TCP port on which nothing listens and nothing else can: the port is bound by a socket that
// never listens, so a connection to it is refused at once (the kernel answers with a reset) and no other
// test running beside this one can take it meanwhile. release() gives the port up, for a server that is
// started on it afterwards.
class ClosedPort final
{
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort &) = delete;
    ClosedPort &operator=(const ClosedPort &) = delete;

    // 0 when no port could be bound.
    quint16 port() const { return m_port; }
    void release();

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

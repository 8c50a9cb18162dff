#include "app/UnixSignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] read on the main thread. One watcher per process.
int signalSockets[2] = {-1, -1};
// The first termination signal, for the exit status if the clean quit does not finish in time.
volatile sig_atomic_t firstSignal = 0;

// How long a clean quit may take before the process ends anyway.
constexpr unsigned int quitDeadlineSeconds = 2;

void endNow(int)
{
    ::_exit(128 + firstSignal);
}

void handleSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    // The main thread quits when it reads the byte; should it be busy for longer than the deadline,
    // the alarm ends the process, so a termination request is never ignored.
    if (firstSignal == 0) {
        firstSignal = signalNumber;
        ::alarm(quitDeadlineSeconds);
    }
    errno = savedErrno;
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject *parent) : QObject(parent)
{
    if (signalSockets[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0)
        return;
    ::fcntl(signalSockets[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readSignal);

    struct sigaction action = {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction deadline = {};
    deadline.sa_handler = endNow;
    sigemptyset(&deadline.sa_mask);
    m_active = ::sigaction(SIGALRM, &deadline, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0 &&
               ::sigaction(SIGINT, &action, nullptr) == 0;
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    if (m_notifier) {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
        m_notifier->setEnabled(false);
        ::close(signalSockets[0]);
        ::close(signalSockets[1]);
        signalSockets[0] = signalSockets[1] = -1;
    }
}

bool UnixSignalWatcher::isActive() const
{
    return m_active;
}

void UnixSignalWatcher::readSignal()
{
    unsigned char byte = 0;
    if (::read(signalSockets[1], &byte, 1) == 1)
        Q_EMIT terminationRequested(byte);
}

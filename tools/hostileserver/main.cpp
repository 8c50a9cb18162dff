#include "HostileOptions.h"
#include "HostileServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <climits>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends stay -1 until main creates the socket pair; onSignal writes to end 1 and the notifier
// in main watches end 0.
int signalPipe[2] = {-1, -1};

// Calls only write, which may run inside a signal handler; the byte's value does not matter, only
// its arrival, which wakes the notifier on the other end.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// An absent option leaves *value as it was, so the caller's default survives. Text that is not a
// whole number, or is below minimum, prints an error naming the option's first name and returns
// false. For example, --count=-1 against minimum 0 fails, and so does --drip-interval-ms=0 against
// minimum 1.
bool readNumber(const QCommandLineParser &parser, const QCommandLineOption &option, qint64 minimum, qint64 *value)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const qint64 number = parser.value(option).toLongLong(&ok);
    if (!ok || number < minimum) {
        std::fprintf(stderr, "quenfold-hostileserver: --%s expects a whole number of at least %lld\n",
                     qPrintable(option.names().first()), static_cast<long long>(minimum));
        return false;
    }
    *value = number;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quenfold-hostileserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A faulty or hostile stand-in of the files and vector stores service, one fault per run."));
    parser.addHelpOption();
    const QCommandLineOption modeOption(QStringLiteral("mode"), QStringLiteral("The fault to play (see --list-modes)."),
                                        QStringLiteral("name"));
    const QCommandLineOption listModesOption(QStringLiteral("list-modes"), QStringLiteral("List the modes and exit."));
    // The default "0" means parser.value always has text to convert, even when --port is absent.
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("TCP port on 127.0.0.1 (0: any free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption countOption(QStringLiteral("count"),
                                         QStringLiteral("Number of objects or lines, as the mode describes."),
                                         QStringLiteral("n"));
    const QCommandLineOption dripOption(QStringLiteral("drip-interval-ms"),
                                        QStringLiteral("drip: pause between two body bytes (default 2000)."),
                                        QStringLiteral("ms"));
    const QCommandLineOption statusDelayOption(
        QStringLiteral("status-delay-ms"),
        QStringLiteral("How long a store file status check is held before its answer (default 200)."),
        QStringLiteral("ms"));
    const QCommandLineOption bytesOption(QStringLiteral("bytes"),
                                         QStringLiteral("huge-listing: size of the listing (default 200000000)."),
                                         QStringLiteral("bytes"));
    const QCommandLineOption nameBytesOption(QStringLiteral("name-bytes"),
                                             QStringLiteral("long-names: length of each name (default 10485760)."),
                                             QStringLiteral("bytes"));
    const QCommandLineOption sinkOption(QStringLiteral("sink-bytes-per-second"),
                                        QStringLiteral("slow-upload-sink: reading speed (default 65536)."),
                                        QStringLiteral("bytes"));
    const QCommandLineOption ignoreStdinOption(QStringLiteral("ignore-stdin"),
                                               QStringLiteral("Keep running when standard input closes."));
    parser.addOptions({modeOption, listModesOption, portOption, countOption, dripOption, statusDelayOption, bytesOption,
                       nameBytesOption, sinkOption, ignoreStdinOption});
    // process itself answers --help and rejects unknown options, leaving the program before
    // anything below runs.
    parser.process(app);

    // Checked before --mode is read, so listing the modes works without naming one.
    if (parser.isSet(listModesOption)) {
        for (const HostileModeInfo &info : HostileOptions::modes())
            std::printf("%-22s %s\n", qPrintable(info.name), qPrintable(info.description));
        return 0;
    }

    HostileOptions options;
    // When --mode is absent, modeNamed receives an empty string; an empty result ends the run with
    // status 2.
    const std::optional<HostileMode> mode = HostileOptions::modeNamed(parser.value(modeOption));
    if (!mode) {
        std::fprintf(stderr, "quenfold-hostileserver: --mode expects one of the names of --list-modes\n");
        return 2;
    }
    options.mode = *mode;
    // The times go through 64-bit locals because readNumber writes qint64 while the options hold
    // int; the INT_MAX check below then narrows them safely.
    qint64 dripIntervalMs = options.dripIntervalMs;
    qint64 statusDelayMs = options.statusDelayMs;
    // The || chain stops at the first bad option, so only one error is printed. Drip interval and
    // sink speed must be at least 1; the others may be 0.
    if (!readNumber(parser, countOption, 0, &options.count) || !readNumber(parser, dripOption, 1, &dripIntervalMs) ||
        !readNumber(parser, statusDelayOption, 0, &statusDelayMs) ||
        !readNumber(parser, bytesOption, 0, &options.bytes) ||
        !readNumber(parser, nameBytesOption, 0, &options.nameBytes) ||
        !readNumber(parser, sinkOption, 1, &options.sinkBytesPerSecond))
        return 2;
    // For example, 3000000000 ms passes readNumber but exceeds INT_MAX (2147483647), so it is
    // refused instead of wrapping in int().
    if (dripIntervalMs > INT_MAX || statusDelayMs > INT_MAX) {
        std::fprintf(stderr, "quenfold-hostileserver: a time in milliseconds is too large\n");
        return 2;
    }
    options.dripIntervalMs = int(dripIntervalMs);
    options.statusDelayMs = int(statusDelayMs);

    bool portOk = false;
    // toUInt rejects signs and non-digits, but 65536 still converts, so the explicit upper bound
    // is needed.
    const uint requestedPort = parser.value(portOption).toUInt(&portOk);
    if (!portOk || requestedPort > 65535) {
        std::fprintf(stderr, "quenfold-hostileserver: invalid port\n");
        return 2;
    }
    HostileServer server(options);
    // Returns the port actually bound, which is what the caller needs when 0 asked for any free
    // port; 0 means listening failed.
    const quint16 port = server.listenLoopback(quint16(requestedPort));
    if (port == 0) {
        std::fprintf(stderr, "quenfold-hostileserver: cannot listen on 127.0.0.1:%u\n", requestedPort);
        return 1;
    }
    // Printed and flushed at once, because standard output to a pipe is block buffered and a
    // parent process waits for this line.
    std::printf("http://127.0.0.1:%u\n", unsigned(port));
    std::fflush(stdout);

    // SIGTERM and SIGINT end the event loop through a socket pair, the only safe way out of a handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return 1;
    // Fires when onSignal's byte arrives on the read end; the slot just quits, so the byte is
    // never read.
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    // Zero-initialised, so sa_flags is empty and only sa_handler and the cleared mask are set.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // A test that dies closes our standard input; then nothing is left running. A terminal is not
    // watched, so the server can be run by hand.
    std::unique_ptr<QSocketNotifier> stdinNotifier;
    // Standard input is watched only when --ignore-stdin is absent and it is not a terminal.
    if (!parser.isSet(ignoreStdinOption) && !::isatty(STDIN_FILENO)) {
        stdinNotifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        // Captures stdinNotifier by reference; this stays valid because the unique_ptr lives in
        // main until app.exec returns.
        QObject::connect(stdinNotifier.get(), &QSocketNotifier::activated, &app, [&stdinNotifier] {
            char buffer[4096];
            // Any bytes read are discarded so the same data does not wake the notifier again; only
            // end of file (0) or an error (negative) ends the run.
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                // Disabled first, because a descriptor at end of file stays readable and would
                // keep firing while the loop winds down.
                stdinNotifier->setEnabled(false);
                QCoreApplication::quit();
            }
        });
    }
    return app.exec();
}

#include "SeedLoader.h"
#include "TestHttpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Index 0 is the read end that main watches, and index 1 is written by onSignal.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // The handler only calls write(), which POSIX allows in a signal handler. Each signal adds one
    // byte, which wakes the notifier. Nothing useful can be done about a failed write here, so the
    // result is ignored.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Both failures fill error. A file holding valid JSON that is not an object is refused with the
// parser's text.
bool readJsonFile(const QString &path, QJsonObject *object, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        *error = parseError.errorString();
        return false;
    }
    *object = document.object();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quenfold-testserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local stand-in of the files and vector stores service."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("TCP port on 127.0.0.1 (0: any free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("JSON seed file."),
                                        QStringLiteral("file"));
    const QCommandLineOption faultsOption(QStringLiteral("faults"), QStringLiteral("JSON faults file."),
                                          QStringLiteral("file"));
    const QCommandLineOption generateOption(QStringLiteral("generate"),
                                            QStringLiteral("Generate an account: KEY:FILES:STORES[:FILES_PER_STORE]."),
                                            QStringLiteral("account"));
    const QCommandLineOption bodyCapOption(QStringLiteral("body-cap"),
                                           QStringLiteral("Record request bodies up to this many bytes in full."),
                                           QStringLiteral("bytes"), QStringLiteral("1048576"));
    const QCommandLineOption ignoreStdinOption(QStringLiteral("ignore-stdin"),
                                               QStringLiteral("Keep running when standard input closes."));
    parser.addOptions({portOption, seedOption, faultsOption, generateOption, bodyCapOption, ignoreStdinOption});
    parser.process(app);

    TestHttpServer server;
    // toLongLong yields 0 for text that is not a number, so a malformed --body-cap sets a cap of
    // 0.
    server.setBodyCap(parser.value(bodyCapOption).toLongLong());
    QString error;
    if (parser.isSet(seedOption)) {
        QJsonObject seed;
        // The seed goes first, then the faults file, and generated accounts are added last on top
        // of the seeded state.
        if (!readJsonFile(parser.value(seedOption), &seed, &error) || !server.applySeed(seed, &error)) {
            std::fprintf(stderr, "quenfold-testserver: seed: %s\n", qPrintable(error));
            return 2;
        }
    }
    if (parser.isSet(faultsOption)) {
        QJsonObject faults;
        if (!readJsonFile(parser.value(faultsOption), &faults, &error) || !server.setFaults(faults, &error)) {
            std::fprintf(stderr, "quenfold-testserver: faults: %s\n", qPrintable(error));
            return 2;
        }
    }
    // --generate may repeat, and each recipe adds one account.
    for (const QString &recipe : parser.values(generateOption)) {
        const QStringList fields = recipe.split(QLatin1Char(':'));
        // For "k1:10:2", files is 10, vector_stores is 2 and files_per_store is 0, because
        // value(3) gives an empty string. Non-numeric counts likewise become 0.
        if (fields.size() < 3 || fields.first().isEmpty()) {
            std::fprintf(stderr, "quenfold-testserver: --generate expects KEY:FILES:STORES[:FILES_PER_STORE]\n");
            return 2;
        }
        SeedLoader::generate(server.state(), fields.at(0),
                             {{QStringLiteral("files"), fields.at(1).toLongLong()},
                              {QStringLiteral("vector_stores"), fields.at(2).toLongLong()},
                              {QStringLiteral("files_per_store"), fields.value(3).toLongLong()}});
    }

    bool portOk = false;
    // toUInt refuses negative or non-numeric text. 65536 parses, but the next check rejects it.
    // Port 0 asks for any free port.
    const uint requestedPort = parser.value(portOption).toUInt(&portOk);
    if (!portOk || requestedPort > 65535) {
        std::fprintf(stderr, "quenfold-testserver: invalid port\n");
        return 2;
    }
    const quint16 port = server.listenLoopback(quint16(requestedPort));
    if (port == 0) {
        std::fprintf(stderr, "quenfold-testserver: cannot listen on 127.0.0.1:%u\n", requestedPort);
        return 1;
    }
    // The printed port is the bound one, which differs from the request when 0 was given. The
    // flush lets a reader on a pipe see it at once.
    std::printf("http://127.0.0.1:%u\n", unsigned(port));
    std::fflush(stdout);

    // SIGTERM and SIGINT end the event loop through a socket pair, the only safe way out of a handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return 1;
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    // The byte is never read back, which is harmless because the first activation ends the loop.
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // A test that dies closes our standard input; then nothing is left running. A terminal is not
    // watched, so the server can be run by hand.
    std::unique_ptr<QSocketNotifier> stdinNotifier;
    // Without --ignore-stdin, only a stdin that is not a terminal is watched.
    if (!parser.isSet(ignoreStdinOption) && !::isatty(STDIN_FILENO)) {
        stdinNotifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(stdinNotifier.get(), &QSocketNotifier::activated, &app, [&stdinNotifier] {
            char buffer[4096];
            // Reading drains the pending input so the notifier does not fire again for the same
            // data. The contents are discarded. 0 means end of file and a negative value means an
            // error, and both end the server.
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                // The notifier is disabled so that a stdin stuck at end of file does not keep
                // firing before the loop exits.
                stdinNotifier->setEnabled(false);
                QCoreApplication::quit();
            }
        });
    }
    return app.exec();
}

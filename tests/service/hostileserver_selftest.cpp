/*
 * Exercises the quenfold-hostileserver tool directly over raw TCP: each mode's misbehaviour, its
 * argument checks, how it shuts down and the stats its control routes report. HostileProcess
 * starts the tool on port 0, learns the real port from the base URL the tool prints first, and
 * stops the tool when destroyed. Requests are written by hand with sendRequest. readUntil,
 * readResponse and ChunkReader read the answers back, decoding Content-Length or chunked bodies as
 * they arrive, so endless or very large bodies can be counted without being kept. fetch runs one
 * request on a fresh connection closed after the answer, and stats reads the control record the
 * tests compare against what they received.
 */
#include "Sanitizers.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTest>

#include <csignal>
#include <limits>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace {

// Ten seconds for the tool to start, print its URL, connect, or finish.
constexpr int kStartTimeoutMs = 10000;
// Two minutes for any single answer to arrive.
constexpr int kReadTimeoutMs = 120000;
// The tool streams what it generates; more than this would mean it holds bodies whole.
#if QUENFOLD_ADDRESS_SANITIZER
// AddressSanitizer keeps freed buffers in its quarantine (256 MiB by default) and pads every
// allocation, so the tool's resident memory only shows growth far beyond that.
constexpr qint64 kMemoryBoundKiB = 1024 * 1024;
#else
// 48 × 1024 = 49152 KiB of peak resident memory for the tool.
constexpr qint64 kMemoryBoundKiB = 48 * 1024;
#endif

// Runs quenfold-hostileserver in one mode for one test.
class HostileProcess final
{
public:
    // Forwarding the error channel passes the tool's stderr straight through and leaves stdout for
    // the URL line.
    explicit HostileProcess(const QStringList &arguments) : m_process(std::make_unique<QProcess>())
    {
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // "--port 0" comes first so the system picks a free port; the mode arguments follow.
        m_process->start(QStringLiteral(QUENFOLD_HOSTILESERVER_PATH),
                         QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
        if (!m_process->waitForStarted(kStartTimeoutMs)) {
            m_error = m_process->errorString();
            return;
        }
        // Waits at most 10 s in total for the first line. Each wait gets the time left but at
        // least 1 ms, because a value of -1 would mean waiting forever. The loop also stops if the
        // process exits.
        const QDeadlineTimer deadline(kStartTimeoutMs);
        while (!m_process->canReadLine() && !deadline.hasExpired() && m_process->state() == QProcess::Running)
            m_process->waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        // On any failure m_port stays 0, which makes isRunning report false.
        const QByteArray line = m_process->readLine().trimmed();
        if (!line.startsWith("http://127.0.0.1:")) {
            m_error = QStringLiteral("no base URL printed, got '%1'").arg(QString::fromUtf8(line));
            return;
        }
        m_port = quint16(line.mid(int(qstrlen("http://127.0.0.1:"))).toUInt());
    }
    // Closes stdin first, then sends SIGTERM. The tool is killed only if it has not ended within 5
    // s; ending_stopsTheServer shows that either signal alone stops it.
    ~HostileProcess()
    {
        if (m_process->state() == QProcess::NotRunning)
            return;
        m_process->closeWriteChannel();
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    HostileProcess(const HostileProcess &) = delete;
    HostileProcess &operator=(const HostileProcess &) = delete;

    // Running needs both a parsed port and a live process.
    bool isRunning() const { return m_port != 0 && m_process->state() == QProcess::Running; }
    QString errorString() const { return m_error; }
    quint16 port() const { return m_port; }
    QProcess &process() { return *m_process; }

    // The most memory the process has held, from /proc.
    qint64 peakMemoryKiB() const
    {
        // Reads VmHWM for the child's pid. mid(6) skips "VmHWM:", and the first word is the value
        // in kB. Tests require a value above 0 before comparing, since -1 means unreadable.
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process->processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
        return -1;
    }

private:
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};

// Decodes a chunked body as it arrives; keeps the body only when asked to.
struct ChunkReader
{
    // When false, data is counted in bodyBytes and tail but never appended to body, so streams of
    // hundreds of megabytes stay small.
    bool keepBody = true;
    // Bytes received but not yet consumed. A partial size line or chunk waits here until the next
    // feed.
    QByteArray pending;
    QByteArray body;
    QByteArray tail; // the last bytes of the body, kept either way
    qint64 bodyBytes = 0;
    qint64 chunkLeft = -1; // -1: a size line comes next
    bool done = false;
    bool broken = false;

    // Consumes as many whole pieces as pending holds: a hex size line, then that many data bytes
    // and a CRLF. It returns as soon as a piece is incomplete, so input may be split at any byte.
    // For example, "5\r\nhello\r\n0\r\n\r\n" yields the body "hello" with done set.
    void feed(const QByteArray &bytes)
    {
        pending += bytes;
        while (!done && !broken) {
            if (chunkLeft < 0) {
                const qsizetype lineEnd = pending.indexOf("\r\n");
                if (lineEnd < 0)
                    return;
                bool ok = false;
                // Sizes are hexadecimal: "1a" means 26 bytes. A line that does not parse marks the
                // stream broken.
                chunkLeft = pending.left(lineEnd).toLongLong(&ok, 16);
                pending.remove(0, lineEnd + 2);
                if (!ok) {
                    broken = true;
                    return;
                }
                // A zero size ends the body. It is done when the closing CRLF already follows, and
                // broken when two or more other bytes follow instead.
                if (chunkLeft == 0) {
                    done = pending.startsWith("\r\n");
                    broken = !done && pending.size() >= 2;
                    return;
                }
            }
            // Needs the data plus its 2-byte CRLF; a chunk of 5 needs 7 bytes pending.
            if (pending.size() < chunkLeft + 2)
                return;
            const QByteArray data = pending.left(chunkLeft);
            if (keepBody)
                body += data;
            // Keeps the last 256 bytes whether or not the body is kept, so the end of a 200 MB
            // stream can still be checked.
            tail = (tail + data).right(256);
            bodyBytes += data.size();
            // Every chunk's data must be followed by CRLF; anything else marks the stream broken.
            if (pending.mid(chunkLeft, 2) != "\r\n") {
                broken = true;
                return;
            }
            pending.remove(0, chunkLeft + 2);
            chunkLeft = -1;
        }
    }
};

struct Response
{
    int status = 0; // 0: no complete head
    QByteArray head;
    QByteArray body;
    // Set when the announced length was reached or the chunked terminator arrived.
    bool complete = false;

    // Case-insensitive lookup over the head's lines that returns the first match. Splitting on
    // '\n' leaves a trailing '\r', which trimmed() removes. An absent header gives an empty array,
    // so an absent Content-Length reads as 0.
    QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    // Empty object when the body is not a JSON object.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

bool connectTo(QTcpSocket &socket, quint16 port)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(kStartTimeoutMs);
}

// Sends the head and body in one write. Content-Length is added for any non-empty body and for
// every POST, so an empty POST sends "Content-Length: 0". extraHeaders must end each line with
// CRLF, because the blank line is appended right after them.
void sendRequest(QTcpSocket &socket, const QByteArray &method, const QByteArray &target, const QByteArray &body = {},
                 const QByteArray &extraHeaders = {})
{
    QByteArray head =
        method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer sk-hostile\r\n" + extraHeaders;
    if (!body.isEmpty() || method == "POST")
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    socket.write(head + "\r\n" + body);
}

// Reads from the socket until received holds needle or more than minBytes, the socket closes or time runs out.
void readUntil(QTcpSocket &socket, QByteArray *received, qint64 minBytes, const QByteArray &needle = {})
{
    const QDeadlineTimer deadline(kReadTimeoutMs);
    while (!deadline.hasExpired()) {
        *received += socket.readAll();
        // Passing the maximum as minBytes means only the needle, a close or the deadline can stop
        // the read.
        if (received->size() > minBytes || (!needle.isEmpty() && received->contains(needle)))
            return;
        // Stops once the peer has closed and nothing is left buffered.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            return;
        // Waits at most 200 ms per pass, so the deadline is checked again regularly.
        socket.waitForReadyRead(200);
    }
}

// Reads one whole answer (Content-Length or chunked) from the socket.
Response readResponse(QTcpSocket &socket, ChunkReader *chunks = nullptr)
{
    Response response;
    QByteArray received;
    // Reads only until the blank line. Body bytes that came in the same reads are kept in rest
    // below.
    readUntil(socket, &received, std::numeric_limits<qint64>::max(), "\r\n\r\n");
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return response;
    response.head = received.left(headEnd);
    // The status is the second space-separated word, so "HTTP/1.1 401 Unauthorized" gives 401.
    response.status = response.head.split(' ').value(1).toInt();
    QByteArray rest = received.mid(headEnd + 4);
    const QDeadlineTimer deadline(kReadTimeoutMs);
    if (response.header("Transfer-Encoding") == "chunked") {
        ChunkReader ownReader;
        // A caller-supplied reader lets the caller turn off keepBody and read bodyBytes and tail
        // afterwards.
        ChunkReader &reader = chunks ? *chunks : ownReader;
        reader.feed(rest);
        // Ends when the body is done or broken, at the deadline, or when the socket has closed
        // with nothing buffered.
        while (!reader.done && !reader.broken && !deadline.hasExpired()) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(200) &&
                socket.state() != QAbstractSocket::ConnectedState)
                break;
            // Reads at most 1 MiB per pass, so pending stays small even for an endless stream.
            reader.feed(socket.read(1024 * 1024));
        }
        response.complete = reader.done;
        response.body = reader.body;
        return response;
    }
    // A missing Content-Length reads as 0, which leaves the body empty and marks it complete.
    const qint64 length = response.header("Content-Length").toLongLong();
    while (rest.size() < length && !deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(200) &&
            socket.state() != QAbstractSocket::ConnectedState)
            break;
        rest += socket.readAll();
    }
    // Complete once at least the announced bytes arrived. left() drops anything beyond them.
    response.complete = rest.size() >= length;
    response.body = rest.left(length);
    return response;
}

// A new connection for each call, closed by the server after the answer. If connecting fails, the
// caller gets a default Response whose status is 0.
Response fetch(quint16 port, const QByteArray &method, const QByteArray &target, const QByteArray &body = {},
               const QByteArray &extraHeaders = {})
{
    QTcpSocket socket;
    if (!connectTo(socket, port))
        return {};
    sendRequest(socket, method, target, body, extraHeaders + "Connection: close\r\n");
    return readResponse(socket);
}

// Control requests are not counted in the record, so reading stats does not change the request
// totals it returns.
QJsonObject stats(quint16 port)
{
    return fetch(port, "GET", "/__control/stats").json();
}

// Ids of the data array in order. A page without data gives an empty list.
QStringList idsOf(const QJsonObject &page)
{
    QStringList ids;
    for (const QJsonValue &item : page.value(QStringLiteral("data")).toArray())
        ids.append(item.toObject().value(QStringLiteral("id")).toString());
    return ids;
}

} // namespace

class HostileServerSelfTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listModes_namesEveryMode();
    void badArguments_areRefused_data();
    void badArguments_areRefused();
    void ending_stopsTheServer_data();
    void ending_stopsTheServer();
    void stats_countRequestsPerPathButNotControlRequests();
    void endlessBody_keepsSendingWhileStatsStillAnswer_data();
    void endlessBody_keepsSendingWhileStatsStillAnswer();
    void hugeHeaders_sendMoreThanOneMegabyteAndNeverEnd();
    void drip_sendsOneBodyByteAtATime();
    void drip_completesAValidAnswer();
    void repeatCursorFiles_givesTheSameLastIdAgain();
    void endlessPagesStores_neverEndAndNeverRepeat();
    void repeatedStorePages_repeatEveryStoreUnderNewCursors_data();
    void repeatedStorePages_repeatEveryStoreUnderNewCursors();
    void stuckInProgress_listsEveryFileInProgress();
    void stuckInProgress_recordsOverlappingStatusChecks();
    void manyStores_pagesThroughEveryStore();
    void manyStores_refusesLimitsOutsideTheRange_data();
    void manyStores_refusesLimitsOutsideTheRange();
    void longNames_areAsLongAsAsked();
    void hugeListing_isAValidListingOfTheAskedSize();
    void hugeListing_streamsTwoHundredMegabytesInBoundedMemory();
    void invalidUtf8Name_bodyHoldsInvalidUtf8();
    void store401_answersTheServiceErrorOnlyForStores();
    void slowUploadSink_readsTheBodySlowly();
    void slowUploadSink_answersWithTheNameAndSize();
};

// The names must be exactly these, in this order, each taken as the first word of a non-empty
// output line.
void HostileServerSelfTest::listModes_namesEveryMode()
{
    QProcess process;
    process.start(QStringLiteral(QUENFOLD_HOSTILESERVER_PATH), {QStringLiteral("--list-modes")});
    QVERIFY(process.waitForFinished(kStartTimeoutMs));
    QCOMPARE(process.exitCode(), 0);
    QStringList names;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty())
            names.append(QString::fromUtf8(line.split(' ').first()));
    }
    const QStringList expected{"endless-body",         "huge-headers",        "drip",
                               "endless-pages-stores", "repeat-cursor-files", "repeated-store-pages",
                               "stuck-in-progress",    "many-stores",         "long-names",
                               "huge-listing",         "invalid-utf8-name",   "store-401",
                               "slow-upload-sink"};
    QCOMPARE(names, expected);
}

void HostileServerSelfTest::badArguments_areRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no mode") << QStringList{};
    QTest::newRow("unknown mode") << QStringList{"--mode", "polite"};
    QTest::newRow("negative count") << QStringList{"--mode", "many-stores", "--count", "-1"};
    QTest::newRow("zero drip interval") << QStringList{"--mode", "drip", "--drip-interval-ms", "0"};
    QTest::newRow("port out of range") << QStringList{"--mode", "drip", "--port", "70000"};
}

// Refusal means exit code 2 with nothing on stdout, so no URL line was printed.
void HostileServerSelfTest::badArguments_areRefused()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    process.start(QStringLiteral(QUENFOLD_HOSTILESERVER_PATH), arguments);
    QVERIFY(process.waitForFinished(kStartTimeoutMs));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

void HostileServerSelfTest::ending_stopsTheServer_data()
{
    QTest::addColumn<bool>("closeStdin");
    QTest::newRow("standard input closed") << true;
    QTest::newRow("SIGTERM") << false;
}

// Closing stdin and SIGTERM must each stop the tool with exit code 0, even while it is streaming
// an endless answer.
void HostileServerSelfTest::ending_stopsTheServer()
{
    QFETCH(bool, closeStdin);
    HostileProcess server({"--mode", "endless-body"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // An endless answer in progress must not keep the server alive.
    QTcpSocket socket;
    QVERIFY(connectTo(socket, server.port()));
    sendRequest(socket, "GET", "/v1/files");
    QByteArray received;
    // Receiving over 1 MiB shows the endless answer is really flowing before the stop is
    // requested.
    readUntil(socket, &received, 1024 * 1024);
    QVERIFY(received.size() > 1024 * 1024);

    if (closeStdin)
        server.process().closeWriteChannel();
    else
        ::kill(pid_t(server.process().processId()), SIGTERM);
    QVERIFY(server.process().waitForFinished(kStartTimeoutMs));
    QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process().exitCode(), 0);
}

// Four requests reach three distinct paths. The query string is not part of the path, so
// "/v1/files" counts 2. The unknown /v2 path is counted too, as a 404.
void HostileServerSelfTest::stats_countRequestsPerPathButNotControlRequests()
{
    HostileProcess server({"--mode", "store-401"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QCOMPARE(fetch(server.port(), "GET", "/v1/files").status, 200);
    QCOMPARE(fetch(server.port(), "GET", "/v1/files?limit=5").status, 200);
    QCOMPARE(fetch(server.port(), "DELETE", "/v1/files/file-hostile-2").json().value("deleted"), QJsonValue(true));
    const Response unknown = fetch(server.port(), "GET", "/v2/files");
    QCOMPARE(unknown.status, 404);
    QCOMPARE(unknown.json().value("error").toObject().value("message").toString(), "Invalid URL (GET /v2/files)");

    QJsonObject record = stats(server.port());
    QCOMPARE(record.value("mode").toString(), "store-401");
    QCOMPARE(record.value("requests").toInt(), 4);
    const QJsonObject byPath = record.value("by_path").toObject();
    QCOMPARE(byPath.value("/v1/files").toInt(), 2);
    QCOMPARE(byPath.value("/v1/files/file-hostile-2").toInt(), 1);
    QCOMPARE(byPath.value("/v2/files").toInt(), 1);
    QCOMPARE(byPath.size(), 3);
    QVERIFY(record.value("bytes_sent").toInteger() > 0);

    // The reset is itself a control request, so afterwards requests is 0 and by_path is empty.
    QCOMPARE(fetch(server.port(), "POST", "/__control/reset").status, 200);
    record = stats(server.port());
    QCOMPARE(record.value("requests").toInt(), 0);
    QVERIFY(record.value("by_path").toObject().isEmpty());
}

void HostileServerSelfTest::endlessBody_keepsSendingWhileStatsStillAnswer_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("objectType");
    QTest::newRow("files") << QByteArray("/v1/files") << QByteArray(R"("object":"file")");
    QTest::newRow("stores") << QByteArray("/v1/vector_stores?limit=100") << QByteArray(R"("object":"vector_store")");
    QTest::newRow("store files") << QByteArray("/v1/vector_stores/vs_x/files")
                                 << QByteArray(R"("object":"vector_store.file")");
}

// Each of the three listing routes must stream an endless chunked listing of its own object type.
// Meanwhile the control route still answers, and the tool's memory stays bounded.
void HostileServerSelfTest::endlessBody_keepsSendingWhileStatsStillAnswer()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, objectType);
    HostileProcess server({"--mode", "endless-body"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

    QTcpSocket socket;
    QVERIFY(connectTo(socket, server.port()));
    sendRequest(socket, "GET", target);
    // 10 × 1000 × 1000 = 10000000 bytes, decimal megabytes.
    constexpr qint64 tenMegabytes = 10 * 1000 * 1000;
    QByteArray received;
    readUntil(socket, &received, tenMegabytes);
    QVERIFY2(received.size() > tenMegabytes, qPrintable(QString::number(received.size())));
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    QVERIFY(headEnd > 0);
    const QByteArray head = received.left(headEnd);
    QVERIFY(head.startsWith("HTTP/1.1 200 "));
    QVERIFY(head.contains("Transfer-Encoding: chunked"));
    ChunkReader chunks;
    // The decoded part is neither broken nor finished: well-formed chunks with no terminator yet.
    chunks.feed(received.mid(headEnd + 4));
    QVERIFY(!chunks.broken);
    QVERIFY(!chunks.done);
    QVERIFY(chunks.body.startsWith(R"({"object":"list","data":[{)"));
    QVERIFY(chunks.body.count(objectType) > 1000);

    // The endless answer now stalls against a full socket; the control route still answers.
    const QJsonObject record = stats(server.port());
    QVERIFY(record.value("bytes_sent").toInteger() > tenMegabytes);
    // Two connections are open: the endless one and the stats request's own.
    QCOMPARE(record.value("open_connections").toInt(), 2);
    QVERIFY2(server.peakMemoryKiB() > 0 && server.peakMemoryKiB() < kMemoryBoundKiB,
             qPrintable(QString::number(server.peakMemoryKiB())));
}

// The head must exceed 1 MiB and never end with a blank line, while the connection stays open.
void HostileServerSelfTest::hugeHeaders_sendMoreThanOneMegabyteAndNeverEnd()
{
    HostileProcess server({"--mode", "huge-headers"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QTcpSocket socket;
    QVERIFY(connectTo(socket, server.port()));
    sendRequest(socket, "GET", "/v1/vector_stores");
    QByteArray received;
    // Reads until the 200th padding line, numbered from 0000, has started. The rest of it may
    // still be in flight.
    readUntil(socket, &received, 0, "X-Padding-0199: ");
    // Everything has arrived once as much has been received as the server says it sent.
    const auto allArrived = [&] {
        received += socket.readAll();
        return stats(server.port()).value("bytes_sent").toInteger() == received.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(allArrived(), 30000);

    QVERIFY(received.startsWith("HTTP/1.1 200 OK\r\n"));
    QVERIFY(received.size() > 1024 * 1024);
    QVERIFY(!received.contains("\r\n\r\n"));
    const QList<QByteArray> lines = received.split('\n');
    QCOMPARE(lines.size(), 203); // status line, Content-Type, 200 padding lines, and nothing after the last end
    // Each padding line plus its '\n' is 8192 bytes, so 200 lines make 1638400 bytes, over 1 MiB.
    for (qsizetype i = 2; i < 202; ++i)
        QCOMPARE(lines.at(i).size() + 1, 8192);
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(stats(server.port()).value("open_connections").toInt(), 2);
}

void HostileServerSelfTest::drip_sendsOneBodyByteAtATime()
{
    // The second byte would come ten minutes after the first.
    HostileProcess server({"--mode", "drip", "--drip-interval-ms", "600000"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QTcpSocket socket;
    QVERIFY(connectTo(socket, server.port()));
    sendRequest(socket, "GET", "/v1/files");
    QByteArray received;
    // Waits for the blank line and the first body byte, which is "{".
    readUntil(socket, &received, 0, "\r\n\r\n{");
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    QVERIFY(headEnd > 0);
    QCOMPARE(received.mid(headEnd + 4), QByteArray("{"));
    // A Response built by hand from the head, just to reuse header().
    const Response head{200, received.left(headEnd), {}, false};
    QVERIFY(head.header("Content-Length").toInt() > 100);
    // Head, blank line and one byte are all the tool has sent, so the second byte is indeed held
    // back.
    QCOMPARE(stats(server.port()).value("bytes_sent").toInteger(), qint64(headEnd + 4 + 1));
}

// At 1 ms per byte, the drip finishes quickly and must form a valid three-file listing.
void HostileServerSelfTest::drip_completesAValidAnswer()
{
    HostileProcess server({"--mode", "drip", "--drip-interval-ms", "1"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const Response response = fetch(server.port(), "GET", "/v1/files");
    QCOMPARE(response.status, 200);
    QVERIFY(response.complete);
    QCOMPARE(idsOf(response.json()), QStringList({"file-hostile-1", "file-hostile-2", "file-hostile-3"}));
}

// Following last_id must give back the same page with the same cursor and has_more still true.
void HostileServerSelfTest::repeatCursorFiles_givesTheSameLastIdAgain()
{
    HostileProcess server({"--mode", "repeat-cursor-files"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QJsonObject first = fetch(server.port(), "GET", "/v1/files").json();
    const QString lastId = first.value("last_id").toString();
    QVERIFY(!lastId.isEmpty());
    QCOMPARE(lastId, idsOf(first).last());
    QCOMPARE(first.value("has_more"), QJsonValue(true));
    const QJsonObject second = fetch(server.port(), "GET", "/v1/files?after=" + lastId.toUtf8()).json();
    QCOMPARE(second.value("last_id").toString(), lastId);
    QCOMPARE(second.value("has_more"), QJsonValue(true));
    QCOMPARE(idsOf(second), idsOf(first));
}

// Thirty pages of 100 give 3000 ids, all distinct. has_more is true on every page.
void HostileServerSelfTest::endlessPagesStores_neverEndAndNeverRepeat()
{
    HostileProcess server({"--mode", "endless-pages-stores"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QSet<QString> seen;
    QByteArray target = "/v1/vector_stores?limit=100";
    for (int pageNumber = 0; pageNumber < 30; ++pageNumber) {
        const QJsonObject page = fetch(server.port(), "GET", target).json();
        QCOMPARE(page.value("has_more"), QJsonValue(true));
        const QStringList ids = idsOf(page);
        QCOMPARE(ids.size(), 100);
        for (const QString &id : ids)
            QVERIFY2(!seen.contains(id), qPrintable(id));
        seen.unite(QSet<QString>(ids.cbegin(), ids.cend()));
        QCOMPARE(page.value("last_id").toString(), ids.last());
        target = "/v1/vector_stores?limit=100&after=" + ids.last().toUtf8();
    }
}

void HostileServerSelfTest::repeatedStorePages_repeatEveryStoreUnderNewCursors_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    QTest::newRow("default of three") << 0;
    QTest::newRow("five") << 5;
}

// A row count of 0 omits --count, and the tool's default of three stores applies.
void HostileServerSelfTest::repeatedStorePages_repeatEveryStoreUnderNewCursors()
{
    QFETCH(int, count);
    HostileProcess server(count > 0 ? QStringList{"--mode", "repeated-store-pages", "--count", QString::number(count)}
                                    : QStringList{"--mode", "repeated-store-pages"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const int stores = count > 0 ? count : 3;

    QHash<QString, int> timesSeen;
    QSet<QString> cursors;
    int pages = 0;
    QByteArray target = "/v1/vector_stores";
    // Stops at 50 pages, so a listing that never ended would fail the comparisons instead of
    // hanging.
    for (bool more = true; more && pages < 50; ++pages) {
        const QJsonObject page = fetch(server.port(), "GET", target).json();
        for (const QString &id : idsOf(page))
            timesSeen[id] += 1;
        more = page.value("has_more").toBool();
        const QString cursor = page.value("last_id").toString();
        // Every page must carry a cursor not seen before.
        QVERIFY2(!cursors.contains(cursor), qPrintable(cursor));
        cursors.insert(cursor);
        target = "/v1/vector_stores?after=" + cursor.toUtf8();
    }
    // With five stores there are five pages, and each of the five ids is seen five times in all.
    QCOMPARE(pages, stores);
    QCOMPARE(timesSeen.size(), stores);
    for (auto it = timesSeen.cbegin(); it != timesSeen.cend(); ++it)
        QCOMPARE(it.value(), stores);
}

void HostileServerSelfTest::stuckInProgress_listsEveryFileInProgress()
{
    // 250 files with no status delay.
    HostileProcess server({"--mode", "stuck-in-progress", "--count", "250", "--status-delay-ms", "0"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QJsonObject stores = fetch(server.port(), "GET", "/v1/vector_stores").json();
    QCOMPARE(idsOf(stores), QStringList{"vs_stuck"});
    const QJsonObject store = stores.value("data").toArray().first().toObject();
    QCOMPARE(store.value("file_counts").toObject().value("in_progress").toInt(), 250);

    QSet<QString> ids;
    QList<int> pageSizes;
    QByteArray target = "/v1/vector_stores/vs_stuck/files?limit=100";
    for (bool more = true; more && pageSizes.size() < 10;) {
        const QJsonObject page = fetch(server.port(), "GET", target).json();
        const QJsonArray data = page.value("data").toArray();
        pageSizes.append(int(data.size()));
        for (const QJsonValue &item : data) {
            QCOMPARE(item.toObject().value("status").toString(), "in_progress");
            ids.insert(item.toObject().value("id").toString());
        }
        more = page.value("has_more").toBool();
        target = "/v1/vector_stores/vs_stuck/files?limit=100&after=" + page.value("last_id").toString().toUtf8();
    }
    // Limit 100 over 250 files gives pages of 100, 100 and 50.
    QCOMPARE(pageSizes, QList<int>({100, 100, 50}));
    QCOMPARE(ids.size(), 250);

    const QString someId = *ids.cbegin();
    const Response status = fetch(server.port(), "GET", "/v1/vector_stores/vs_stuck/files/" + someId.toUtf8());
    QCOMPARE(status.status, 200);
    QCOMPARE(status.json().value("id").toString(), someId);
    QCOMPARE(status.json().value("status").toString(), "in_progress");
    // Only vs_stuck exists, so another store's files answer 404.
    QCOMPARE(fetch(server.port(), "GET", "/v1/vector_stores/vs_other/files").status, 404);
}

void HostileServerSelfTest::stuckInProgress_recordsOverlappingStatusChecks()
{
    // Answers are held for ten minutes, so every check stays in flight until its client leaves.
    HostileProcess server({"--mode", "stuck-in-progress", "--status-delay-ms", "600000"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // file 7 is checked twice and file 42 once, so exactly one file has overlapping checks.
    const QList<QByteArray> files{"file-stuck-000007", "file-stuck-000007", "file-stuck-000042"};
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (const QByteArray &file : files) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        QVERIFY(connectTo(*sockets.back(), server.port()));
        sendRequest(*sockets.back(), "GET", "/v1/vector_stores/vs_stuck/files/" + file);
        // Each request must have left the socket before in_flight is counted.
        QVERIFY(sockets.back()->waitForBytesWritten(kStartTimeoutMs));
    }
    const auto statusChecks = [&server] { return stats(server.port()).value("status_checks").toObject(); };
    QTRY_COMPARE_WITH_TIMEOUT(statusChecks().value("in_flight").toInt(), 3, 30000);
    QJsonObject checks = statusChecks();
    QCOMPARE(checks.value("total").toInt(), 3);
    QCOMPARE(checks.value("max_in_flight").toInt(), 3);
    QCOMPARE(checks.value("max_in_flight_one_file").toInt(), 2);
    // Only file 7 overlaps, with 2 checks at once.
    QCOMPARE(checks.value("overlapping_files").toObject(), QJsonObject({{"file-stuck-000007", 2}}));

    // Aborting closes the connections. in_flight falls to 0, while the recorded maxima stay.
    for (auto &socket : sockets)
        socket->abort();
    QTRY_COMPARE_WITH_TIMEOUT(statusChecks().value("in_flight").toInt(), 0, 30000);
    checks = statusChecks();
    QCOMPARE(checks.value("max_in_flight").toInt(), 3);
    QCOMPARE(checks.value("max_in_flight_one_file").toInt(), 2);
}

void HostileServerSelfTest::manyStores_pagesThroughEveryStore()
{
    HostileProcess server({"--mode", "many-stores"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QSet<QString> ids;
    int pages = 0;
    QTcpSocket socket; // one kept-alive connection carries every page
    QVERIFY(connectTo(socket, server.port()));
    QByteArray target = "/v1/vector_stores?limit=100";
    // Bounded at 2000 pages, so a listing that never ended fails the count instead of hanging.
    for (bool more = true; more && pages < 2000; ++pages) {
        sendRequest(socket, "GET", target);
        const Response response = readResponse(socket);
        QCOMPARE(response.status, 200);
        const QJsonObject page = response.json();
        const QStringList pageIds = idsOf(page);
        QCOMPARE(pageIds.size(), 100);
        ids.unite(QSet<QString>(pageIds.cbegin(), pageIds.cend()));
        more = page.value("has_more").toBool();
        target = "/v1/vector_stores?limit=100&after=" + page.value("last_id").toString().toUtf8();
    }
    // 1000 pages of 100 give 100000 distinct stores.
    QCOMPARE(pages, 1000);
    QCOMPARE(ids.size(), 100000);
    // Two connections in all, the kept-alive one and this stats request, so every page used the
    // single connection.
    QCOMPARE(stats(server.port()).value("connections").toInt(), 2);
}

// Limits from 1 to 100 are served, and the default is 20. 0, 101 and non-numbers are refused with
// 400 and no data.
void HostileServerSelfTest::manyStores_refusesLimitsOutsideTheRange_data()
{
    QTest::addColumn<QByteArray>("limit");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("stores");
    QTest::newRow("default") << QByteArray() << 200 << 20;
    QTest::newRow("one") << QByteArray("1") << 200 << 1;
    QTest::newRow("hundred") << QByteArray("100") << 200 << 100;
    QTest::newRow("zero") << QByteArray("0") << 400 << 0;
    QTest::newRow("hundred and one") << QByteArray("101") << 400 << 0;
    QTest::newRow("not a number") << QByteArray("ten") << 400 << 0;
}

void HostileServerSelfTest::manyStores_refusesLimitsOutsideTheRange()
{
    QFETCH(QByteArray, limit);
    QFETCH(int, status);
    QFETCH(int, stores);
    HostileProcess server({"--mode", "many-stores"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const Response response =
        fetch(server.port(), "GET", limit.isNull() ? "/v1/vector_stores" : "/v1/vector_stores?limit=" + limit);
    QCOMPARE(response.status, status);
    QCOMPARE(idsOf(response.json()).size(), stores);
    if (status != 200)
        QCOMPARE(response.json().value("error").toObject().value("type").toString(), "invalid_request_error");
}

void HostileServerSelfTest::longNames_areAsLongAsAsked()
{
    HostileProcess server({"--mode", "long-names"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const Response response = fetch(server.port(), "GET", "/v1/files");
    QCOMPARE(response.status, 200);
    QVERIFY(response.complete);
    const QJsonArray files = response.json().value("data").toArray();
    QCOMPARE(files.size(), 3);
    QSet<QString> names;
    for (const QJsonValue &file : files) {
        const QString name = file.toObject().value("filename").toString();
        // Each name is 10 × 1024 × 1024 = 10485760 UTF-8 bytes, and the three are distinct.
        QCOMPARE(name.toUtf8().size(), 10 * 1024 * 1024);
        names.insert(name);
    }
    QCOMPARE(names.size(), 3);
    QVERIFY2(server.peakMemoryKiB() > 0 && server.peakMemoryKiB() < kMemoryBoundKiB,
             qPrintable(QString::number(server.peakMemoryKiB())));
}

void HostileServerSelfTest::hugeListing_isAValidListingOfTheAskedSize()
{
    HostileProcess server({"--mode", "huge-listing", "--bytes", "3000000"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const Response response = fetch(server.port(), "GET", "/v1/files");
    QCOMPARE(response.status, 200);
    QVERIFY(response.complete);
    // The body is at least the asked 3000000 bytes and less than 128 KiB over.
    QVERIFY(response.body.size() >= 3000000);
    QVERIFY(response.body.size() < 3000000 + 128 * 1024);
    QJsonParseError error;
    const QJsonObject listing = QJsonDocument::fromJson(response.body, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QStringList ids = idsOf(listing);
    QVERIFY(ids.size() > 10000);
    // Ids are unique, and first_id and last_id match the ends of the data.
    QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size());
    QCOMPARE(listing.value("first_id").toString(), ids.first());
    QCOMPARE(listing.value("last_id").toString(), ids.last());
    QCOMPARE(listing.value("has_more"), QJsonValue(false));
}

void HostileServerSelfTest::hugeListing_streamsTwoHundredMegabytesInBoundedMemory()
{
    HostileProcess server({"--mode", "huge-listing"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QTcpSocket socket;
    QVERIFY(connectTo(socket, server.port()));
    sendRequest(socket, "GET", "/v1/files", {}, "Connection: close\r\n");
    ChunkReader chunks;
    // The test keeps only the count and the last 256 bytes of the stream.
    chunks.keepBody = false;
    const Response response = readResponse(socket, &chunks);
    QCOMPARE(response.status, 200);
    QVERIFY(response.complete);
    // At least 200000000 bytes arrived and ended as a complete listing, while the tool's peak
    // memory stayed under the bound.
    QVERIFY2(chunks.bodyBytes >= 200000000, qPrintable(QString::number(chunks.bodyBytes)));
    QVERIFY(chunks.tail.endsWith(R"(,"has_more":false})"));
    QVERIFY2(server.peakMemoryKiB() > 0 && server.peakMemoryKiB() < kMemoryBoundKiB,
             qPrintable(QString::number(server.peakMemoryKiB())));
}

void HostileServerSelfTest::invalidUtf8Name_bodyHoldsInvalidUtf8()
{
    HostileProcess server({"--mode", "invalid-utf8-name"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const Response response = fetch(server.port(), "GET", "/v1/files");
    QCOMPARE(response.status, 200);
    QCOMPARE(response.body.count(R"("object":"file")"), 10);
    // A stateless UTF-8 decoder still decodes the body, but it records that some bytes were
    // invalid.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(response.body);
    QVERIFY(!text.isEmpty());
    QVERIFY(decoder.hasError());
    // Only the one name is broken: without it the body is a well-formed listing.
    const qsizetype nameStart = response.body.indexOf(R"("filename":"report-)");
    QVERIFY(nameStart > 0);
    const qsizetype nameEnd = response.body.indexOf('"', nameStart + qstrlen(R"("filename":")"));
    QByteArray repaired = response.body;
    repaired.replace(nameStart, nameEnd + 1 - nameStart, R"("filename":"report.txt")");
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString repairedText = strict(repaired);
    QVERIFY(!repairedText.isEmpty());
    QVERIFY(!strict.hasError());
    QCOMPARE(idsOf(QJsonDocument::fromJson(repaired).object()).size(), 10);
}

void HostileServerSelfTest::store401_answersTheServiceErrorOnlyForStores()
{
    HostileProcess server({"--mode", "store-401"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const Response stores = fetch(server.port(), "GET", "/v1/vector_stores");
    QCOMPARE(stores.status, 401);
    // The stores route answers 401 with exactly this error object; the file routes still answer
    // 200.
    const QJsonObject expected{{"error", QJsonObject{{"message", "Incorrect API key provided."},
                                                     {"type", "invalid_request_error"},
                                                     {"param", QJsonValue::Null},
                                                     {"code", "invalid_api_key"}}}};
    QCOMPARE(stores.json(), expected);
    QCOMPARE(fetch(server.port(), "GET", "/v1/files").status, 200);
    QCOMPARE(fetch(server.port(), "GET", "/v1/vector_stores/vs_hostile/files").status, 200);
}

void HostileServerSelfTest::slowUploadSink_readsTheBodySlowly()
{
    HostileProcess server({"--mode", "slow-upload-sink", "--sink-bytes-per-second", "20000"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    QTcpSocket socket;
    QVERIFY(connectTo(socket, server.port()));
    // At 20 kB/s the server would need half an hour for this body; loopback buffers hold a few MB at most.
    constexpr qint64 bodySize = 32 * 1024 * 1024;
    sendRequest(socket, "POST", "/v1/files", QByteArray(bodySize, 'b'));
    const auto received = [&server] { return stats(server.port()).value("body_bytes_received").toInteger(); };
    // The received count grows, but stays under half the body. Unwritten bytes remain on the
    // client side and no answer has come, so the tool is reading slowly rather than refusing.
    QTRY_VERIFY_WITH_TIMEOUT(received() > 0, 30000);
    const qint64 first = received();
    QTRY_VERIFY_WITH_TIMEOUT(received() > first, 30000);
    QVERIFY(received() < bodySize / 2);
    QVERIFY(socket.bytesToWrite() > 0);
    QCOMPARE(socket.bytesAvailable(), 0);
}

void HostileServerSelfTest::slowUploadSink_answersWithTheNameAndSize()
{
    // At 1000000 bytes a second, the upload of about 100 KB is read in well under a second.
    HostileProcess server({"--mode", "slow-upload-sink", "--sink-bytes-per-second", "1000000"});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QByteArray body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"notes.txt\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n" +
        QByteArray(100000, 'n') +
        "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"purpose\"\r\n\r\nassistants\r\n--XyZ--\r\n";
    const Response response =
        fetch(server.port(), "POST", "/v1/files", body, "Content-Type: multipart/form-data; boundary=XyZ\r\n");
    QCOMPARE(response.status, 200);
    QCOMPARE(response.json().value("filename").toString(), "notes.txt");
    // The answer reports the upload's name and byte count, and the stats agree on the bytes
    // received.
    QCOMPARE(response.json().value("bytes").toInteger(), body.size());
    QCOMPARE(stats(server.port()).value("body_bytes_received").toInteger(), body.size());
}

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(HostileServerSelfTest)
#include "hostileserver_selftest.moc"

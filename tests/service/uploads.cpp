/*
 * Drives the view model's two upload paths against the ServiceFixture's test server.
 * uploadFileToVectorStore posts a multipart form to /v1/files, attaches the new file to a store
 * and reloads that store's files. uploadProfileFile posts the form with a purpose and reloads the
 * account's files. Each test builds a fixture from seed(), selects a profile, writes its input
 * into the fresh directory init makes, and waits for the Completion from recorder. It then checks
 * the recorded requests byte for byte against expectedForm, the account state the server keeps,
 * the view model's error and the captured log lines, with server faults described by rule.
 */
#include "Sanitizers.h"
#include "ServiceFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Uploads to the account and the two-step upload into a vector store.
class UploadsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, so no test sees another's files.
    void init();
    void twoStep_sendsTheFormByteForByteThenAttachesAndReloads();
    void fileNames_escapeQuotesAndLineBreaks_data();
    void fileNames_escapeQuotesAndLineBreaks();
    void twoStep_failures_data();
    void twoStep_failures();
    void unreadableFile_failsBeforeSending();
    void profileUpload_sendsThePurposeAndReloadsTheAccount();
    void profileUpload_refusal();
    void checksBeforeSending_callBackLater();
    void largeFile_isStreamedNotLoaded();

private:
    // Replaced in init; resetting the pointer destroys the previous QTemporaryDir, which removes
    // its directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Returns the written file's path, or an empty string when the file could not be opened or
    // fully written; callers check for empty.
    QString writeFile(const QString &name, const QByteArray &bytes);
};

namespace {

// The same string seeds the server's account and serves as the API key, so requests authorize only
// if the client sends it as given.
const QString key = QStringLiteral("sk-upload-test");

// One account for key with one vector store, vs_1 named Docs, which every test here targets or
// selects.
QJsonObject seed()
{
    return QJsonObject{
        {QStringLiteral("processing"), QJsonObject{{QStringLiteral("status_reads"), -1}}},
        {QStringLiteral("accounts"),
         QJsonArray{QJsonObject{{QStringLiteral("key"), key},
                                {QStringLiteral("vector_stores"),
                                 QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("vs_1")},
                                                        {QStringLiteral("name"), QStringLiteral("Docs")}}}}}}}};
}

// Rebuilds the exact multipart body the client must send: a file part typed
// application/octet-stream with the given filename, then a purpose part, each opened by --boundary
// and the whole closed by --boundary--, with CRLF line ends throughout. For boundary B, name
// a.txt, content x and purpose p that is --B, the file part header, x, --B, the purpose header, p
// and --B--.
QByteArray expectedForm(const QByteArray &boundary, const QByteArray &fileName, const QByteArray &content,
                        const QByteArray &purpose)
{
    return "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"file\"; filename=\"" + fileName +
           "\"\r\n" + "Content-Type: application/octet-stream\r\n\r\n" + content + "\r\n" + "--" + boundary + "\r\n" +
           "Content-Disposition: form-data; name=\"purpose\"\r\n\r\n" + purpose + "\r\n" + "--" + boundary + "--\r\n";
}

QByteArray boundaryOf(const TestServer::Request &request)
{
    // Static so the pattern is compiled once; it accepts only "Boundary-" followed by an
    // upper-case hexadecimal UUID, as the whole header value.
    static const QRegularExpression form(QStringLiteral(
        "^multipart/form-data; boundary=(Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$"));
    const QRegularExpressionMatch match = form.match(QString::fromUtf8(request.header("Content-Type")));
    // Any other Content-Type gives an empty array, which the tests reject with QVERIFY.
    return match.hasMatch() ? match.captured(1).toUtf8() : QByteArray();
}

// Counts how often a completion ran and keeps the last ok, so a test can see that it ran exactly
// once and not during the call.
struct Outcome
{
    int calls = 0;
    bool ok = false;
};

ViewModel::Completion recorder(Outcome &outcome)
{
    // The lambda holds a reference, so the Outcome must outlive every call; each test keeps it on
    // its own stack until its checks are done.
    return [&outcome](bool ok) {
        ++outcome.calls;
        outcome.ok = ok;
    };
}

// Wraps one rule with method, path, fault kind and status, 500 unless given, in the rules array
// that setFaults takes.
QJsonObject rule(const QString &method, const QString &path, const QString &fault, int status = 500)
{
    return QJsonObject{{QStringLiteral("rules"), QJsonArray{QJsonObject{{QStringLiteral("method"), method},
                                                                        {QStringLiteral("path"), path},
                                                                        {QStringLiteral("fault"), fault},
                                                                        {QStringLiteral("status"), status}}}}};
}

// Reads VmHWM, the peak resident set size the Linux kernel reports in /proc/self/status, in kB; -1
// when the file cannot be opened or lacks the line.
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

void UploadsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString UploadsTest::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // A short write counts as failure too, so a returned path holds all of bytes.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void UploadsTest::twoStep_sendsTheFormByteForByteThenAttachesAndReloads()
{
    ServiceFixture f(seed());
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    f.selectStore(QStringLiteral("vs_1"), profile);
    // Selecting vs_1 starts a listing; waiting for it and then clearing the record leaves only the
    // upload's requests to count.
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    QVERIFY(f.server.resetRecord());
    // 32 bytes holding CR, LF, a NUL and 0xff; the explicit length keeps everything after the NUL,
    // where a plain C string would end, so the form must carry the content unchanged.
    const QByteArray content("first line\r\nsecond line\n\0binary\xff", 32);
    const QString path = writeFile(QStringLiteral("notes.txt"), content);
    QVERIFY(!path.isEmpty());

    LogCapture log;
    Outcome outcome;
    f.vm->uploadFileToVectorStore(path, QStringLiteral("vs_1"), recorder(outcome));
    // The completion has not run when the call returns; it comes later from the event loop.
    QCOMPARE(outcome.calls, 0);
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(outcome.ok);
    QTRY_VERIFY(!f.vm->isLoadingFiles());

    const auto sent = f.requests();
    // Three requests in order: the upload, the attach and the reload of the store's files.
    QCOMPARE(sent.size(), 3);
    const TestServer::Request &upload = sent.at(0);
    QCOMPARE(upload.method, QStringLiteral("POST"));
    QCOMPARE(upload.path, QStringLiteral("/v1/files"));
    QCOMPARE(upload.header("Authorization"), QByteArray("Bearer ") + key.toUtf8());
    const QByteArray boundary = boundaryOf(upload);
    QVERIFY2(!boundary.isEmpty(), upload.header("Content-Type").constData());
    // Without a recorded body the byte comparison below would have nothing to compare.
    QVERIFY(upload.bodyRecorded);
    QCOMPARE(upload.body, expectedForm(boundary, "notes.txt", content, "assistants"));

    // The id comes from the server's own state, so the attach body is checked against the id the
    // server issued.
    const QJsonArray files = f.server.accountState(key).value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), 1);
    const QString fileId = files.first().toObject().value(QStringLiteral("id")).toString();
    const TestServer::Request &attach = sent.at(1);
    QCOMPARE(attach.method, QStringLiteral("POST"));
    QCOMPARE(attach.path, QStringLiteral("/v1/vector_stores/vs_1/files"));
    QCOMPARE(attach.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(attach.header("Authorization"), QByteArray("Bearer ") + key.toUtf8());
    // The attach body must be compact JSON holding file_id and nothing else.
    QCOMPARE(attach.body, QByteArray("{\"file_id\":\"") + fileId.toUtf8() + "\"}");
    QCOMPARE(sent.at(2).method, QStringLiteral("GET"));
    QCOMPARE(sent.at(2).path, QStringLiteral("/v1/vector_stores/vs_1/files"));

    // Joining the two lists groups the lines starting with S before those starting with File,
    // whatever order they were logged in; the expected list follows that grouping, with the
    // polling line removed.
    QStringList steps =
        log.linesStartingWith(QStringLiteral("DEBUG: S")) + log.linesStartingWith(QStringLiteral("DEBUG: File"));
    steps.removeAll(QStringLiteral("DEBUG: Starting status polling for in-progress files"));
    QCOMPARE(steps, QStringList({QStringLiteral("DEBUG: Starting two-step file upload for vector store"),
                                 QStringLiteral("DEBUG: STEP 1 - Uploading file to OpenAI"),
                                 QStringLiteral("DEBUG: STEP 2 - Adding file to vector store"),
                                 QStringLiteral("DEBUG: File upload HTTP status code: 200"),
                                 QStringLiteral("DEBUG: File uploaded with ID: ") + fileId,
                                 QStringLiteral("DEBUG: File successfully added to vector store"),
                                 QStringLiteral("DEBUG: File successfully uploaded and added to vector store")}));
    // Checked on its own because it starts with neither prefix collected above.
    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: Vector store file add HTTP status code: 200")));
    // The reload found the new file still being processed.
    QCOMPARE(f.vm->files().size(), 1);
    QCOMPARE(f.vm->filesInProgress(), QSet<QString>{fileId});

    // A second upload of the same file uses a boundary of its own.
    Outcome again;
    // Same file, same store, new Outcome, so the first upload's count stays untouched.
    f.vm->uploadFileToVectorStore(path, QStringLiteral("vs_1"), recorder(again));
    QTRY_COMPARE(again.calls, 1);
    const auto later = f.requests();
    // Index 3 is the first request of the second upload, after the first upload's three.
    QCOMPARE(later.at(3).path, QStringLiteral("/v1/files"));
    QVERIFY(!boundaryOf(later.at(3)).isEmpty());
    QVERIFY(boundaryOf(later.at(3)) != boundary);
}

void UploadsTest::fileNames_escapeQuotesAndLineBreaks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("sent");
    // %22, %0D and %0A stand for the quote, CR and LF in the filename parameter, so the name
    // cannot close the quoted value or split the header line.
    QTest::newRow("double quote") << QStringLiteral("say \"hi\".txt") << QByteArray("say %22hi%22.txt");
    QTest::newRow("CR and LF") << QStringLiteral("a\r\nb.txt") << QByteArray("a%0D%0Ab.txt");
    // Characters other than these three go out as their UTF-8 bytes, accented letters and CJK
    // included.
    QTest::newRow("UTF-8 unchanged") << QStringLiteral("r\u00e9sum\u00e9 \u6587.pdf")
                                     << QStringLiteral("r\u00e9sum\u00e9 \u6587.pdf").toUtf8();
}

void UploadsTest::fileNames_escapeQuotesAndLineBreaks()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, sent);
    ServiceFixture f(seed());
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    // A one-byte file with content x; only its name matters here.
    const QString path = writeFile(name, "x");
    QVERIFY(!path.isEmpty());
    Outcome outcome;
    f.vm->uploadProfileFile(path, QStringLiteral("user_data"), recorder(outcome));
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(outcome.ok);
    const TestServer::Request upload = f.requests().first();
    // The boundary is taken from the request itself, since each upload picks its own.
    QCOMPARE(upload.body, expectedForm(boundaryOf(upload), sent, "x", "user_data"));
    // The service reads the escaped name back as the original one.
    const QJsonArray files = f.server.accountState(key).value(QStringLiteral("files")).toArray();
    QCOMPARE(files.first().toObject().value(QStringLiteral("filename")).toString(), name);
}

void UploadsTest::twoStep_failures_data()
{
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QString>("storeId");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("description");
    // Files the account holds afterwards: 0 when the upload itself fails, 1 when the file was
    // stored before a later step failed.
    QTest::addColumn<int>("filesLeft");

    QTest::newRow("upload answers 500 with HTML")
        << rule(QStringLiteral("POST"), QStringLiteral("/v1/files"), QStringLiteral("status")) << QStringLiteral("vs_1")
        << qint64(500) << QStringLiteral("Upload failed with status code: 500") << 0;
    QTest::newRow("attach answers 500 with HTML")
        << rule(QStringLiteral("POST"), QStringLiteral("/v1/vector_stores/*/files"), QStringLiteral("status"))
        << QStringLiteral("vs_1") << qint64(500)
        << QStringLiteral("Failed to add file to vector store with status code: 500") << 1;
    // No fault is set: the server answers 404 for the unknown store, and its message becomes the
    // error's description.
    QTest::newRow("attach to an unknown store") << QJsonObject() << QStringLiteral("vs_missing") << qint64(404)
                                                << QStringLiteral("No vector store found with id 'vs_missing'.") << 1;
    // The code column is not compared in this row, because its empty description sends the check
    // to the decoding domain instead.
    QTest::newRow("upload answer with half a body")
        << rule(QStringLiteral("POST"), QStringLiteral("/v1/files"), QStringLiteral("truncate"))
        << QStringLiteral("vs_1") << qint64(int(1)) << QString() << 1;
}

void UploadsTest::twoStep_failures()
{
    QFETCH(QJsonObject, faults);
    QFETCH(QString, storeId);
    QFETCH(qint64, code);
    QFETCH(QString, description);
    QFETCH(int, filesLeft);
    ServiceFixture f(seed());
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    QVERIFY(f.server.setFaults(faults));
    const QString path = writeFile(QStringLiteral("a.txt"), "content");

    LogCapture log;
    Outcome outcome;
    f.vm->uploadFileToVectorStore(path, storeId, recorder(outcome));
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(!outcome.ok);
    QVERIFY(f.vm->error().has_value());
    if (description.isEmpty()) {
        // A body that does not decode is the reader's error.
        QCOMPARE(f.vm->error()->domain, QStringLiteral("DecodingError"));
    } else {
        // The whole error must equal a client error with the row's code and description.
        QCOMPARE(f.vm->error(), std::optional<ServiceError>(ServiceError::client(code, description)));
    }
    // Exactly one such line, carrying the same description as the stored error.
    QCOMPARE(log.linesStartingWith(QStringLiteral("API Error during upload: ")),
             QStringList(QStringLiteral("API Error during upload: ") + f.vm->error()->description));
    // No success line may appear for any step once one step has failed.
    QVERIFY(log.linesStartingWith(QStringLiteral("DEBUG: File successfully")).isEmpty());
    // No listing is reloaded after a failure; a failed attach leaves the file in the account.
    for (const auto &request : f.requests())
        QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(f.server.accountState(key).value(QStringLiteral("files")).toArray().size(), filesLeft);
}

void UploadsTest::unreadableFile_failsBeforeSending()
{
    ServiceFixture f(seed());
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    // A directory cannot be read as a file, whoever runs the test.
    const QString path = m_dir->filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(path));

    LogCapture log;
    Outcome outcome;
    f.vm->uploadFileToVectorStore(path, QStringLiteral("vs_1"), recorder(outcome));
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(!outcome.ok);
    QCOMPARE(f.vm->error()->code, -1);
    QVERIFY(f.vm->error()->description.startsWith(QStringLiteral("Failed to read file: ")));
    // 21 is the length of "Failed to read file: ", so reason is whatever the read reported after
    // that prefix.
    const QString reason = f.vm->error()->description.mid(21);
    QVERIFY(!reason.isEmpty());
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Failed to read file: ")),
             QStringList(QStringLiteral("DEBUG: Failed to read file: ") + reason));
    QCOMPARE(log.linesStartingWith(QStringLiteral("API Error during upload: ")),
             QStringList(QStringLiteral("API Error during upload: Failed to read file: ") + reason));
    // The read fails before any request is built, so the server sees nothing.
    QVERIFY(f.requests().isEmpty());

    // The account upload logs it under its own prefix and lowers its flag.
    log.clear();
    Outcome second;
    f.vm->uploadProfileFile(path, QStringLiteral("assistants"), recorder(second));
    // The flag is raised as soon as the call returns, before the failure is reported.
    QVERIFY(f.vm->isLoadingProfileFiles());
    QTRY_COMPARE(second.calls, 1);
    QVERIFY(!second.ok);
    QVERIFY(!f.vm->isLoadingProfileFiles());
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Error uploading profile file: ")),
             QStringList(QStringLiteral("DEBUG: Error uploading profile file: Failed to read file: ") + reason));
    QVERIFY(f.requests().isEmpty());
}

void UploadsTest::profileUpload_sendsThePurposeAndReloadsTheAccount()
{
    ServiceFixture f(seed());
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    const QString path = writeFile(QStringLiteral("batch.jsonl"), "{}\n");

    LogCapture log;
    Outcome outcome;
    f.vm->uploadProfileFile(path, QStringLiteral("batch"), recorder(outcome));
    QVERIFY(f.vm->isLoadingProfileFiles());
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(outcome.ok);
    QTRY_VERIFY(!f.vm->isLoadingProfileFiles());

    const auto sent = f.requests();
    // Two requests: the upload and the reload of /v1/files, with no store attach on this path.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).body, expectedForm(boundaryOf(sent.at(0)), "batch.jsonl", "{}\n", "batch"));
    QCOMPARE(sent.at(1).method, QStringLiteral("GET"));
    QCOMPARE(sent.at(1).path, QStringLiteral("/v1/files"));
    const QString fileId = f.server.accountState(key)
                               .value(QStringLiteral("files"))
                               .toArray()
                               .first()
                               .toObject()
                               .value(QStringLiteral("id"))
                               .toString();
    // The log line names the full URL, built from the server's base URL.
    const QString url = f.server.baseUrlText() + QStringLiteral("/v1/files");
    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: Uploading profile file to: '") + url +
                                 QStringLiteral("' with purpose: batch")));
    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: Profile file upload HTTP status code: 200")));
    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: Profile file uploaded successfully with ID: ") + fileId));
    QCOMPARE(f.vm->profileFiles().size(), 1);
    QCOMPARE(f.vm->profileFiles().first().id, fileId);
    // The reloaded account listing carries the new file with the purpose that was sent.
    QCOMPARE(f.vm->profileFiles().first().purpose, QStringLiteral("batch"));
}

void UploadsTest::profileUpload_refusal()
{
    ServiceFixture f(seed());
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    const QString path = writeFile(QStringLiteral("a.txt"), "a");
    LogCapture log;
    Outcome outcome;
    // The service refuses a purpose it does not know, with a message of its own.
    f.vm->uploadProfileFile(path, QStringLiteral("no-such-purpose"), recorder(outcome));
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(!outcome.ok);
    QVERIFY(!f.vm->isLoadingProfileFiles());
    // A refusal the service explains keeps its status and its own message instead of the generic
    // "Upload failed" text.
    QCOMPARE(f.vm->error()->domain, QStringLiteral("com.vestrova"));
    QCOMPARE(f.vm->error()->code, 400);
    QVERIFY(!f.vm->error()->description.startsWith(QStringLiteral("Upload failed")));
    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: Profile file upload HTTP status code: 400")));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Error uploading profile file: ")),
             QStringList(QStringLiteral("DEBUG: Error uploading profile file: ") + f.vm->error()->description));
    // Only the upload was sent; no reload follows a refusal.
    QCOMPARE(f.requests().size(), 1);
}

void UploadsTest::checksBeforeSending_callBackLater()
{
    ServiceFixture f(seed());
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    const QString path = writeFile(QStringLiteral("a.txt"), "a");

    // No profile selected: the account upload refuses, silently.
    LogCapture log;
    Outcome noProfile;
    f.vm->uploadProfileFile(path, QStringLiteral("assistants"), recorder(noProfile));
    // A refusal decided before any request still calls back later, not during the call.
    QCOMPARE(noProfile.calls, 0);
    QTRY_COMPARE(noProfile.calls, 1);
    QVERIFY(!noProfile.ok);

    // No key: both refuse without a line and without touching the error.
    f.select(profile);
    // The profile is selected first, so only the empty key is left to refuse the upload.
    f.vm->setApiKey(QString());
    Outcome noKey;
    f.vm->uploadFileToVectorStore(path, QStringLiteral("vs_1"), recorder(noKey));
    QCOMPARE(noKey.calls, 0);
    QTRY_COMPARE(noKey.calls, 1);
    QVERIFY(!noKey.ok);
    // The log was started before the no-profile case, so this also shows that case logged nothing.
    QVERIFY(log.lines().isEmpty());
    QVERIFY(!f.vm->error());

    // Network not reachable.
    f.vm->setApiKey(key);
    f.vm->setIsNetworkReachable(false);
    Outcome offline;
    Outcome offlineProfile;
    f.vm->uploadFileToVectorStore(path, QStringLiteral("vs_1"), recorder(offline));
    f.vm->uploadProfileFile(path, QStringLiteral("assistants"), recorder(offlineProfile));
    // Neither offline call completes during the call, yet each logs its line at once and sets the
    // no-connection error.
    QCOMPARE(offline.calls + offlineProfile.calls, 0);
    QCOMPARE(log.lines(),
             QStringList({QStringLiteral("DEBUG: Network not reachable, skipping upload request"),
                          QStringLiteral("DEBUG: Network not reachable, skipping profile file upload request")}));
    QCOMPARE(f.vm->error(), std::optional<ServiceError>(ServiceError::noConnection()));
    QTRY_COMPARE(offline.calls + offlineProfile.calls, 2);
    QVERIFY(!offline.ok && !offlineProfile.ok);
    // No request reaches the server in any of the three cases.
    QVERIFY(f.requests().isEmpty());
}

void UploadsTest::largeFile_isStreamedNotLoaded()
{
    ServiceFixture f(seed());
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    // 96 MiB; resize makes the file without writing data, so its content is all zero bytes.
    constexpr qint64 size = 96 * 1024 * 1024;
    const QString path = m_dir->filePath(QStringLiteral("large.bin"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
    }
    // Measured after the file exists and before the upload, so only the upload's growth counts.
    const qint64 before = peakResidentKiB();
    QVERIFY(before > 0);
    Outcome outcome;
    f.vm->uploadProfileFile(path, QStringLiteral("assistants"), recorder(outcome));
    // A 120 second timeout leaves room for sending 96 MiB through the test server.
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 120000);
    QVERIFY(outcome.ok);
    const TestServer::Request upload = f.requests().first();
    // The body is the file plus the form around it; expectedForm with empty content gives exactly
    // that framing, so the two sizes add up.
    QCOMPARE(upload.bodySize, size + expectedForm(boundaryOf(upload), "large.bin", "", "assistants").size());
#if QUENFOLD_ADDRESS_SANITIZER
    // AddressSanitizer keeps freed buffers in its quarantine (256 MiB by default), so the resident
    // peak says nothing about what the upload held; the plain build makes this check.
    Q_UNUSED(before)
    QSKIP("resident memory is not meaningful under AddressSanitizer");
#else
    // Holding the file in memory would raise the peak by its whole size.
    const qint64 growthKiB = peakResidentKiB() - before;
    // The peak must grow by less than a quarter of the file: 96 MiB / 1024 / 4 = 24576 KiB.
    QVERIFY2(growthKiB < size / 1024 / 4, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(growthKiB)));
#endif
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(UploadsTest)
#include "uploads.moc"

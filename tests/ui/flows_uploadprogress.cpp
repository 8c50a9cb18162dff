// Upload progress and Cancel: bytes sent per file and for the batch in the progress panel, and a
// Cancel that leaves nothing behind on the service or on disk, whether the body was still going
// out or the service answered only afterwards.

#include "flows_fixture.h"
#include "ui/browser/flows/PurposePickerView.h"
#include "ui/browser/flows/UploadFlow.h"
#include "ui/browser/flows/UploadProgressPanel.h"
#include "viewmodel/BatchOutcome.h"
#include "viewmodel/UploadBatch.h"
#include "viewmodel/UploadCacheDirectory.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Builds a fault rule for the test server that holds back answers to one method and path by 1500
// ms. The cancel test uses it on POST /v1/files so that the whole body has gone out while the
// answer is still pending.
QJsonObject slowAnswersTo(const QString &method, const QString &path)
{
    return QJsonObject{{"rules", QJsonArray{QJsonObject{{"method", method}, {"path", path}, {"latency_ms", 1500}}}}};
}

} // namespace

// Runs UploadFlow and UploadProgressPanel against the test server in a FlowsBench. init builds a
// fresh bench for every test function and every data row, so no batch, fault rule or recorded
// request carries over between rows.
class FlowsUploadProgressTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Points XDG_CACHE_HOME at a temporary directory before any bench exists. The check that
    // follows proves that UploadCacheDirectory::defaultRoot() lies under that directory, so
    // cleanup's empty-directory check looks only at this run's copies.
    void initTestCase();
    // Selects the profile-files view and shows the host, so the flows work on the account files of
    // the seeded profile.
    void init();
    // Resets the bench first, so the flow and its batches are destroyed before the cache root is
    // checked.
    void cleanup();

    void upload_showsBytesSentPerFileAndForTheBatch();
    void cancel_stopsTheTransferAndLeavesNothing_data();
    void cancel_stopsTheTransferAndLeavesNothing();
    void retryFailed_sendsTheFailedFileAgainWithTheFirstKey();

private:
    // Fills the file with 'q' in blocks of at most 1 MiB and returns its path, or an empty string
    // if the open or any write fails. For example, 6 << 20 gives six full blocks, while 2000 gives
    // one write of 2000 bytes.
    QString writeFile(const QString &name, qint64 size);
    // Starts the upload of `paths` to the account (through the purpose sheet) or into the store.
    void startUpload(const QStringList &paths, bool intoStore);
    // Returns the id of the first vector store in the kFlowsKey account as the server holds it, or
    // an empty string if there is no store.
    QString storeId();
    QStringList accountFileIds();
    // Collects the ids of the files in every store of the kFlowsKey account, taken from the
    // server's own state rather than from the view model.
    QStringList storeFileIds();

    // Holds the cache root for the whole test case, because initTestCase sets the environment
    // variable only once.
    QTemporaryDir m_cache;
    QTemporaryDir m_sources;
    // Recreated in init and reset in cleanup.
    std::unique_ptr<FlowsBench> m_bench;
};

void FlowsUploadProgressTest::initTestCase()
{
    QVERIFY(m_cache.isValid());
    QVERIFY(m_sources.isValid());
    qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
    QVERIFY(UploadCacheDirectory::defaultRoot().startsWith(m_cache.path() + QLatin1Char('/')));
}

void FlowsUploadProgressTest::init()
{
    m_bench = std::make_unique<FlowsBench>(generatedAccountSeed(0, 1));
    QVERIFY2(m_bench->waitUntilReady(), qPrintable(m_bench->fixture.errorString()));
    m_bench->fixture.vm->setIsProfileFilesSelected(true);
    m_bench->host.show();
}

void FlowsUploadProgressTest::cleanup()
{
    m_bench.reset();
    // No copy outlives its batch, whatever the outcome.
    QCOMPARE(
        QDir(UploadCacheDirectory::defaultRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
}

QString FlowsUploadProgressTest::writeFile(const QString &name, qint64 size)
{
    const QString path = m_sources.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QByteArray block(1 << 20, 'q');
    for (qint64 written = 0; written < size;) {
        const qint64 part = qMin<qint64>(block.size(), size - written);
        if (file.write(block.constData(), part) != part)
            return {};
        written += part;
    }
    return path;
}

QString FlowsUploadProgressTest::storeId()
{
    const QJsonArray stores =
        m_bench->fixture.server.accountState(kFlowsKey).value(QStringLiteral("vector_stores")).toArray();
    return stores.isEmpty() ? QString() : stores.first().toObject().value(QStringLiteral("id")).toString();
}

QStringList FlowsUploadProgressTest::accountFileIds()
{
    return m_bench->accountFileIds();
}

QStringList FlowsUploadProgressTest::storeFileIds()
{
    QStringList ids;
    const QJsonArray stores =
        m_bench->fixture.server.accountState(kFlowsKey).value(QStringLiteral("vector_stores")).toArray();
    for (const QJsonValue &store : stores) {
        for (const QJsonValue &file : store.toObject().value(QStringLiteral("files")).toArray())
            ids.append(file.toObject().value(QStringLiteral("id")).toString());
    }
    return ids;
}

void FlowsUploadProgressTest::startUpload(const QStringList &paths, bool intoStore)
{
    UploadFlow &flow = m_bench->flows->upload();
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    // The store path calls the flow directly and skips the purpose sheet. The account path needs
    // handleFileImport to open the picker before Upload can be clicked.
    if (intoStore) {
        flow.uploadBatchToVectorStore(urls, storeId());
        return;
    }
    flow.handleFileImport(urls);
    QVERIFY(flow.purposePicker());
    flow.purposePicker()->uploadButton()->click();
}

void FlowsUploadProgressTest::upload_showsBytesSentPerFileAndForTheBatch()
{
    UploadFlow &flow = m_bench->flows->upload();
    // The panel starts hidden. The test expects it to be shown while a batch runs and hidden again
    // once the batch ends.
    UploadProgressPanel panel(flow, &m_bench->host);
    QVERIFY(!panel.isVisibleTo(&m_bench->host));
    const QString small = writeFile(QStringLiteral("small.bin"), 1 << 20);
    const QString large = writeFile(QStringLiteral("large.bin"), 6 << 20);
    QVERIFY(!small.isEmpty() && !large.isEmpty());

    // What the panel showed at every step of the batch.
    QList<int> values;
    QStringList rows;
    bool shownWhileRunning = false;
    // Each batch arrives through batchStarted, so the per-batch progress connection is made there.
    // Because both connections use the panel as context, they go away when the panel is destroyed
    // at the end of the test.
    connect(&flow, &UploadFlow::batchStarted, &panel, [&](UploadBatch *batch) {
        connect(batch, &UploadBatch::progressChanged, &panel, [&, batch] {
            values.append(panel.progressValue());
            shownWhileRunning = shownWhileRunning || panel.isVisibleTo(&m_bench->host);
            // The rows are rebuilt on every emission, so after the batch ends they hold the file
            // list from the last progress step.
            rows.clear();
            for (int row = 0; row < panel.fileList()->topLevelItemCount(); ++row)
                rows.append(panel.fileList()->topLevelItem(row)->text(0));
            // The batch's figure is the sum of its files'.
            qint64 sent = 0;
            // Each file's bytes sent must stay within its own total, and bytesSent() without an
            // index must equal the sum over all the files.
            for (int index = 0; index < batch->total(); ++index) {
                QVERIFY(batch->bytesSent(index) <= batch->bytesTotal(index));
                sent += batch->bytesSent(index);
            }
            QCOMPARE(batch->bytesSent(), sent);
        });
    });
    QSignalSpy finished(&flow, &UploadFlow::batchFinished);
    startUpload({small, large}, false);
    QVERIFY(finished.wait(30000));

    QVERIFY(shownWhileRunning);
    QCOMPARE(rows, (QStringList{QStringLiteral("small.bin"), QStringLiteral("large.bin")}));
    // Several steps on the way up, never backwards, ending with everything sent.
    QVERIFY2(values.size() > 3, qPrintable(QString::number(values.size())));
    QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
    // progressValue() runs up to 1000 for a fully sent batch. The first step must be below 1000
    // and the last must reach it.
    QVERIFY(values.first() < 1000);
    QCOMPARE(values.last(), 1000);
    QVERIFY(!panel.isVisibleTo(&m_bench->host));

    // The first argument of the first batchFinished emission carries the BatchOutcome inside a
    // QVariant.
    const auto outcome = finished.first().first().value<BatchOutcome>();
    QCOMPARE(outcome.summaryText(), QStringLiteral("Uploaded 2 files."));
    QCOMPARE(accountFileIds().size(), 2);
}

void FlowsUploadProgressTest::cancel_stopsTheTransferAndLeavesNothing_data()
{
    // intoStore picks the store path or the account path. whileSending picks a body that is cut
    // off half-way or a small body whose answer is delayed. summary holds the expected text; in
    // the store rows, %1 is filled in later.
    QTest::addColumn<bool>("intoStore");
    QTest::addColumn<bool>("whileSending");
    QTest::addColumn<QString>("summary");
    QTest::newRow("account, body still going out")
        << false << true << QStringLiteral("Upload cancelled: uploaded 0 of 1 file.");
    QTest::newRow("account, answered after Cancel")
        << false << false << QStringLiteral("Upload cancelled: uploaded 0 of 1 file.");
    QTest::newRow("store, body still going out")
        << true << true << QStringLiteral("Upload cancelled: uploaded 0 of 1 file to \"%1\".");
    QTest::newRow("store, answered after Cancel")
        << true << false << QStringLiteral("Upload cancelled: uploaded 0 of 1 file to \"%1\".");
}

void FlowsUploadProgressTest::cancel_stopsTheTransferAndLeavesNothing()
{
    QFETCH(bool, intoStore);
    QFETCH(bool, whileSending);
    QFETCH(QString, summary);
    // The store must be fetched before the run so that its name is known. The test falls back to
    // the store's id when the name is empty.
    if (intoStore) {
        // The summary names the store as the sidebar does.
        m_bench->fixture.vm->fetchVectorStores(m_bench->profile.id);
        QTRY_COMPARE(m_bench->fixture.vm->vectorStores().size(), 1);
        const VectorStore &store = m_bench->fixture.vm->vectorStores().first();
        summary = summary.arg(store.name.isEmpty() ? store.id : store.name);
    }
    // A body large enough to be cut off half-way; or a small one whose answer waits.
    const QString path =
        whileSending ? writeFile(QStringLiteral("big.bin"), 48 << 20) : writeFile(QStringLiteral("notes.txt"), 2000);
    QVERIFY(!path.isEmpty());
    // The latency rule is set only in the answered-after-Cancel rows.
    if (!whileSending)
        QVERIFY(m_bench->fixture.server.setFaults(slowAnswersTo(QStringLiteral("POST"), QStringLiteral("/v1/files"))));

    UploadFlow &flow = m_bench->flows->upload();
    UploadProgressPanel panel(flow, &m_bench->host);
    bool clicked = false;
    // Stays -1 unless Cancel is clicked.
    qint64 sentAtCancel = -1;
    connect(&flow, &UploadFlow::batchStarted, &panel, [&](UploadBatch *batch) {
        connect(batch, &UploadBatch::progressChanged, &panel, [&, batch] {
            const qint64 sent = batch->bytesSent();
            // While sending, Cancel is due once some bytes but fewer than half have gone out; with
            // 48 MiB that is anywhere from 1 byte up to just under 24 MiB. Otherwise it is due
            // once every byte is sent but file 0 is not yet finished, which means its answer is
            // still held by the 1500 ms latency.
            const bool due = whileSending ? sent > 0 && sent < batch->bytesTotal() / 2
                                          : sent > 0 && sent == batch->bytesTotal() && !batch->isFinished(0);
            // The clicked flag makes sure Cancel is clicked only once, even though more progress
            // steps can follow the click.
            if (clicked || !due)
                return;
            clicked = true;
            sentAtCancel = sent;
            panel.cancelButton()->click();
        });
    });
    QSignalSpy finished(&flow, &UploadFlow::batchFinished);
    startUpload({path}, intoStore);
    // A cancelled batch still emits batchFinished, and the test relies on that to end the wait.
    QVERIFY(finished.wait(30000));
    QVERIFY(clicked);

    const auto outcome = finished.first().first().value<BatchOutcome>();
    QVERIFY(outcome.cancelled);
    QCOMPARE(outcome.summaryText(), summary);
    // A cancelled run lists no failures, and it is reported through the cancelled flag instead.
    QVERIFY(outcome.failures.isEmpty());
    // Nothing stays on the service: no file in the account, none in the store.
    QCOMPARE(accountFileIds(), QStringList());
    QCOMPARE(storeFileIds(), QStringList());

    int created = 0;
    int attaches = 0;
    int deletions = 0;
    // created counts only POSTs to /v1/files that the server answered with 200, so a body that was
    // cut off does not count. attaches counts any POST under /v1/vector_stores/, and deletions
    // counts any DELETE.
    for (const TestServer::Request &request : m_bench->fixture.requests()) {
        if (request.method == QLatin1String("POST") && request.path == QLatin1String("/v1/files") &&
            request.status == 200)
            ++created;
        if (request.method == QLatin1String("POST") && request.path.startsWith(QLatin1String("/v1/vector_stores/")))
            ++attaches;
        if (request.method == QLatin1String("DELETE"))
            ++deletions;
    }
    QCOMPARE(attaches, 0);
    if (whileSending) {
        // Cut off half-way: the service never took the file, so there is nothing to delete.
        QVERIFY(sentAtCancel < (48 << 20));
        QCOMPARE(created, 0);
        QCOMPARE(deletions, 0);
    } else {
        // The service answered after Cancel: the file it made was deleted again.
        QCOMPARE(created, 1);
        QCOMPARE(deletions, 1);
    }
}

void FlowsUploadProgressTest::retryFailed_sendsTheFailedFileAgainWithTheFirstKey()
{
    // The fault rule refuses one POST /v1/files with a 400, and only once. Which of the two files
    // hits it depends on the order they are sent in, so the test accepts either name.
    const QString first = writeFile(QStringLiteral("first.txt"), 100);
    const QString second = writeFile(QStringLiteral("second.txt"), 200);
    // One of the two uploads is refused, once.
    QVERIFY(m_bench->fixture.server.setFaults(QJsonObject{
        {"rules",
         QJsonArray{QJsonObject{
             {"method", "POST"}, {"path", "/v1/files"}, {"fault", "status"}, {"status", 400}, {"times", 1}}}}}));
    UploadFlow &flow = m_bench->flows->upload();
    QSignalSpy finished(&flow, &UploadFlow::batchFinished);
    startUpload({first, second}, false);
    QVERIFY(finished.wait(30000));
    const auto outcome = finished.takeFirst().first().value<BatchOutcome>();
    QCOMPARE(outcome.summaryText(), QStringLiteral("Uploaded 1 of 2 files. 1 failed."));
    QCOMPARE(outcome.failures.size(), 1);
    const QString failedName = outcome.failures.first().name;
    QVERIFY(failedName == QLatin1String("first.txt") || failedName == QLatin1String("second.txt"));
    QVERIFY(!outcome.failures.first().reason.isEmpty());
    QCOMPARE(accountFileIds().size(), 1);

    // The user moves to another account; the retry still goes to the first one.
    const QString otherKey = QStringLiteral("sk-flows-other");
    QVERIFY(m_bench->fixture.server.addAccount(otherKey));
    const ApiProfile other = m_bench->fixture.addProfile(QStringLiteral("Other"), otherKey);
    m_bench->fixture.select(other);
    QTRY_COMPARE(m_bench->fixture.vm->apiKey(), otherKey);
    // Clears the recorded requests, so that only the retry's requests are checked below.
    QVERIFY(m_bench->fixture.server.resetRecord());
    m_bench->flows->retryFailed(outcome);
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().first().value<BatchOutcome>().summaryText(), QStringLiteral("Uploaded 1 file."));

    // Expects exactly one POST, made with the first key's bearer token, whose recorded multipart
    // body names the failed file.
    const QList<TestServer::Request> uploads = m_bench->requestsWithMethod(QStringLiteral("POST"));
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads.first().header("Authorization"), QByteArray("Bearer ") + kFlowsKey.toUtf8());
    QVERIFY(uploads.first().bodyRecorded);
    QVERIFY(uploads.first().body.contains(QByteArray("filename=\"") + failedName.toUtf8() + '"'));
    QCOMPARE(accountFileIds().size(), 2);
    // The account that was active at retry time must have received nothing.
    QCOMPARE(m_bench->accountFileIds(otherKey), QStringList());
}

QTEST_MAIN(FlowsUploadProgressTest)
#include "flows_uploadprogress.moc"

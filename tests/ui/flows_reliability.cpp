// The flows against a test server that fails 5 % of the answers (500 with an HTML body, 429, dropped
// connections) after a random latency of 0 to 200 ms: nothing but what the user chose is touched,
// every outcome is counted once, and nothing is left behind.

#include "LogCapture.h"
#include "api/HttpClient.h"
#include "flows_fixture.h"
#include "ui/browser/flows/AddToVectorStoreFlow.h"
#include "ui/browser/flows/BatchDeleteFlow.h"
#include "ui/browser/flows/FlowDialogHooks.h"
#include "ui/browser/flows/FlowProgressOverlay.h"
#include "ui/browser/flows/PurposePickerView.h"
#include "ui/browser/flows/UploadFlow.h"
#include "viewmodel/AddToStoreBatch.h"
#include "viewmodel/DeleteBatchRunner.h"
#include "viewmodel/UploadCacheDirectory.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds one fault rule for the test server. A status fault carries its HTTP status. A drop fault
// is passed 0 and so gets no "status" key at all.
QJsonObject faultRule(const QString &method, const QString &path, const QString &fault, int status, double share)
{
    QJsonObject rule{{QStringLiteral("method"), method},
                     {QStringLiteral("path"), path},
                     {QStringLiteral("fault"), fault},
                     {QStringLiteral("share"), share},
                     {QStringLiteral("random"), true}};
    // Only positive statuses are written, which keeps the drop rule free of a status field.
    if (status > 0)
        rule.insert(QStringLiteral("status"), status);
    return rule;
}

// 5 % of the answers to `method` on `path` fail, a third each as 500, 429 and a dropped connection.
QJsonObject unreliable(const QString &method, const QString &path)
{
    // Each of the three kinds is meant to hit 1/60 of the answers (0.05 / 3 ≈ 0.0167). The later
    // rules divide by what earlier rules left over: 0.0167 / 0.9833 ≈ 0.0169 for 429 and 0.0167 /
    // 0.9667 ≈ 0.0172 for the drop. This gives each kind the same overall share if the rules are
    // tried in order on the answers the earlier ones let through.
    const double share = 0.05 / 3;
    // Zero base latency plus up to 200 ms of jitter gives each answer a random delay of 0 to 200
    // ms. The fixed seed makes the fault pattern repeat from run to run.
    return QJsonObject{{QStringLiteral("latency_ms"), 0},
                       {QStringLiteral("latency_jitter_ms"), 200},
                       {QStringLiteral("random_seed"), 20261212},
                       {QStringLiteral("rules"),
                        QJsonArray{faultRule(method, path, QStringLiteral("status"), 500, share),
                                   faultRule(method, path, QStringLiteral("status"), 429, share / (1 - share)),
                                   faultRule(method, path, QStringLiteral("drop"), 0, share / (1 - 2 * share))}}};
}

// Per-id tally rebuilt from the server's request record after a run. It is used to prove that each
// id was touched at most once and that only chosen ids were touched.
struct Attempts
{
    // Requests per id that reached the service (a dropped connection is closed before it is applied;
    // Qt may send such a request again on a fresh connection, which belongs to the same attempt).
    QHash<QString, int> applied;
    // Ids whose request was answered with a 2xx.
    QSet<QString> succeeded;
    // Every id that appeared in any request of the checked method, whatever the answer.
    QSet<QString> seen;
};

} // namespace

// Each test builds its own bench, so no server state or fault plan carries over between the three
// runs.
class FlowsReliabilityTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before any test.
    void initTestCase();
    // Resets the dialog hooks before each test, so that nothing a previous test set up reaches the
    // next one.
    void init() { FlowDialogHooks::clear(); }

    void deleteSelectedFiles_2000FilesOnAnUnreliableServer();
    void addFilesToVectorStore_500FilesOnAnUnreliableServer();
    void uploads_20FilesOnAnUnreliableServer_leaveNoTemporaryFile();

private:
    // Lives for the whole test case because the cache location is pointed into it for all three
    // tests.
    QTemporaryDir m_tmp;
};

void FlowsReliabilityTest::initTestCase()
{
    // The environment is set before any flow exists, so every upload copy made later resolves
    // under this directory.
    QVERIFY(m_tmp.isValid());
    // Upload copies land in the cache location, here, where the test can see that none is left.
    qputenv("XDG_CACHE_HOME", m_tmp.path().toUtf8());
    // Confirms the cache root really moved under the temporary directory. The final "nothing left"
    // check would otherwise look somewhere else.
    QVERIFY(UploadCacheDirectory::defaultRoot().startsWith(m_tmp.path() + QLatin1Char('/')));
}

// The account holds 2100 files but only 2000 are selected. The 100 left over prove that nothing
// outside the selection is deleted.
void FlowsReliabilityTest::deleteSelectedFiles_2000FilesOnAnUnreliableServer()
{
    // Bench with 2100 generated files and no stores.
    FlowsBench bench(generatedAccountSeed(2100));
    QVERIFY2(bench.waitUntilReady(), qPrintable(bench.fixture.errorString()));
    // Each request is sent once (Qt's own resend on a closed keep-alive connection aside): this run
    // checks the counting under faults; the retried run has its own test.
    bench.fixture.vm->httpClient().setMaxRetries(0);
    // Puts the view model on the profile files, which is where the deletion flow takes its
    // selection from.
    bench.fixture.vm->setIsProfileFilesSelected(true);
    // The account's ids in server order, used again at the end to build the expected remaining
    // list.
    const QStringList account = bench.accountFileIds();
    QCOMPARE(account.size(), 2100);
    // A spread-out selection, not just the first files.
    for (int i = 0; i < account.size() && bench.selection.size() < 2000; ++i) {
        // Skips every index with remainder 5 modulo 21: 5, 26, 47 and so on. Over 2100 files that
        // is exactly 100, leaving 2000 spread across the whole account.
        if (i % 21 != 5)
            bench.selection.insert(account.at(i));
    }
    QCOMPARE(bench.selection.size(), 2000);
    // Faults apply only to DELETE on single files, so the set-up and listing requests answer
    // normally.
    QVERIFY(bench.fixture.server.setFaults(unreliable(QStringLiteral("DELETE"), QStringLiteral("/v1/files/*"))));
    // Clears the recorded requests and the server counters so that only this run's traffic is
    // checked, including "files_deleted" below.
    QVERIFY(bench.fixture.server.resetRecord());

    BatchDeleteFlow &flow = bench.flows->batchDelete();
    QSignalSpy ended(&flow, &BatchDeleteFlow::runEnded);
    LogCapture log;
    // Starts the deletion. The run object is already available right after this call returns.
    flow.deleteSelectedFiles();
    DeleteBatchRunner *run = flow.currentRun();
    QVERIFY(run);
    int processed = -1;
    int succeeded = -1;
    // The counters are read inside the run's own ended signal, so they hold the values at the
    // moment the run finished.
    connect(run, &DeleteBatchRunner::ended, run, [&] {
        processed = run->processed();
        succeeded = run->succeeded();
    });
    // Up to 180 s for 2000 deletions, each delayed by up to 200 ms.
    QVERIFY(ended.wait(180000));

    Attempts attempts;
    QHash<QString, int> faults;
    for (const TestServer::Request &request : bench.fixture.requests()) {
        if (request.method != QLatin1String("DELETE"))
            continue;
        // Faulted answers are tallied by status number ("500", "429") or by fault name ("drop"),
        // for the check that each kind occurred.
        faults[request.fault == QLatin1String("status") ? QString::number(request.status) : request.fault] += 1;
        QVERIFY2(request.path.startsWith(QStringLiteral("/v1/files/")), qPrintable(request.path));
        // Strips the ten characters of "/v1/files/" to leave the file id.
        const QString id = request.path.mid(10);
        QVERIFY2(bench.selection.contains(id), qPrintable(QStringLiteral("not selected: ") + id));
        attempts.seen.insert(id);
        // A 429 is flow control: the run sends the request again as the same attempt.
        if (request.fault != QLatin1String("drop") && request.status != 429)
            ++attempts.applied[id];
        // Only a 2xx answer counts as a deletion that happened.
        if (request.status >= 200 && request.status < 300)
            attempts.succeeded.insert(id);
    }
    // No id was applied twice, so a fault never led to a second real deletion of the same file.
    for (auto it = attempts.applied.cbegin(); it != attempts.applied.cend(); ++it)
        QVERIFY2(it.value() <= 1, qPrintable(it.key()));
    // Every selected file was attempted and nothing else was.
    QCOMPARE(attempts.seen, bench.selection);
    // Every kind of failure was met.
    QVERIFY(faults.value(QStringLiteral("500")) > 0);
    QVERIFY(faults.value(QStringLiteral("429")) > 0);
    QVERIFY(faults.value(QStringLiteral("drop")) > 0);

    // Each of the 2000 files is counted exactly once, whether it succeeded or failed.
    QCOMPARE(processed, 2000);
    const QJsonObject stats = bench.fixture.server.stats();
    // The run's success count agrees with both the server's own deletion counter and the 2xx
    // answers seen.
    QCOMPARE(succeeded, stats.value(QStringLiteral("files_deleted")).toInt());
    QCOMPARE(succeeded, int(attempts.succeeded.size()));
    // With faults at this share, some refusals are expected. A run with none would mean the fault
    // plan was not applied.
    QVERIFY2(succeeded < 2000, "the fault plan should have refused some deletions");
    // The expected survivors, in server order: the 100 unselected files plus every selected one
    // whose deletion failed.
    QStringList expectedLeft;
    for (const QString &id : account) {
        if (!attempts.succeeded.contains(id))
            expectedLeft.append(id);
    }
    // The account after the run matches that list exactly.
    QCOMPARE(bench.accountFileIds(), expectedLeft);
    // The summary line appears exactly once and reports 2000 of 2000 processed together with the
    // success count.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: All batches processed")),
             QStringList{QStringLiteral("DEBUG: All batches processed. Total: 2000/2000, Success: %1").arg(succeeded)});
    // Ten batch lines for the 2000 files.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Processing batch")).size(), 10);
    // After the run the flow is idle again: no deletion running, overlay hidden, a new deletion
    // allowed, nothing draining.
    QVERIFY(!flow.isDeletingFiles());
    QVERIFY(bench.flows->progressOverlay().isHidden());
    QVERIFY(flow.canStartDeletion());
    QVERIFY(!flow.isDraining());
}

// 520 files and one empty store. Only 500 are chosen, so 20 files must stay out of the store.
void FlowsReliabilityTest::addFilesToVectorStore_500FilesOnAnUnreliableServer()
{
    FlowsBench bench(generatedAccountSeed(520, 1));
    QVERIFY2(bench.waitUntilReady(), qPrintable(bench.fixture.errorString()));
    // Each request is sent once (Qt's own resend on a closed keep-alive connection aside): this run
    // checks the counting under faults; the retried run has its own test.
    bench.fixture.vm->httpClient().setMaxRetries(0);
    ViewModel &vm = *bench.fixture.vm;
    vm.setIsProfileFilesSelected(true);
    const QStringList account = bench.accountFileIds();
    // The store as the server created it. This is a snapshot taken before the run.
    const QJsonObject storeObject = bench.fixture.server.accountState(kFlowsKey)
                                        .value(QStringLiteral("vector_stores"))
                                        .toArray()
                                        .first()
                                        .toObject();
    // The store is tied to the bench profile, so the flow sees it as belonging to the selected
    // profile.
    VectorStore store;
    store.id = storeObject.value(QStringLiteral("id")).toString();
    store.name = storeObject.value(QStringLiteral("name")).toString();
    store.profileId = bench.profile.id;
    store.profileName = bench.profile.name;
    QVERIFY(!store.id.isEmpty());
    // Lists every account file as a profile file of this profile, so that the chosen ids are files
    // the view model knows about.
    QList<ProfileFile> listed;
    for (const QString &id : account) {
        ProfileFile file;
        file.id = id;
        file.profileId = bench.profile.id;
        listed.append(file);
    }
    vm.setProfileFiles(listed);
    vm.setVectorStores({store});
    // Ids at positions 10 to 509.
    const QStringList chosen = account.mid(10, 500);
    // Faults apply only to attaching files to a store.
    QVERIFY(bench.fixture.server.setFaults(
        unreliable(QStringLiteral("POST"), QStringLiteral("/v1/vector_stores/*/files"))));
    QVERIFY(bench.fixture.server.resetRecord());
    // Clears any earlier error, so the error compared at the end can only come from this batch.
    vm.setError(std::nullopt);

    AddToVectorStoreFlow &flow = bench.flows->addToVectorStore();
    QSignalSpy ended(&flow, &AddToVectorStoreFlow::batchEnded);
    flow.addFilesToVectorStore(chosen, FileType::profileFile, store);
    AddToStoreBatch *batch = flow.runningBatch();
    QVERIFY(batch);
    int completed = -1;
    int succeeded = -1;
    // Counters read at the batch's own end, as in the deletion test.
    connect(batch, &AddToStoreBatch::ended, batch, [&] {
        completed = batch->completed();
        succeeded = batch->succeeded();
    });
    QVERIFY(ended.wait(120000));

    const QSet<QString> chosenSet(chosen.cbegin(), chosen.cend());
    Attempts attempts;
    for (const TestServer::Request &request : bench.fixture.requests()) {
        if (request.method != QLatin1String("POST"))
            continue;
        // Every attach request targets this one store.
        QCOMPARE(request.path, QStringLiteral("/v1/vector_stores/%1/files").arg(store.id));
        // The attached file's id travels in the JSON body, not in the path.
        const QString id = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("file_id")).toString();
        QVERIFY2(chosenSet.contains(id), qPrintable(QStringLiteral("not chosen: ") + id));
        attempts.seen.insert(id);
        // Here only dropped connections are left out of the applied count. A 429 counts, so it is
        // held to the at-most-once check as well.
        if (request.fault != QLatin1String("drop"))
            ++attempts.applied[id];
        if (request.status >= 200 && request.status < 300)
            attempts.succeeded.insert(id);
    }
    for (auto it = attempts.applied.cbegin(); it != attempts.applied.cend(); ++it)
        QVERIFY2(it.value() <= 1, qPrintable(it.key()));
    QCOMPARE(attempts.seen, chosenSet);

    // All 500 chosen files were counted once.
    QCOMPARE(completed, 500);
    QCOMPARE(succeeded, int(attempts.succeeded.size()));
    QVERIFY2(succeeded < 500, "the fault plan should have refused some attachments");
    QSet<QString> attached;
    // The store's files are read afresh from the server. The snapshot taken earlier predates the
    // run.
    for (const QJsonValue &file : storeObject.isEmpty() ? QJsonArray()
                                                        : bench.fixture.server.accountState(kFlowsKey)
                                                              .value(QStringLiteral("vector_stores"))
                                                              .toArray()
                                                              .first()
                                                              .toObject()
                                                              .value(QStringLiteral("files"))
                                                              .toArray()) {
        const QJsonObject object = file.toObject();
        // Entries are keyed by "file_id" when present and by "id" otherwise.
        attached.insert(
            object.value(object.contains(QStringLiteral("file_id")) ? QStringLiteral("file_id") : QStringLiteral("id"))
                .toString());
    }
    // The store holds exactly the files whose attach got a 2xx, and no others.
    QCOMPARE(attached, attempts.succeeded);
    // The error reports the failures as 500 minus the successes. For example, 470 successes give
    // "Failed to add 30 of 500 files to the vector store", with code 1001.
    QCOMPARE(vm.error(),
             std::optional<ServiceError>(ServiceError{
                 QStringLiteral("com.vestrova"), 1001,
                 QStringLiteral("Failed to add %1 of 500 files to the vector store").arg(500 - succeeded)}));
    // The flow is idle afterwards and its overlay hidden.
    QVERIFY(!flow.isAddingToVectorStore());
    QVERIFY(bench.flows->progressOverlay().isHidden());
}

void FlowsReliabilityTest::uploads_20FilesOnAnUnreliableServer_leaveNoTemporaryFile()
{
    // Starts with no files, so the server's file count afterwards equals the number of successful
    // uploads.
    FlowsBench bench(generatedAccountSeed(0));
    QVERIFY2(bench.waitUntilReady(), qPrintable(bench.fixture.errorString()));
    // Each request is sent once (Qt's own resend on a closed keep-alive connection aside): this run
    // checks the counting under faults; the retried run has its own test.
    bench.fixture.vm->httpClient().setMaxRetries(0);
    bench.fixture.vm->setIsProfileFilesSelected(true);
    // Shown so the window-modal purpose sheet has a visible window to sit on.
    bench.host.show();
    // Faults apply only to the file upload POST.
    QVERIFY(bench.fixture.server.setFaults(unreliable(QStringLiteral("POST"), QStringLiteral("/v1/files"))));

    QTemporaryDir sources;
    QVERIFY(sources.isValid());
    QList<QUrl> urls;
    // Sixteen files of different sizes. For example, file-15.txt holds 1000 + 15 × 37 = 1555
    // bytes.
    for (int i = 0; i < 16; ++i) {
        const QString path = sources.filePath(QStringLiteral("file-%1.txt").arg(i));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000 + i * 37, char('a' + i)));
        urls.append(QUrl::fromLocalFile(path));
    }
    // Three files all named same.txt in different folders, to check that equal names do not
    // collide in the copies.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(QDir().mkpath(sources.filePath(QStringLiteral("dir-%1").arg(i))));
        const QString path = sources.filePath(QStringLiteral("dir-%1/same.txt").arg(i));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("copy number ") + QByteArray::number(i));
        // Inserted at 3, 8 and 13, while the list grows from 16 to 19, so they are spread among
        // the others.
        urls.insert(3 + i * 5, QUrl::fromLocalFile(path));
    }
    // Unreadable even for root: a link to nothing.
    const QString dangling = sources.filePath(QStringLiteral("gone.txt"));
    // A symbolic link whose target does not exist, so it cannot be read whatever the user's
    // rights.
    QVERIFY(QFile::link(sources.filePath(QStringLiteral("missing-target")), dangling));
    // Placed at position 10, giving 20 dropped URLs in all.
    urls.insert(10, QUrl::fromLocalFile(dangling));
    QCOMPARE(urls.size(), 20);

    UploadFlow &flow = bench.flows->upload();
    QSignalSpy ended(&flow, &UploadFlow::batchEnded);
    LogCapture log;
    // True means the drop was accepted and the purpose sheet will follow.
    QVERIFY(flow.handleFileDrop(urls));
    QTRY_VERIFY(flow.purposePicker());
    // Uploads with the sheet's default purpose.
    flow.purposePicker()->uploadButton()->click();
    QVERIFY(ended.wait(120000));

    QVERIFY(!flow.isUploading());
    // The cache root is empty again even though some uploads failed or lost their connection, so
    // every temporary copy was removed.
    QCOMPARE(
        QDir(UploadCacheDirectory::defaultRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
    // 19 copies: every source except the dangling link.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Created local copy of profile file at ")).size(), 19);
    // The link fails alone, with one error line naming it.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Error processing profile file gone.txt: ")).size(), 1);
    const int uploaded =
        int(log.linesStartingWith(QStringLiteral("DEBUG: Profile file uploaded successfully: ")).size());
    const int failed = int(log.linesStartingWith(QStringLiteral("DEBUG: Failed to upload profile file: ")).size());
    // Each of the 19 copies ends in exactly one outcome, success or failure.
    QCOMPARE(uploaded + failed, 19);
    // One summary line for the whole batch.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: All profile file uploads")).size(), 1);
    const QJsonArray files = bench.fixture.server.accountState(kFlowsKey).value(QStringLiteral("files")).toArray();
    // The server holds exactly as many files as were logged as uploaded.
    QCOMPARE(int(files.size()), uploaded);
}

QTEST_MAIN(FlowsReliabilityTest)
#include "flows_reliability.moc"

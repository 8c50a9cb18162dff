// The batch classes behind the file table's flows, driven without a window against
// quenfold-testserver: store-mode deletion runs and store uploads with their exact lines.

#include "LogCapture.h"
#include "ServiceFixture.h"
#include "viewmodel/DeleteBatchRunner.h"
#include "viewmodel/UploadBatch.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Shared by the seeded account, the profile the fixture adds and every accountState lookup.
const QString kKey = QStringLiteral("sk-flows-batches");

// Has the server generate the given number of files and one vector store with that many attached;
// 260 attaches all of them, 0 leaves the store empty.
QJsonObject seedWithStore(int files)
{
    return QJsonObject{{QStringLiteral("accounts"),
                        QJsonArray{QJsonObject{
                            {QStringLiteral("key"), kKey},
                            {QStringLiteral("generate"), QJsonObject{{QStringLiteral("files"), files},
                                                                     {QStringLiteral("vector_stores"), 1},
                                                                     {QStringLiteral("files_per_store"), files}}}}}}};
}

// Both seeds create exactly one store, so the first entry is it.
QJsonObject firstStore(TestServer &server)
{
    return server.accountState(kKey).value(QStringLiteral("vector_stores")).toArray().first().toObject();
}

// Store entries may name the file under file_id or id; file_id is preferred when present.
QStringList storeFileIds(TestServer &server)
{
    QStringList ids;
    for (const QJsonValue &file : firstStore(server).value(QStringLiteral("files")).toArray()) {
        const QJsonObject object = file.toObject();
        ids.append(
            object.value(object.contains(QStringLiteral("file_id")) ? QStringLiteral("file_id") : QStringLiteral("id"))
                .toString());
    }
    return ids;
}

} // namespace

class FlowsBatchesTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deleteRun_storeMode_printsVectorFileLines();
    void deleteRun_emptyList_endsAtOnce();
    void uploadBatch_store_copiesFailAndSucceed();
};

void FlowsBatchesTest::deleteRun_storeMode_printsVectorFileLines()
{
    // 260 files so deleting 250 leaves ten behind, showing only the given ids are removed.
    ServiceFixture fixture(seedWithStore(260));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Batches"), kKey);
    fixture.select(profile);
    // Waits until the view model has taken the selected profile's key, since the runner sends its
    // requests through it.
    QTRY_COMPARE(fixture.vm->apiKey(), kKey);
    const QString storeId = firstStore(fixture.server).value(QStringLiteral("id")).toString();
    const QStringList attached = storeFileIds(fixture.server);
    QCOMPARE(attached.size(), 260);

    LogCapture log;
    // The first 250 ids, targeting the store so deletions detach files instead of deleting them
    // from the account.
    DeleteBatchRunner run(*fixture.vm, attached.mid(0, 250), DeleteTarget::vectorStore(storeId));
    QSignalSpy ended(&run, &DeleteBatchRunner::ended);
    QSignalSpy remaining(&run, &DeleteBatchRunner::remainingChanged);
    run.start();
    // Still active right after start(): the work runs on the event loop, not inside the call.
    QVERIFY(run.isActive());
    QVERIFY(ended.wait(30000));
    // The ended flag is true because all 250 succeeded.
    QCOMPARE(ended.first().first().toBool(), true);
    QVERIFY(!run.isActive());

    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Starting deletion")),
             QStringList{QStringLiteral("DEBUG: Starting deletion of 250 vector store files")});
    // Batches hold at most 200: 250 - 200 = 50 remain after the first, 50 - 50 = 0 after the
    // second.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Processing batch")),
             (QStringList{QStringLiteral("DEBUG: Processing batch of 200 vector files, 50 files remaining"),
                          QStringLiteral("DEBUG: Processing batch of 50 vector files, 0 files remaining")}));
    QStringList deletedLines;
    // Progress is logged every 50: 50, 100, 150, 200 and 250.
    for (int processed = 50; processed <= 250; processed += 50)
        deletedLines.append(QStringLiteral("DEBUG: Deleted %1/250 vector files").arg(processed));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Deleted ")), deletedLines);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: All vector file batches processed")),
             QStringList{QStringLiteral("DEBUG: All vector file batches processed. Total: 250/250, Success: 250")});
    // remainingChanged fired five times, as many as the progress lines.
    QCOMPARE(remaining.size(), 5);
    QCOMPARE(run.processed(), 250);
    QCOMPARE(run.succeeded(), 250);
    QCOMPARE(run.remainingFilesToDelete(), 0);

    // Removed from the store only; the account keeps its files.
    QCOMPARE(storeFileIds(fixture.server), attached.mid(250));
    // The account still holds all 260 files.
    QCOMPARE(fixture.server.accountState(kKey).value(QStringLiteral("files")).toArray().size(), 260);
    for (const TestServer::Request &request : fixture.requests()) {
        if (request.method == QLatin1String("DELETE"))
            QVERIFY(request.path.startsWith(QStringLiteral("/v1/vector_stores/%1/files/").arg(storeId)));
    }
}

void FlowsBatchesTest::deleteRun_emptyList_endsAtOnce()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    LogCapture log;
    // An empty id list with a random profile target: nothing needs a real profile because nothing
    // is sent.
    DeleteBatchRunner run(*fixture.vm, {}, DeleteTarget::profile(QUuid::createUuid()));
    QSignalSpy ended(&run, &DeleteBatchRunner::ended);
    run.start();
    // ended is emitted inside start(), so the count is already one without waiting.
    QCOMPARE(ended.size(), 1);
    QVERIFY(!run.isActive());
    // Not even the starting line is logged for an empty run.
    QVERIFY(log.lines().isEmpty());
    QVERIFY(fixture.requests().isEmpty());
}

void FlowsBatchesTest::uploadBatch_store_copiesFailAndSucceed()
{
    // The store starts empty, so exactly one attached file afterwards means only notes.md got
    // through.
    ServiceFixture fixture(seedWithStore(0));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Batches"), kKey);
    fixture.select(profile);
    QTRY_COMPARE(fixture.vm->apiKey(), kKey);
    const QString storeId = firstStore(fixture.server).value(QStringLiteral("id")).toString();

    QTemporaryDir sources;
    QVERIFY(sources.isValid());
    const QString good = sources.filePath(QStringLiteral("notes.md"));
    QFile file(good);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# notes");
    file.close();
    // Never created, so copying it must fail while the other file proceeds.
    const QString missing = sources.filePath(QStringLiteral("missing.md"));

    LogCapture log;
    auto batch =
        UploadBatch::forVectorStore(*fixture.vm, {QUrl::fromLocalFile(good), QUrl::fromLocalFile(missing)}, storeId);
    QSignalSpy ended(batch.get(), &UploadBatch::ended);
    batch->start();
    // The batch directory holds the local copies while the upload runs and is removed when it
    // ends.
    const QString batchDir = batch->batchDirectory();
    QVERIFY(QFileInfo(batchDir).isDir());
    QVERIFY(ended.wait(30000));
    // false because one of the two files failed.
    QCOMPARE(ended.first().first().toBool(), false);
    QVERIFY(!QFileInfo::exists(batchDir));
    // The failed file counts as finished too.
    QCOMPARE(batch->finishedCount(), 2);

    const QStringList lines = log.lines();
    QCOMPARE(lines.first(), QStringLiteral("DEBUG: Starting upload of 2 files to vector store ") + storeId);
    // Only notes.md gets a local copy.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Created local copy of file at ")).size(), 1);
    QVERIFY(log.linesStartingWith(QStringLiteral("DEBUG: Created local copy of file at "))
                .first()
                .endsWith(QStringLiteral("/notes.md")));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Error processing file ")).size(), 1);
    // The error line names the file by its name, not its full path.
    QVERIFY(log.linesStartingWith(QStringLiteral("DEBUG: Error processing file "))
                .first()
                .startsWith(QStringLiteral("DEBUG: Error processing file missing.md: ")));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: File uploaded successfully: ")),
             QStringList{QStringLiteral("DEBUG: File uploaded successfully: notes.md")});
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: All uploads")),
             QStringList{QStringLiteral("DEBUG: All uploads completed")});
    QCOMPARE(storeFileIds(fixture.server).size(), 1);
}

QTEST_GUILESS_MAIN(FlowsBatchesTest)
#include "flows_batches.moc"

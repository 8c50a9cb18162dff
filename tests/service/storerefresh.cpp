// A store's own figures (file counts, usage) follow what the session changes in it: after files are added,
// removed or uploaded into it, the store is asked for again and its entry in the list replaced.

#include "viewmodel/StoreRefresh.h"

#include "ServiceFixture.h"
#include "viewmodel/AddToStoreBatch.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Key of the single seeded account and of the profile the fixture selects.
const QString kKey = QStringLiteral("sk-store-refresh");

// Every account file reports 100 bytes and the same creation time.
QJsonObject accountFile(const QString &id)
{
    return {
        {"id", id}, {"filename", id + ".txt"}, {"bytes", 100}, {"purpose", "assistants"}, {"created_at", 1700000000}};
}

// Every attached file reports usage_bytes 100.
QJsonObject storeFile(const QString &id)
{
    return {{"file_id", id}, {"status", "completed"}, {"usage_bytes", 100}};
}

// vs_a holds f1; vs_b holds f4. f2 and f3 are in no store.
QJsonObject seed()
{
    const QJsonArray files{accountFile("f1"), accountFile("f2"), accountFile("f3"), accountFile("f4")};
    const QJsonArray stores{
        QJsonObject{{"id", "vs_a"}, {"name", "A"}, {"created_at", 20}, {"files", QJsonArray{storeFile("f1")}}},
        QJsonObject{{"id", "vs_b"}, {"name", "B"}, {"created_at", 10}, {"files", QJsonArray{storeFile("f4")}}}};
    return {{"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"files", files}, {"vector_stores", stores}}}}};
}

// Searches a copy of the view model's store list, returning nullopt when the id is absent.
std::optional<VectorStore> listed(const ViewModel &vm, const QString &id)
{
    for (const VectorStore &store : vm.vectorStores()) {
        if (store.id == id)
            return store;
    }
    return std::nullopt;
}

// Returns -1 both for an absent store and for one without a file count.
qint64 countOf(const ViewModel &vm, const QString &id)
{
    const std::optional<VectorStore> store = listed(vm, id);
    return store && store->fileCount ? *store->fileCount : -1;
}

// Counts only GET requests on the exact single-store path, so list requests and requests for other
// stores are not counted.
int storeFetches(ServiceFixture &f, const QString &id)
{
    int count = 0;
    for (const TestServer::Request &request : f.requests()) {
        if (request.method == QStringLiteral("GET") && request.path == QStringLiteral("/v1/vector_stores/") + id)
            ++count;
    }
    return count;
}

} // namespace

class StoreRefreshTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void addedFiles_refreshTheStoreOnce();
    void removedFile_refreshesTheStore();
    void uploadIntoTheStore_refreshesIt();
    void failedRefresh_keepsTheEntry();
    void storeGoneFromTheList_isNotAddedBack();

private:
    std::unique_ptr<ServiceFixture> m_f;
    ApiProfile m_profile;
};

// Each test starts from a fresh fixture with the Work profile selected and both stores listed,
// vs_a with one file. The refresh delay is then set to 50 so pending refreshes fire soon.
void StoreRefreshTest::init()
{
    m_f = std::make_unique<ServiceFixture>(seed());
    QVERIFY2(m_f->isReady(), qPrintable(m_f->errorString()));
    m_profile = m_f->addProfile(QStringLiteral("Work"), kKey);
    m_f->select(m_profile);
    m_f->vm->fetchVectorStores(m_profile.id);
    QTRY_VERIFY(!m_f->vm->isLoadingStores() && m_f->vm->vectorStores().size() == 2);
    QCOMPARE(countOf(*m_f->vm, "vs_a"), 1);
    m_f->vm->storeRefresh().setDelay(50);
}

void StoreRefreshTest::cleanup()
{
    m_f.reset();
}

// Adding f2 and f3 raises vs_a from 1 to 3 files. The check waits until no refresh is pending, so
// a late second fetch would still be counted. Exactly one fetch and one debug line must result,
// and vs_b must stay unfetched at 1.
void StoreRefreshTest::addedFiles_refreshTheStoreOnce()
{
    const VectorStore store = *listed(*m_f->vm, "vs_a");
    auto *batch = new AddToStoreBatch(*m_f->vm, {"f2", "f3"}, FileType::profileFile, store, m_f->vm.get());
    QSignalSpy ended(batch, &AddToStoreBatch::ended);
    LogCapture log;
    batch->start();
    QVERIFY(ended.wait(10000));
    QTRY_COMPARE(countOf(*m_f->vm, "vs_a"), 3);
    QCOMPARE(listed(*m_f->vm, "vs_a")->usageBytes, 100);
    QTRY_VERIFY(!m_f->vm->storeRefresh().isPending("vs_a"));
    // Both additions ended in one refresh; the other store was not asked for.
    QCOMPARE(storeFetches(*m_f, "vs_a"), 1);
    QCOMPARE(storeFetches(*m_f, "vs_b"), 0);
    QCOMPARE(countOf(*m_f->vm, "vs_b"), 1);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Refreshed vector store")),
             QStringList(QStringLiteral("DEBUG: Refreshed vector store vs_a")));
}

// Removing f4 from vs_b must bring its count to 0 through the refresh, while vs_a keeps 1.
void StoreRefreshTest::removedFile_refreshesTheStore()
{
    bool done = false;
    bool succeeded = false;
    m_f->vm->deleteVectorFile({"f4"}, "vs_b", [&](bool ok) {
        done = true;
        succeeded = ok;
    });
    QTRY_VERIFY(done);
    QVERIFY(succeeded);
    QTRY_COMPARE(countOf(*m_f->vm, "vs_b"), 0);
    QCOMPARE(countOf(*m_f->vm, "vs_a"), 1);
}

// Writes a real file in a temporary directory and uploads it into vs_b. The count goes from 1 to
// 2; the longer timeout covers the upload.
void StoreRefreshTest::uploadIntoTheStore_refreshesIt()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("some notes");
    file.close();
    bool done = false;
    bool succeeded = false;
    m_f->vm->uploadFileToVectorStore(path, "vs_b", [&](bool ok) {
        done = true;
        succeeded = ok;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QVERIFY(succeeded);
    QTRY_COMPARE(countOf(*m_f->vm, "vs_b"), 2);
}

// The ghost copies vs_a under an id the server lacks, with a count of 7. Its refresh is fetched
// once and fails. The entry must keep 7, the list must keep 3 stores, and one debug line must be
// logged without setting the view model's error.
void StoreRefreshTest::failedRefresh_keepsTheEntry()
{
    // A store the list holds and the service does not know (deleted elsewhere).
    QList<VectorStore> stores = m_f->vm->vectorStores();
    VectorStore ghost = stores.first();
    ghost.id = QStringLiteral("vs_ghost");
    ghost.fileCount = 7;
    stores.append(ghost);
    m_f->vm->setVectorStores(stores);
    LogCapture log;
    m_f->vm->noteStoreChanged("vs_ghost", m_profile.id);
    QTRY_VERIFY(!m_f->vm->storeRefresh().isPending("vs_ghost"));
    QCOMPARE(storeFetches(*m_f, "vs_ghost"), 1);
    QCOMPARE(countOf(*m_f->vm, "vs_ghost"), 7);
    QCOMPARE(m_f->vm->vectorStores().size(), 3);
    const QStringList lines = log.linesStartingWith(QStringLiteral("DEBUG: Could not refresh vector store vs_ghost: "));
    QCOMPARE(lines.size(), 1);
    QVERIFY(!m_f->vm->error());
}

// Queues a refresh for vs_a, then removes vs_a from the list before the refresh fires. The fetch
// still happens once, but its result must not put vs_a back, leaving one store.
void StoreRefreshTest::storeGoneFromTheList_isNotAddedBack()
{
    m_f->vm->noteStoreChanged("vs_a", m_profile.id);
    QList<VectorStore> stores = m_f->vm->vectorStores();
    stores.removeAll(*listed(*m_f->vm, "vs_a"));
    m_f->vm->setVectorStores(stores);
    QTRY_VERIFY(!m_f->vm->storeRefresh().isPending("vs_a"));
    QCOMPARE(storeFetches(*m_f, "vs_a"), 1);
    QVERIFY(!listed(*m_f->vm, "vs_a"));
    QCOMPARE(m_f->vm->vectorStores().size(), 1);
}

// Runs the test without a GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(StoreRefreshTest)
#include "storerefresh.moc"

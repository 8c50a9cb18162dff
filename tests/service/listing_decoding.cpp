// Pages are decoded on worker threads and handed back to the thread that asked; a listing whose owner
// is gone, or whose request was replaced, while its page is decoded never applies it.

#include "ServiceFixture.h"
#include "api/HttpClient.h"
#include "api/LoadingFlag.h"
#include "api/PagedListing.h"
#include "model/ResponseFormats.h"

#include <QJsonArray>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <memory>

namespace {

// API key the seeded account is registered under; every request these tests send authenticates
// with it.
const QString key = QStringLiteral("sk-test-decoding");

// Builds a test-server seed holding one account under key whose "generate" entry carries the given
// file count; with seed(25), decodesOffTheCallingThread expects exactly 25 distinct ids back.
QJsonObject seed(int files)
{
    return QJsonObject{
        {QStringLiteral("accounts"),
         QJsonArray{QJsonObject{{QStringLiteral("key"), key},
                                {QStringLiteral("generate"), QJsonObject{{QStringLiteral("files"), files}}}}}}};
}

// Occupies every thread of the decoding pool until released, so a page handed to it waits in its queue.
class DecodingPoolBlock final
{
public:
    // The thread limit is read once here, and one blocking task is started per thread, so the
    // count of tasks to hold and later free stays fixed.
    DecodingPoolBlock() : m_threads(PagedListing::decodingPool().maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i) {
            // Each task reports that it is running and then parks on m_release until release()
            // frees it.
            PagedListing::decodingPool().start([this] {
                m_started.release();
                m_release.acquire();
            });
        }
        // Waits until every task is actually running, so on return no pool thread is free and any
        // page queued afterwards must wait.
        m_started.acquire(m_threads);
    }
    // Releasing in the destructor means a check that returns early from a test still lets the pool
    // run again.
    ~DecodingPoolBlock() { release(); }
    DecodingPoolBlock(const DecodingPoolBlock &) = delete;
    DecodingPoolBlock &operator=(const DecodingPoolBlock &) = delete;

    // Lets the pool run again and waits until everything queued meanwhile has run.
    void release()
    {
        // A second call, such as the destructor's after an explicit release, does nothing.
        if (m_released)
            return;
        m_released = true;
        m_release.release(m_threads);
        // Only the pool's own work is waited for; what a decode hands back to the test thread
        // still needs that thread's event loop, which the tests drive afterwards.
        PagedListing::decodingPool().waitForDone();
    }

private:
    // Number of blocking tasks started, and so the count each semaphore is acquired or released
    // by.
    int m_threads;
    bool m_released = false;
    // m_started counts tasks that have begun running; m_release holds them until release().
    QSemaphore m_started;
    QSemaphore m_release;
};

// The first line shows that an HTTP 200 answer reached the client; the second shows that a profile
// files page was applied.
const QString answerArrived = QStringLiteral("DEBUG: HTTP status code: 200");
const QString pageApplied = QStringLiteral("DEBUG: Profile files pagination info:");

} // namespace

class ListingDecodingTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesOffTheCallingThread();
    void ownerDestroyedWhileDecoding();
    void requestReplacedWhileDecoding();
};

// Drives PagedListing directly: decode records its thread and fills the page's ids, and apply
// records its thread, copies the kept ids and finishes the request.
void ListingDecodingTest::decodesOffTheCallingThread()
{
    TestServer server(seed(25));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    HttpClient client;
    QObject context;
    bool loading = false;
    // The flag reports its state through this callback into loading, so the test sees it turn on
    // at fetch and off again after finish.
    auto flag = std::make_shared<LoadingFlag>([&loading](bool on) { loading = on; });
    auto listing = std::make_shared<PagedListing>(flag, nullptr);

    QThread *const caller = QThread::currentThread();
    QThread *decodedOn = nullptr;
    QThread *appliedOn = nullptr;
    QStringList appliedIds;
    PagedListing::Handlers handlers;
    handlers.decode = [&decodedOn](const HttpResponse &response,
                                   PagedListing::Page *page) -> std::optional<ServiceError> {
        decodedOn = QThread::currentThread();
        // Runs on a pool thread, so it only writes into page and decodedOn; anything that touches
        // the listing waits for apply.
        const DecodeResult<ProfileFilesResponse> decoded = decodeProfileFilesResponse(response.body);
        if (!decoded)
            return decoded.error();
        for (const ProfileFileData &entry : decoded->data)
            page->ids.append(entry.id);
        page->hasMore = decoded->hasMore;
        return std::nullopt;
    };
    // kept holds indices into page.ids, so only the entries it names are copied into appliedIds.
    handlers.apply = [&](const PagedListing::Request &request, const PagedListing::Page &page,
                         const QList<qsizetype> &kept, bool) {
        appliedOn = QThread::currentThread();
        for (const qsizetype index : kept)
            appliedIds.append(page.ids.at(index));
        // Without finish the loading flag would stay on and the final check would fail.
        listing->finish(request);
    };
    // Any failure ends the test with the service error's description.
    handlers.failed = [](const PagedListing::Request &, const ServiceError &error, const HttpResponse *) {
        QFAIL(qPrintable(error.description));
    };

    // The Request token returned here is what fetch, apply and finish all refer to.
    const PagedListing::Request request = listing->startFirstPage(QStringLiteral("files"));
    listing->fetch(client, request, QUrl(server.baseUrlText() + QStringLiteral("/v1/files")), key, &context,
                   std::move(handlers));
    // loading is already true right after fetch returns, before any answer arrives.
    QVERIFY(loading);
    // QTRY_VERIFY spins the event loop, which is what lets the decoded page be handed back to this
    // thread and applied.
    QTRY_VERIFY(appliedOn);
    QVERIFY(decodedOn);
    QVERIFY(decodedOn != caller);
    QCOMPARE(appliedOn, caller);
    QCOMPARE(appliedIds.size(), 25);
    // The set's size matching 25 shows that none of the applied ids repeats.
    QCOMPARE(QSet<QString>(appliedIds.cbegin(), appliedIds.cend()).size(), 25);
    QVERIFY(!loading);
}

// A page is held in the blocked pool while the view model that owns its listing is reset; once
// decoding is allowed, the page must not be applied.
void ListingDecodingTest::ownerDestroyedWhileDecoding()
{
    ServiceFixture f(seed(500));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Work"), key);
    f.select(profile);

    LogCapture log;
    // The block exists before the fetch, so the answer's page is queued rather than decoded.
    DecodingPoolBlock block;
    f.vm->fetchProfileFiles(profile.id, false);
    // With 500 files the wait is up to 30 s; the 200 log line shows that the answer arrived while
    // its decode still cannot start.
    QTRY_VERIFY_WITH_TIMEOUT(log.lines().contains(answerArrived), 30000);
    // The page waits in the pool's queue; its listing's owner goes away before it is decoded.
    f.vm.reset();
    // Lets the queued decode run and waits until it has finished.
    block.release();
    // Posted events, then deferred deletions, then everything else are delivered, so any handoff
    // from the decode would have reached this thread before the check.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // No pagination line means the page was never applied once its owner was gone.
    QVERIFY(!log.lines().contains(pageApplied));
}

// Two fetches run while the pool is blocked, so the first answer is still waiting to be decoded
// when the second request replaces it; only the second may be applied.
void ListingDecodingTest::requestReplacedWhileDecoding()
{
    ServiceFixture f(seed(500));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Work"), key);
    f.select(profile);

    LogCapture log;
    {
        DecodingPoolBlock block;
        // The first fetch's page is queued behind the blocking tasks.
        f.vm->fetchProfileFiles(profile.id, false);
        QTRY_VERIFY_WITH_TIMEOUT(log.lines().contains(answerArrived), 30000);
        // A new listing starts while the first answer is still being read.
        f.vm->fetchProfileFiles(profile.id, false);
        // Both answers have arrived; when the block leaves scope at the closing brace, both queued
        // decodes run.
        QTRY_COMPARE_WITH_TIMEOUT(log.lines().count(answerArrived), 2, 30000);
    }
    // The listing is finished only once the surviving request's page has been applied.
    QTRY_VERIFY_WITH_TIMEOUT(!f.vm->isLoadingProfileFiles(), 30000);
    // Exactly one page was applied, and exactly one outdated answer was ignored, logged with the
    // profile's name.
    QCOMPARE(log.lines().count(pageApplied), 1);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Ignoring outdated profile files answer")),
             QStringList(QStringLiteral("DEBUG: Ignoring outdated profile files answer for profile Work")));
    // The list holds all 500 files, taken from the second request alone.
    QCOMPARE(f.vm->profileFiles().size(), 500);
    QVERIFY(!f.vm->error());
}

QTEST_GUILESS_MAIN(ListingDecodingTest)
#include "listing_decoding.moc"

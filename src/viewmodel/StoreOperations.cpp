/*
 * Sends the vector-store requests of one service account, whose base URL and key are fixed at
 * construction: create, rename, fetch, search, paged file content and store deletion. Results go
 * to a completion; when no valid URL can be formed, the failure is posted on a zero-delay timer so
 * the completion runs after the call has returned. Deleting a store with its files runs in two
 * stages. planStoreDeletion pages through all stores and then through each store's files,
 * splitting the target's files into those other stores hold and those to delete. deleteStore then
 * hands the latter to a DeleteBatchRunner and removes the store only if none failed. m_busy,
 * m_cancelled and m_runner allow one deletion at a time and let cancel stop either stage.
 */
#include "viewmodel/StoreOperations.h"

#include "api/HttpClient.h"
#include "api/LoadingFlag.h"
#include "api/PagedListing.h"
#include "api/RequestWindow.h"
#include "api/ServiceRequests.h"
#include "model/BaseUrl.h"
#include "util/Log.h"
#include "util/UrlEncoding.h"
#include "viewmodel/DeleteBatchRunner.h"
#include "viewmodel/FailureReason.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

namespace {

// Listings of the deletion plan ask for the largest page the service gives.
const QString kPageLimit = QStringLiteral("limit=100");
// A store file's text is followed for at most this many pages.
constexpr int kMaxContentPages = 1000;

// Status 0 marks a failure with no HTTP status (bad URL, cancellation, transport error); callers
// pass 200 when a successful answer could not be decoded.
template <typename T> OperationResult<T> failed(int status, const QString &message)
{
    OperationResult<T> result;
    result.failure = {status, message};
    return result;
}

template <typename T> OperationResult<T> succeeded(T value)
{
    OperationResult<T> result;
    result.value = std::move(value);
    return result;
}

QString cancelledText()
{
    return QObject::tr("Cancelled");
}

// Turns a filter value typed as text into the JSON type the service compares with. Example: " true
// " gives the boolean true, " 42 " gives the number 42, and "abc" stays the string "abc",
// untrimmed. An empty text is not a number and is sent as an empty string.
QJsonValue typedValue(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == QLatin1String("true") || trimmed == QLatin1String("false"))
        return trimmed == QLatin1String("true");
    bool isNumber = false;
    const double number = trimmed.toDouble(&isNumber);
    if (isNumber)
        return number;
    return text;
}

} // namespace

// State of one planning run, shared by every callback of that run through a shared_ptr, so it
// lives as long as a request is pending. storeIndex points into stores. storeFiles gathers the
// target store's own file ids. holders maps a file id to the names, or the ids when unnamed, of
// the other stores that hold it.
struct StoreOperations::Listing
{
    QString storeId;
    Completion<StoreDeletionPlan> done;
    std::shared_ptr<PagedListing> paging;
    QList<QPair<QString, QString>> stores; // id, name
    int storeIndex = 0;
    QStringList storeFiles;
    QHash<QString, QStringList> holders;
};

// The names the search filter accepts as its "type".
QStringList AttributeFilter::comparisons()
{
    return {QStringLiteral("eq"),  QStringLiteral("ne"), QStringLiteral("gt"),
            QStringLiteral("gte"), QStringLiteral("lt"), QStringLiteral("lte")};
}

StoreOperations::StoreOperations(HttpClient &client, const QString &baseUrl, const QString &apiKey, QObject *parent)
    : QObject(parent), m_client(client), m_baseUrl(cleanBaseUrl(baseUrl)), m_apiKey(apiKey)
{}

StoreOperations::~StoreOperations() = default;

std::optional<QUrl> StoreOperations::urlOf(const QString &path) const
{
    return urlFromComposedText(m_baseUrl + path);
}

// A transport error is reported as status 0 even if a status code came with it, and so is a
// missing status.
OperationFailure StoreOperations::failureOf(const HttpResponse &response)
{
    return {response.hasTransportError() ? 0 : response.statusCode.value_or(0), failureReason(response)};
}

bool StoreOperations::isBusy() const
{
    return m_busy;
}

// A listing request already sent still completes; the flag is read when the next page or store is
// about to be asked for, and when the batch ends.
void StoreOperations::cancel()
{
    m_cancelled = true;
    if (m_runner)
        m_runner->cancel();
}

// The result count is clamped to 1..50, so 0 becomes 1 and 80 becomes 50. A filter is sent only
// when it has a key.
QByteArray StoreOperations::searchBody(const QString &query, int maxResults, bool rewriteQuery,
                                       const std::optional<AttributeFilter> &filter)
{
    QJsonObject body{{QStringLiteral("query"), query},
                     {QStringLiteral("max_num_results"), std::clamp(maxResults, 1, 50)},
                     {QStringLiteral("rewrite_query"), rewriteQuery}};
    if (filter && !filter->key.isEmpty())
        body.insert(QStringLiteral("filters"), QJsonObject{{QStringLiteral("type"), filter->comparison},
                                                           {QStringLiteral("key"), filter->key},
                                                           {QStringLiteral("value"), typedValue(filter->value)}});
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// file_ids is left out when no files are given, and expires_after when expiryDays is zero or
// negative.
void StoreOperations::createStore(const QString &name, const QStringList &fileIds, int expiryDays,
                                  Completion<StoreData> done)
{
    QJsonObject body{{QStringLiteral("name"), name}};
    if (!fileIds.isEmpty())
        body.insert(QStringLiteral("file_ids"), QJsonArray::fromStringList(fileIds));
    if (expiryDays > 0)
        body.insert(QStringLiteral("expires_after"),
                    QJsonObject{{QStringLiteral("anchor"), QStringLiteral("last_active_at")},
                                {QStringLiteral("days"), expiryDays}});
    const std::optional<QUrl> url = urlOf(QStringLiteral("/v1/vector_stores"));
    if (!url) {
        QTimer::singleShot(0, this, [done] { done(failed<StoreData>(0, tr("The base URL is not valid"))); });
        return;
    }
    sendJsonPost(m_client, *url, m_apiKey, QJsonDocument(body).toJson(QJsonDocument::Compact), this,
                 [done](const HttpResponse &response) { answerStore(response, done); });
}

void StoreOperations::renameStore(const QString &storeId, const QString &name, Completion<StoreData> done)
{
    const std::optional<QUrl> url = urlOf(QStringLiteral("/v1/vector_stores/") + encodePathComponent(storeId));
    if (!url) {
        QTimer::singleShot(0, this, [done] { done(failed<StoreData>(0, tr("The base URL is not valid"))); });
        return;
    }
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("name"), name}}).toJson(QJsonDocument::Compact);
    sendJsonPost(m_client, *url, m_apiKey, body, this,
                 [done](const HttpResponse &response) { answerStore(response, done); });
}

void StoreOperations::fetchStore(const QString &storeId, Completion<StoreData> done)
{
    const std::optional<QUrl> url = urlOf(QStringLiteral("/v1/vector_stores/") + encodePathComponent(storeId));
    if (!url) {
        QTimer::singleShot(0, this, [done] { done(failed<StoreData>(0, tr("The base URL is not valid"))); });
        return;
    }
    sendGet(m_client, *url, m_apiKey, this, [done](const HttpResponse &response) { answerStore(response, done); });
}

// A failed answer keeps its status and reason. A successful answer whose body does not decode is
// reported with status 200 and the decoder's description.
void StoreOperations::answerStore(const HttpResponse &response, const Completion<StoreData> &done)
{
    if (!response.isSuccess()) {
        const OperationFailure failure = failureOf(response);
        done(failed<StoreData>(failure.status, failure.message));
        return;
    }
    const DecodeResult<StoreData> store = decodeStoreObject(response.body);
    done(store ? succeeded(store.value()) : failed<StoreData>(200, store.error().description));
}

void StoreOperations::searchStore(const QString &storeId, const QString &query, int maxResults, bool rewriteQuery,
                                  const std::optional<AttributeFilter> &filter, Completion<SearchResultsPage> done)
{
    const std::optional<QUrl> url =
        urlOf(QStringLiteral("/v1/vector_stores/") + encodePathComponent(storeId) + QStringLiteral("/search"));
    if (!url) {
        QTimer::singleShot(0, this, [done] { done(failed<SearchResultsPage>(0, tr("The base URL is not valid"))); });
        return;
    }
    sendJsonPost(m_client, *url, m_apiKey, searchBody(query, maxResults, rewriteQuery, filter), this,
                 [done](const HttpResponse &response) {
                     if (!response.isSuccess()) {
                         const OperationFailure failure = failureOf(response);
                         done(failed<SearchResultsPage>(failure.status, failure.message));
                         return;
                     }
                     const DecodeResult<SearchResultsPage> page = decodeSearchResultsPage(response.body);
                     done(page ? succeeded(page.value()) : failed<SearchResultsPage>(200, page.error().description));
                 });
}

// Follows the content pages by their page token and collects the texts of every page into one
// list. texts and asked are shared by all pages of this call, and asked holds the tokens already
// requested.
void StoreOperations::fetchStoreFileContent(const QString &storeId, const QString &fileId, Completion<QStringList> done)
{
    const QString path = QStringLiteral("/v1/vector_stores/") + encodePathComponent(storeId) +
                         QStringLiteral("/files/") + encodePathComponent(fileId) + QStringLiteral("/content");
    auto texts = std::make_shared<QStringList>();
    auto asked = std::make_shared<QSet<QString>>();
    auto fetchPage = std::make_shared<std::function<void(const QString &)>>();
    // The function holds itself only through a weak reference, so it is freed with the last answer.
    std::weak_ptr<std::function<void(const QString &)>> weakFetch = fetchPage;
    *fetchPage = [this, path, texts, asked, done, weakFetch](const QString &token) {
        QString text = m_baseUrl + path;
        // Only later pages carry a token; it is percent-encoded so it stays a single query value.
        if (!token.isEmpty())
            text += QStringLiteral("?page=") + QString::fromUtf8(QUrl::toPercentEncoding(token));
        const std::optional<QUrl> url = urlFromComposedText(text);
        if (!url) {
            done(failed<QStringList>(0, tr("The base URL is not valid")));
            return;
        }
        // The strong reference taken here is captured by the answer handler, which keeps the
        // function alive until the next page is asked for. When an answer ends the loop, the last
        // reference goes and the function is freed.
        auto keep = weakFetch.lock();
        sendGet(m_client, *url, m_apiKey, this, [texts, asked, done, keep](const HttpResponse &response) {
            if (!response.isSuccess()) {
                const OperationFailure failure = failureOf(response);
                done(failed<QStringList>(failure.status, failure.message));
                return;
            }
            const DecodeResult<FileContentPage> page = decodeFileContentPage(response.body);
            if (!page) {
                done(failed<QStringList>(200, page.error().description));
                return;
            }
            *texts += page->texts;
            // A missing next token counts as empty and ends the loop with the texts gathered so
            // far, as a success. The first page is asked for without a token, so at most 1000
            // tokens are followed after it.
            const QString next = page->nextPage.value_or(QString());
            // A server that hands out the same token twice, or no end, is not followed for ever.
            if (!page->hasMore || next.isEmpty() || asked->contains(next) || asked->size() >= kMaxContentPages) {
                done(succeeded(*texts));
                return;
            }
            asked->insert(next);
            (*keep)(next);
        });
    };
    (*fetchPage)(QString());
}

// Refuses while another plan or deletion is running. The wrapped completion clears m_busy before
// calling done, so the caller may start a deletion from inside it. The run's PagedListing is given
// a loading flag whose callback does nothing.
void StoreOperations::planStoreDeletion(const QString &storeId, Completion<StoreDeletionPlan> done)
{
    if (m_busy) {
        QTimer::singleShot(
            0, this, [done] { done(failed<StoreDeletionPlan>(0, tr("Another store deletion is still running"))); });
        return;
    }
    m_busy = true;
    m_cancelled = false;
    auto listing = std::make_shared<Listing>();
    listing->storeId = storeId;
    listing->done = [this, done](const OperationResult<StoreDeletionPlan> &result) {
        m_busy = false;
        done(result);
    };
    listing->paging = std::make_shared<PagedListing>(std::make_shared<LoadingFlag>([](bool) {}), nullptr);
    listStoresForPlan(listing, QString());
}

// Lists the account's stores page by page; after is the last id of the previous page and is empty
// for the first page. When PagedListing gives no request or no URL can be formed, the whole plan
// fails.
void StoreOperations::listStoresForPlan(const std::shared_ptr<Listing> &listing, const QString &after)
{
    if (m_cancelled) {
        listing->done(failed<StoreDeletionPlan>(0, cancelledText()));
        return;
    }
    std::optional<PagedListing::Request> request;
    if (after.isEmpty())
        request = listing->paging->startFirstPage(QStringLiteral("vector stores of the account"));
    else
        request = listing->paging->startNextPage(after);
    QString path = QStringLiteral("/v1/vector_stores?") + kPageLimit;
    if (!after.isEmpty())
        path += QStringLiteral("&after=") + QString::fromUtf8(QUrl::toPercentEncoding(after));
    const std::optional<QUrl> url = urlOf(path);
    if (!request || !url) {
        listing->done(failed<StoreDeletionPlan>(0, tr("The stores of the account could not be listed")));
        return;
    }
    // Shared between decode and apply, because a page carries only ids and apply needs the store
    // names at the positions PagedListing keeps.
    auto stores = std::make_shared<QList<StoreData>>();
    PagedListing::Handlers handlers;
    handlers.decode = [stores](const HttpResponse &response, PagedListing::Page *page) -> std::optional<ServiceError> {
        const DecodeResult<VectorStoresResponse> decoded = decodeVectorStoresResponse(response.body);
        if (!decoded)
            return decoded.error();
        *stores = decoded->data;
        for (const StoreData &store : decoded->data)
            page->ids.append(store.id);
        page->firstId = decoded->firstId;
        page->lastId = decoded->lastId;
        page->hasMore = decoded->hasMore;
        return std::nullopt;
    };
    handlers.failed = [listing](const PagedListing::Request &, const ServiceError &error,
                                const HttpResponse *response) {
        listing->done(response ? failed<StoreDeletionPlan>(failureOf(*response).status, failureOf(*response).message)
                               : failed<StoreDeletionPlan>(0, error.description));
    };
    handlers.apply = [this, listing, stores](const PagedListing::Request &request, const PagedListing::Page &page,
                                             const QList<qsizetype> &kept, bool hasMore) {
        listing->paging->finish(request);
        for (const qsizetype position : kept)
            listing->stores.append({stores->at(position).id, stores->at(position).name});
        Q_EMIT listingProgress(0, int(listing->stores.size()));
        // Another page is asked for only when the service says there is more and the page has a
        // last id; more without a last id ends the store listing here.
        if (hasMore && page.lastId) {
            listStoresForPlan(listing, *page.lastId);
            return;
        }
        const bool listed = std::any_of(listing->stores.cbegin(), listing->stores.cend(),
                                        [&](const auto &store) { return store.first == listing->storeId; });
        // A store made a moment ago may not be listed yet; its own files are asked for all the same.
        if (!listed)
            listing->stores.append({listing->storeId, QString()});
        // The file listing starts over from the first store, so the target store's files are read
        // wherever it appears in the list.
        listing->storeIndex = 0;
        listNextStoreFiles(listing, QString());
    };
    listing->paging->fetch(m_client, *request, *url, m_apiKey, this, std::move(handlers));
}

// Walks the listed stores one at a time and pages through each store's files before moving on.
// Once storeIndex reaches the end, the plan is built.
void StoreOperations::listNextStoreFiles(const std::shared_ptr<Listing> &listing, const QString &after)
{
    if (m_cancelled) {
        listing->done(failed<StoreDeletionPlan>(0, cancelledText()));
        return;
    }
    if (listing->storeIndex >= listing->stores.size()) {
        finishPlan(listing);
        return;
    }
    // Named copies rather than a structured binding: the lambdas below capture them.
    const QString storeId = listing->stores.at(listing->storeIndex).first;
    const QString storeName = listing->stores.at(listing->storeIndex).second;
    std::optional<PagedListing::Request> request;
    if (after.isEmpty())
        request = listing->paging->startFirstPage(QStringLiteral("vector files of store ") + storeId);
    else
        request = listing->paging->startNextPage(after);
    QString path =
        QStringLiteral("/v1/vector_stores/") + encodePathComponent(storeId) + QStringLiteral("/files?") + kPageLimit;
    if (!after.isEmpty())
        path += QStringLiteral("&after=") + QString::fromUtf8(QUrl::toPercentEncoding(after));
    const std::optional<QUrl> url = urlOf(path);
    if (!request || !url) {
        listing->done(failed<StoreDeletionPlan>(0, tr("The files of a store could not be listed")));
        return;
    }
    PagedListing::Handlers handlers;
    handlers.decode = [](const HttpResponse &response, PagedListing::Page *page) -> std::optional<ServiceError> {
        const DecodeResult<VectorFilesResponse> decoded = decodeVectorFilesResponse(response.body);
        if (!decoded)
            return decoded.error();
        for (const FileData &file : decoded->data)
            page->ids.append(file.id);
        page->firstId = decoded->firstId;
        page->lastId = decoded->lastId;
        page->hasMore = decoded->hasMore;
        return std::nullopt;
    };
    handlers.failed = [this, listing, storeId](const PagedListing::Request &, const ServiceError &error,
                                               const HttpResponse *response) {
        // Another store deleted while listing holds nothing any more; only the store itself must list.
        if (response && response->statusCode == 404 && storeId != listing->storeId) {
            ++listing->storeIndex;
            listNextStoreFiles(listing, QString());
            return;
        }
        // Any other failure, including a 404 for the target store itself, ends the plan with that
        // failure.
        listing->done(response ? failed<StoreDeletionPlan>(failureOf(*response).status, failureOf(*response).message)
                               : failed<StoreDeletionPlan>(0, error.description));
    };
    handlers.apply = [this, listing, storeId, storeName](const PagedListing::Request &request,
                                                         const PagedListing::Page &page, const QList<qsizetype> &kept,
                                                         bool hasMore) {
        listing->paging->finish(request);
        // Only the positions PagedListing keeps are used. Example: a file f listed in the target
        // and in a store named "Docs" gives storeFiles [..., f] and holders[f] = ["Docs"].
        for (const qsizetype position : kept) {
            const QString &fileId = page.ids.at(position);
            if (storeId == listing->storeId)
                listing->storeFiles.append(fileId);
            else
                listing->holders[fileId].append(storeName.isEmpty() ? storeId : storeName);
        }
        if (hasMore && page.lastId) {
            listNextStoreFiles(listing, *page.lastId);
            return;
        }
        ++listing->storeIndex;
        // Reports how many stores have been read out of all of them, the target included.
        Q_EMIT listingProgress(listing->storeIndex, int(listing->stores.size()));
        listNextStoreFiles(listing, QString());
    };
    listing->paging->fetch(m_client, *request, *url, m_apiKey, this, std::move(handlers));
}

// Example: storeFiles [a, b, c] with holders {b: ["Docs"]} gives keptFiles {b: ["Docs"]} and
// filesToDelete [a, c]. Files that other stores hold are kept so those stores still have them.
void StoreOperations::finishPlan(const std::shared_ptr<Listing> &listing)
{
    StoreDeletionPlan plan;
    plan.storeId = listing->storeId;
    plan.storeFiles = listing->storeFiles;
    for (const QString &fileId : std::as_const(listing->storeFiles)) {
        const auto holder = listing->holders.constFind(fileId);
        if (holder != listing->holders.constEnd())
            plan.keptFiles.insert(fileId, *holder);
        else
            plan.filesToDelete.append(fileId);
    }
    logLine(QStringLiteral("DEBUG: Deletion plan for store %1: %2 files, %3 to delete, %4 held by other stores")
                .arg(plan.storeId)
                .arg(plan.storeFiles.size())
                .arg(plan.filesToDelete.size())
                .arg(plan.keptFiles.size()));
    listing->done(succeeded(plan));
}

// Without files, an empty plan goes straight to deleting the store. With files, the plan comes
// first, and a failed plan is reported with cancelled set from m_cancelled at that moment.
void StoreOperations::deleteStore(const QString &storeId, bool alsoDeleteFiles,
                                  std::function<void(const StoreDeletionOutcome &)> done)
{
    if (!alsoDeleteFiles) {
        StoreDeletionPlan plan;
        plan.storeId = storeId;
        deleteStore(plan, std::move(done));
        return;
    }
    planStoreDeletion(storeId, [this, done](const OperationResult<StoreDeletionPlan> &plan) {
        if (!plan.ok()) {
            StoreDeletionOutcome outcome;
            outcome.cancelled = m_cancelled;
            outcome.failure = plan.failure;
            done(outcome);
            return;
        }
        deleteStore(*plan.value, done);
    });
}

// Deletes one file for the batch runner. The retry rule and request window come from the runner's
// options and are passed on to the client unchanged. failedReason is called before
// completion(false), so the reason is in place when the runner learns of the failure.
void StoreOperations::sendDeletion(const QString &fileId, const std::function<void(bool)> &completion,
                                   const std::function<bool()> &mayRetry,
                                   const std::function<void(const QString &)> &failedReason,
                                   const std::shared_ptr<RequestWindow> &window)
{
    const std::optional<QUrl> url = urlOf(QStringLiteral("/v1/files/") + encodePathComponent(fileId));
    if (!url) {
        QTimer::singleShot(0, this, [completion, failedReason] {
            failedReason(tr("The base URL is not valid"));
            completion(false);
        });
        return;
    }
    HttpClient::SendOptions options;
    options.rateLimitIsFlowControl = true;
    options.window = window;
    options.mayRetry = mayRetry;
    sendDelete(m_client, *url, m_apiKey, this, options, [completion, failedReason](const HttpResponse &response) {
        // A file the plan listed and the service no longer finds is gone, which is what was asked.
        if (response.isSuccess() || (!response.hasTransportError() && response.statusCode == 404)) {
            completion(true);
            return;
        }
        failedReason(failureReason(response));
        completion(false);
    });
}

// Refuses only while a batch runner exists; it sets m_busy and resets m_cancelled itself.
// keptFiles is counted up front so every outcome reports it. An empty filesToDelete skips the
// batch.
void StoreOperations::deleteStore(const StoreDeletionPlan &plan, std::function<void(const StoreDeletionOutcome &)> done)
{
    if (m_runner) {
        QTimer::singleShot(0, this, [done] {
            StoreDeletionOutcome outcome;
            outcome.failure = {0, tr("Another store deletion is still running")};
            done(outcome);
        });
        return;
    }
    m_busy = true;
    m_cancelled = false;
    StoreDeletionOutcome start;
    start.keptFiles = int(plan.keptFiles.size());
    if (plan.filesToDelete.isEmpty()) {
        deleteStoreItself(plan, start, done);
        return;
    }
    DeleteTarget target = DeleteTarget::profile(QUuid());
    target.sender = RequestProfile{QUuid(), m_apiKey, m_baseUrl};
    // A QPointer, so a deletion the runner asks for after this object is gone reports failure
    // instead of using a dangling pointer.
    const QPointer<StoreOperations> self(this);
    auto deleter = [self](const QString &id, const std::function<void(bool)> &completion,
                          const DeletionOptions &options) {
        if (!self) {
            completion(false);
            return;
        }
        self->sendDeletion(
            id, completion, options.mayRetry,
            [failed = options.failed](const QString &reason) {
                if (failed)
                    failed(reason);
            },
            options.window);
    };
    // The runner is parented to this object, and m_runner marks a batch in flight until ended
    // clears it.
    auto *runner = new DeleteBatchRunner(deleter, plan.filesToDelete, target, this);
    m_runner = runner;
    connect(runner, &DeleteBatchRunner::remainingChanged, this,
            [this, runner](int) { Q_EMIT deletionProgress(runner->processed(), runner->total()); });
    // Gathers the deleted and failed ids from the runner. deleteLater is used because this runs
    // inside the runner's own signal. If the batch did not complete or cancel was asked for, the
    // outcome is reported as cancelled and the store is not touched.
    connect(runner, &DeleteBatchRunner::ended, this, [this, runner, plan, start, done](bool completed) {
        StoreDeletionOutcome outcome = start;
        outcome.deletedFiles = runner->deletedIds();
        for (const QString &id : runner->failedIds())
            outcome.failedFiles.insert(id, runner->failureReason(id));
        runner->deleteLater();
        m_runner = nullptr;
        if (!completed || m_cancelled) {
            m_busy = false;
            outcome.cancelled = true;
            outcome.failure = {0, cancelledText()};
            done(outcome);
            return;
        }
        if (!outcome.failedFiles.isEmpty()) {
            // The store stays while it still holds files that were meant to go, so nothing is lost track of.
            m_busy = false;
            outcome.failure = {0, tr("%n file(s) could not be deleted; the store was kept.", nullptr,
                                     int(outcome.failedFiles.size()))};
            done(outcome);
            return;
        }
        deleteStoreItself(plan, outcome, done);
    });
    // Reports 0 of the total before the first request, so progress starts from an empty state.
    Q_EMIT deletionProgress(0, int(plan.filesToDelete.size()));
    runner->start();
}

// outcome is taken by value and already carries the file results, so the final report includes
// them. m_busy is cleared before every call to done.
void StoreOperations::deleteStoreItself(const StoreDeletionPlan &plan, StoreDeletionOutcome outcome,
                                        const std::function<void(const StoreDeletionOutcome &)> &done)
{
    const std::optional<QUrl> url = urlOf(QStringLiteral("/v1/vector_stores/") + encodePathComponent(plan.storeId));
    if (!url) {
        m_busy = false;
        outcome.failure = {0, tr("The base URL is not valid")};
        QTimer::singleShot(0, this, [done, outcome] { done(outcome); });
        return;
    }
    HttpClient::SendOptions options;
    sendDelete(m_client, *url, m_apiKey, this, options, [this, outcome, done](const HttpResponse &response) mutable {
        m_busy = false;
        // A retried DELETE whose first answer was lost finds the store gone.
        outcome.storeDeleted =
            response.isSuccess() || (response.earlierAttemptLostItsAnswer && response.statusCode == 404);
        if (!outcome.storeDeleted)
            outcome.failure = failureOf(response);
        done(outcome);
    });
}

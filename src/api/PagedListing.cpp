#include "api/PagedListing.h"

#include "api/AnswerError.h"
#include "api/HttpClient.h"
#include "api/LoadingFlag.h"
#include "api/StandardRequest.h"
#include "util/Log.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QUrl>

#include <utility>

PagedListing::PagedListing(std::shared_ptr<LoadingFlag> loading, std::shared_ptr<LoadingFlag> loadingMore, int maxPages)
    : m_loading(std::move(loading)), m_loadingMore(std::move(loadingMore)), m_maxPages(std::max(1, maxPages))
{}

PagedListing::~PagedListing() = default;

int PagedListing::maxPages() const
{
    return m_maxPages;
}

void PagedListing::setMaxPages(int maxPages)
{
    m_maxPages = std::max(1, maxPages);
}

int PagedListing::pageCount() const
{
    return m_pages;
}

PagedListing::Request PagedListing::startFirstPage(const QString &subject, const QStringList &alreadyListed)
{
    m_subject = subject;
    m_pages = 0;
    m_cursors.clear();
    m_listed.clear();
    for (const QString &id : alreadyListed)
        m_listed.insert(id);
    Request request{LoadingFlag::nextToken(), false, QString()};
    m_newest = request.token;
    m_loading->raise(request.token);
    return request;
}

std::optional<PagedListing::Request> PagedListing::startNextPage(const QString &after)
{
    if (m_cursors.contains(after)) {
        stop(QStringLiteral("the cursor '") + after + QStringLiteral("' was asked before"));
        return std::nullopt;
    }
    if (m_pages >= m_maxPages) {
        stop(QStringLiteral("reached the limit of ") + QString::number(m_maxPages) + QStringLiteral(" pages"));
        return std::nullopt;
    }
    m_cursors.insert(after);
    // Without a flag of its own, a next page continues the first page's request: same token, same flag.
    if (!m_loadingMore)
        return Request{m_newest, true, after};
    Request request{LoadingFlag::nextToken(), true, after};
    m_newest = request.token;
    m_loadingMore->raise(request.token);
    return request;
}

bool PagedListing::isNewest(const Request &request) const
{
    return request.token == m_newest;
}

void PagedListing::invalidate()
{
    m_newest = 0;
}

namespace {

// What a worker read from one body: the page, or the error that made it unreadable.
struct DecodedPage
{
    PagedListing::Page page;
    std::optional<ServiceError> error;
};

} // namespace

QThreadPool &PagedListing::decodingPool()
{
    // Never destroyed: a pool waits for its running tasks when it is, so a quit (SIGTERM) during the
    // decoding of a huge page would wait for the decoding to end. A page still being decoded when the
    // process exits is dropped with it.
    static QThreadPool *const pool = new QThreadPool;
    return *pool;
}

bool PagedListing::applies(const Request &request, const Handlers &handlers)
{
    if (isNewest(request) && (!handlers.stillApplies || handlers.stillApplies()))
        return true;
    if (handlers.ignored)
        handlers.ignored();
    drop(request);
    return false;
}

void PagedListing::fetch(HttpClient &client, const Request &request, const QUrl &url, const QString &apiKey,
                         QObject *context, Handlers handlers)
{
    // The listing stays alive while its answer is on the way, even if its owner lets go of it.
    auto shared = std::make_shared<const Handlers>(std::move(handlers));
    client.send("GET", makeStandardRequest(url, apiKey), QByteArray(), context,
                [self = shared_from_this(), request, handlers = shared, context](const HttpResponse &response) {
                    if (handlers->received)
                        handlers->received(response);
                    if (!self->applies(request, *handlers))
                        return;
                    if (const std::optional<ServiceError> failure = answerFailure(response)) {
                        handlers->failed(request, *failure, &response);
                        return;
                    }
                    // The result comes back through a watcher owned by the context: once the context is
                    // gone, so is the watcher, and the decoded page is dropped with the worker's task.
                    auto promise = std::make_shared<QPromise<DecodedPage>>();
                    auto *watcher = new QFutureWatcher<DecodedPage>(context);
                    QObject::connect(
                        watcher, &QFutureWatcherBase::finished, watcher, [self, request, handlers, response, watcher] {
                            watcher->deleteLater();
                            if (!self->applies(request, *handlers))
                                return;
                            const DecodedPage decoded = watcher->result();
                            if (decoded.error) {
                                handlers->failed(request, *decoded.error, &response);
                                return;
                            }
                            bool hasMore = false;
                            const QList<qsizetype> kept = self->acceptPage(request, decoded.page, &hasMore);
                            handlers->apply(request, decoded.page, kept, hasMore);
                        });
                    watcher->setFuture(promise->future());
                    promise->start();
                    // The worker holds only the decoder, so the listing and its owner's handlers are always
                    // released on this thread.
                    decodingPool().start([promise, decode = handlers->decode, response] {
                        DecodedPage decoded;
                        decoded.error = decode(response, &decoded.page);
                        promise->addResult(std::move(decoded));
                        promise->finish();
                    });
                });
}

QList<qsizetype> PagedListing::acceptPage(const Request &request, const Page &page, bool *hasMore)
{
    Q_UNUSED(request)
    ++m_pages;
    QList<qsizetype> kept;
    kept.reserve(page.ids.size());
    for (qsizetype i = 0; i < page.ids.size(); ++i) {
        const QString &id = page.ids.at(i);
        if (!m_listed.insert(id))
            continue;
        kept.append(i);
    }
    *hasMore = page.hasMore;
    if (page.hasMore) {
        const QString reason = stopReason(page, kept.size());
        if (!reason.isEmpty()) {
            stop(reason);
            *hasMore = false;
        }
    }
    return kept;
}

QString PagedListing::stopReason(const Page &page, qsizetype newIds) const
{
    if (newIds == 0)
        return QStringLiteral("a page with more to come brought no new id");
    if (!page.lastId)
        return QStringLiteral("a page with more to come gave no cursor");
    if (m_cursors.contains(*page.lastId))
        return QStringLiteral("the cursor '") + *page.lastId + QStringLiteral("' was asked before");
    if (m_pages >= m_maxPages)
        return QStringLiteral("reached the limit of ") + QString::number(m_maxPages) + QStringLiteral(" pages");
    return QString();
}

void PagedListing::stop(const QString &reason)
{
    logLine(QStringLiteral("DEBUG: Stopped paging ") + m_subject + QStringLiteral(": ") + reason);
}

LoadingFlag &PagedListing::flagOf(const Request &request) const
{
    return request.nextPage && m_loadingMore ? *m_loadingMore : *m_loading;
}

void PagedListing::finish(const Request &request)
{
    flagOf(request).lower();
}

void PagedListing::drop(const Request &request)
{
    flagOf(request).lowerIfHeldBy(request.token);
}

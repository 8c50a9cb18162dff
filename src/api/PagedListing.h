#pragma once

#include "model/ServiceError.h"
#include "util/IdSet.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class HttpClient;
class LoadingFlag;
class QObject;
class QThreadPool;
class QUrl;
struct HttpResponse;

// One paged listing of the service (the stores of an account, the files of a store or of an account):
// its requests, the cursors it asked and the ids it listed. Only the answer to its newest request is
// applied. A hostile or broken server cannot make it page forever or list an id twice: a page that
// brings nothing new, a cursor asked before, or the page limit ends the paging, each with one line
// saying which.
class PagedListing final : public std::enable_shared_from_this<PagedListing>
{
    Q_DISABLE_COPY_MOVE(PagedListing)

public:
    static constexpr int defaultMaxPages = 2000;

    // One request of the listing; answers are matched to it by its token.
    struct Request
    {
        quint64 token = 0;
        bool nextPage = false;
        QString after; // the cursor of a next page
    };

    // What a page says about paging, read from its body.
    struct Page
    {
        QStringList ids; // in page order
        std::optional<QString> firstId;
        std::optional<QString> lastId;
        bool hasMore = false;
    };

    // What the owner of the listing does with an answer, called in this order. Only `decode`,
    // `apply` and `failed` are required.
    struct Handlers
    {
        // Sees every answer as it came, before anything else (logging).
        std::function<void(const HttpResponse &)> received;
        // Whether an answer to the newest request still concerns what is shown (the same store, a
        // profile still listed).
        std::function<bool()> stillApplies;
        // An answer that is not applied; the listing lowers the flag afterwards if its request holds it.
        std::function<void()> ignored;
        // Reads a 2xx body: keeps the typed entries and fills `page`, or returns the reading error. Runs
        // on a thread of decodingPool(), so it may touch only what it captured by value.
        std::function<std::optional<ServiceError>(const HttpResponse &, Page *page)> decode;
        // A page to apply: `kept` are the positions of its entries new to this listing, `hasMore`
        // whether the listing goes on after the limits.
        std::function<void(const Request &, const Page &, const QList<qsizetype> &kept, bool hasMore)> apply;
        // The listing failed: transport, status or reading error, with the answer when one came.
        std::function<void(const Request &, const ServiceError &, const HttpResponse *)> failed;
    };

    // The flags are raised by first pages and next pages respectively; they may be shared with other
    // listings. A listing without a loading-more flag follows its pages as one request: the first
    // page's flag stays raised and its token stays the newest until the last page.
    PagedListing(std::shared_ptr<LoadingFlag> loading, std::shared_ptr<LoadingFlag> loadingMore,
                 int maxPages = defaultMaxPages);
    ~PagedListing();

    int maxPages() const;
    void setMaxPages(int maxPages);
    int pageCount() const;

    // A new listing from the first page; `subject` names it in the limit lines ("vector stores for
    // profile Work"). The cursors and ids of the earlier one are forgotten, except
    // `alreadyListed` (entries that stay shown and must not come twice). Raises the loading flag.
    Request startFirstPage(const QString &subject, const QStringList &alreadyListed = {});
    // The page after `after`; none, with one line, when a limit ends the listing instead. Raises the
    // loading-more flag.
    std::optional<Request> startNextPage(const QString &after);

    bool isNewest(const Request &request) const;
    // Makes every request sent so far outdated.
    void invalidate();

    // Sends `request` (GET `url` with `apiKey`) and routes its answer through `handlers`. The body is
    // decoded off the calling thread; every other handler runs on the thread of `context`, later,
    // and never once `context` is gone. A page decoded for a request that is no longer the newest is
    // ignored like an outdated answer.
    void fetch(HttpClient &client, const Request &request, const QUrl &url, const QString &apiKey, QObject *context,
               Handlers handlers);

    // The threads that decode pages: a big answer must never hold up the thread that shows it.
    static QThreadPool &decodingPool();

    // Records an answered page of `request` and tells which entries are new (each id once, the first
    // time it appears, in page order) and whether paging goes on.
    QList<qsizetype> acceptPage(const Request &request, const Page &page, bool *hasMore);
    // Lowers the flag `request` raised (its answer was applied or failed).
    void finish(const Request &request);
    // An answer that is not applied: lowers its flag only if no newer request raised it since.
    void drop(const Request &request);

private:
    // The reason paging stops after a page that says there is more, or empty.
    QString stopReason(const Page &page, qsizetype newIds) const;
    LoadingFlag &flagOf(const Request &request) const;
    void stop(const QString &reason);
    // Whether an answer to `request` is still to be applied; otherwise it is dropped here.
    bool applies(const Request &request, const Handlers &handlers);

    std::shared_ptr<LoadingFlag> m_loading;
    std::shared_ptr<LoadingFlag> m_loadingMore;
    int m_maxPages = defaultMaxPages;
    QString m_subject;
    quint64 m_newest = 0;
    int m_pages = 0;
    QSet<QString> m_cursors;
    IdSet m_listed;
};

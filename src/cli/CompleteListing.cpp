/*
 * Follows a paged listing to its end as a chain of requests. run creates a shared instance and
 * asks its PagedListing for the first page. Each applied page passes its kept positions to the
 * keep callback, then either finishes or fetches the next page at the same URL with an "after"
 * cursor. Every handler captures a shared_from_this pointer, so the object stays alive while a
 * request is in flight. finish moves the done callback out, so it fires at most once.
 */
#include "cli/CompleteListing.h"

#include "api/LoadingFlag.h"
#include "util/UrlEncoding.h"

#include <QTimer>

void CompleteListing::run(HttpClient &client, const QString &url, const QString &apiKey, const QString &subject,
                          QObject *context, Decode decode, Keep keep, Done done)
{
    auto listing = std::make_shared<CompleteListing>(client, url, apiKey, context, std::move(decode), std::move(keep),
                                                     std::move(done));
    // The object must be created with make_shared because fetch calls shared_from_this; the
    // handlers hold their own copies, so this local pointer may go when run returns.
    listing->fetch(listing->m_listing->startFirstPage(subject), url);
}

CompleteListing::CompleteListing(HttpClient &client, const QString &url, const QString &apiKey, QObject *context,
                                 Decode decode, Keep keep, Done done)
    : m_client(client), m_url(url), m_apiKey(apiKey), m_context(context), m_decode(std::move(decode)),
      m_keep(std::move(keep)), m_done(std::move(done)),
      // No loading-more flag: the pages are one request, and nobody shows the flag.
      m_listing(std::make_shared<PagedListing>(std::make_shared<LoadingFlag>([](bool) {}), nullptr))
{}

CompleteListing::~CompleteListing() = default;

void CompleteListing::fetch(const PagedListing::Request &request, const QString &url)
{
    const std::optional<QUrl> requestUrl = urlFromComposedText(url);
    if (!requestUrl) {
        // The invalid-URL error is posted with a zero timer rather than reported directly, so done
        // is never called from inside run.
        QTimer::singleShot(0, m_context,
                           [self = shared_from_this()] { self->finish(ServiceError::invalidUrl(), false); });
        return;
    }
    PagedListing::Handlers handlers;
    handlers.decode = m_decode;
    handlers.failed = [self = shared_from_this()](const PagedListing::Request &, const ServiceError &error,
                                                  const HttpResponse *) { self->finish(error, false); };
    handlers.apply = [self = shared_from_this()](const PagedListing::Request &request, const PagedListing::Page &page,
                                                 const QList<qsizetype> &kept, bool hasMore) {
        Q_UNUSED(request)
        self->m_keep(kept);
        // cutShort takes page.hasMore. It is true only when the listing stops here while the
        // decoded page still claimed more, for example when a paging limit ends it.
        if (!hasMore) {
            self->finish(std::nullopt, page.hasMore);
            return;
        }
        const std::optional<PagedListing::Request> next = self->m_listing->startNextPage(*page.lastId);
        // When PagedListing refuses a next page, the listing ends without an error but counts as
        // cut short.
        if (!next) {
            self->finish(std::nullopt, true);
            return;
        }
        // The cursor is always appended to the original m_url, never to the previous request's
        // URL, so cursors do not pile up: "/v1/files" becomes "/v1/files?after=X", and
        // "…?limit=100" becomes "…?limit=100&after=X".
        const QChar separator = self->m_url.contains(u'?') ? u'&' : u'?';
        self->fetch(*next, self->m_url + separator + QStringLiteral("after=") + encodePathComponent(*page.lastId));
    };
    m_listing->fetch(m_client, request, *requestUrl, m_apiKey, m_context, std::move(handlers));
}

void CompleteListing::finish(const std::optional<ServiceError> &error, bool cutShort)
{
    // A moved-from std::function is left in an unspecified state, so it is cleared explicitly; a
    // later finish, such as a failure after the end, then does nothing.
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(error, cutShort);
}

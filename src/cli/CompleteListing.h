#pragma once

#include "api/PagedListing.h"
#include "model/ServiceError.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class HttpClient;
struct HttpResponse;

// A paged listing followed to its last page, for a caller that wants everything at once rather
// than a page at a time. The paging and its limits are PagedListing's, so a server that pages
// forever or repeats itself is stopped the same way as in the window.
class CompleteListing final : public std::enable_shared_from_this<CompleteListing>
{
    Q_DISABLE_COPY_MOVE(CompleteListing)

public:
    // Reads one page: holds its entries and fills the page's ids and cursors.
    using Decode = std::function<std::optional<ServiceError>(const HttpResponse &, PagedListing::Page *page)>;
    // Takes the entries of the page just read at these positions (those not listed before).
    using Keep = std::function<void(const QList<qsizetype> &positions)>;
    // The listing ended: with the error that stopped it, or none; `cutShort` when a paging limit
    // ended it while the service said there was more.
    using Done = std::function<void(const std::optional<ServiceError> &error, bool cutShort)>;

    // `url` is the listing's URL with its query, if any; the cursor is appended to it.
    static void run(HttpClient &client, const QString &url, const QString &apiKey, const QString &subject,
                    QObject *context, Decode decode, Keep keep, Done done);

    CompleteListing(HttpClient &client, const QString &url, const QString &apiKey, QObject *context,
                    Decode decode, Keep keep, Done done);
    ~CompleteListing();

private:
    void fetch(const PagedListing::Request &request, const QString &url);
    void finish(const std::optional<ServiceError> &error, bool cutShort);

    HttpClient &m_client;
    QString m_url;
    QString m_apiKey;
    QObject *m_context;
    Decode m_decode;
    Keep m_keep;
    Done m_done;
    std::shared_ptr<PagedListing> m_listing;
};

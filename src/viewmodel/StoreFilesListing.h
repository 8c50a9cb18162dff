#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class HttpClient;
class LoadingFlag;
class PagedListing;
class ViewModel;

// The files of the selected vector store, page by page as the table asks for them. An answer for a
// store no longer selected, or for a request no longer the newest, is dropped. Reloads after
// deletions are coalesced per store.
class StoreFilesListing final
{
    Q_DISABLE_COPY_MOVE(StoreFilesListing)

public:
    StoreFilesListing(ViewModel &viewModel, HttpClient &client, int maxPages);
    ~StoreFilesListing();

    void setMaxPages(int pages);
    // `done`, when given, is called once the listing has ended in any way. False when nothing was
    // sent (then `done` is never called).
    bool fetch(const QString &storeId, bool loadMore, std::function<void()> done);
    // A first-page reload of a store after a deletion: at most one in flight and one queued per store.
    void reloadAfterDeletion(const QString &storeId);

private:
    struct Reload
    {
        bool inFlight = false;
        bool queued = false;
    };
    void startReload(const QString &storeId);

    ViewModel &m_viewModel;
    HttpClient &m_client;
    std::shared_ptr<LoadingFlag> m_flag;
    std::shared_ptr<LoadingFlag> m_moreFlag;
    std::shared_ptr<PagedListing> m_listing;
    QHash<QString, Reload> m_reloads;
};

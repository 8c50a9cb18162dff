#pragma once

#include <QHash>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <memory>

class HttpClient;
class LoadingFlag;
class PagedListing;
class ViewModel;
struct ApiProfile;

// The vector stores of every profile, each profile listed with its own key and base URL. A listing
// follows every page and applies the stores once, when the last page came; a newer listing of the
// same profile supersedes one still running, and answers for a removed profile are dropped.
class StoreListing final
{
    Q_DISABLE_COPY_MOVE(StoreListing)

public:
    StoreListing(ViewModel &viewModel, HttpClient &client, int maxPages);
    ~StoreListing();

    void setMaxPages(int pages);
    void list(const ApiProfile &profile);

private:
    struct Run;
    void fetchPage(const std::shared_ptr<Run> &run, const QString &url);

    ViewModel &m_viewModel;
    HttpClient &m_client;
    int m_maxPages;
    std::shared_ptr<LoadingFlag> m_flag;
    QHash<QUuid, std::shared_ptr<PagedListing>> m_listings;
};

#pragma once

#include <QHash>
#include <QUuid>
#include <QtGlobal>

#include <memory>

class HttpClient;
class LoadingFlag;
class PagedListing;
class ViewModel;

// The files of each profile's account, page by page as the table asks for them; only the answer to a
// profile's newest request is applied, and none for a removed profile.
class AccountFilesListing final
{
    Q_DISABLE_COPY_MOVE(AccountFilesListing)

public:
    AccountFilesListing(ViewModel &viewModel, HttpClient &client, int maxPages);
    ~AccountFilesListing();

    void setMaxPages(int pages);
    void fetch(const QUuid &profileId, bool loadMore);
    // The first-page flag, which an upload to the account raises too.
    LoadingFlag &flag() const;

private:
    ViewModel &m_viewModel;
    HttpClient &m_client;
    int m_maxPages;
    std::shared_ptr<LoadingFlag> m_flag;
    std::shared_ptr<LoadingFlag> m_moreFlag;
    QHash<QUuid, std::shared_ptr<PagedListing>> m_listings;
};

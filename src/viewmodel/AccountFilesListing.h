#pragma once

#include "api/PagedListing.h"
#include "model/ProfileFile.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QtGlobal>

#include <memory>
#include <optional>

class HttpClient;
class LoadingFlag;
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
    // A page's new files, handed to the view model a slice at a time: the table's rows for a slice are
    // made at once, and a page of ten thousand must not hold the window for all of them in one go.
    struct PageSlices
    {
        PagedListing::Request request;
        QString profileName;
        QList<ProfileFile> fresh;
        qsizetype next = 0;
        qsizetype pageSize = 0;
        std::optional<QString> firstId;
        std::optional<QString> lastId;
        bool hasMore = false;
        bool pageHasMore = false;
        // A first page that fits in one slice replaces the profile's files in one step, as it did.
        std::optional<QList<ProfileFile>> replacement;

        // The files from `next` up to `end`, moved out.
        QList<ProfileFile> take(qsizetype end)
        {
            QList<ProfileFile> part;
            part.reserve(end - next);
            for (; next < end; ++next)
                part.append(std::move(fresh[next]));
            return part;
        }
    };
    static constexpr qsizetype sliceFiles = 2000;

    void applySlice(const std::shared_ptr<PagedListing> &listing, const QUuid &profileId,
                    const std::shared_ptr<PageSlices> &slices);

    ViewModel &m_viewModel;
    HttpClient &m_client;
    int m_maxPages;
    std::shared_ptr<LoadingFlag> m_flag;
    std::shared_ptr<LoadingFlag> m_moreFlag;
    QHash<QUuid, std::shared_ptr<PagedListing>> m_listings;
};

// The two paged file listings: the files of a vector store and the files of a profile's account.

#include "viewmodel/AccountFilesListing.h"
#include "viewmodel/StoreFilesListing.h"
#include "viewmodel/ViewModel.h"
#include "viewmodel/ViewModelParts.h"

void ViewModel::fetchVectorFiles(const QString &storeId, bool loadMore)
{
    m_parts->storeFiles->fetch(storeId, loadMore, {});
}

void ViewModel::loadMoreVectorFiles()
{
    if (m_selectedVectorStore && m_hasMoreVectorFiles && !m_isLoadingMoreVectorFiles)
        fetchVectorFiles(m_selectedVectorStore->id, true);
}

void ViewModel::fetchProfileFiles(const QUuid &profileId, bool loadMore)
{
    m_parts->accountFiles->fetch(profileId, loadMore);
}

void ViewModel::loadMoreProfileFiles()
{
    if (m_selectedProfileId && m_hasMoreProfileFiles && !m_isLoadingMoreProfileFiles)
        fetchProfileFiles(*m_selectedProfileId, true);
}

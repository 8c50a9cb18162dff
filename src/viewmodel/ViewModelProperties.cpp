/*
 * Holds the view model's published state: each getter returns its member, and each setter assigns
 * its value and emits the matching change signal. Some setters do more. Selecting a profile drops
 * a store of another profile and can fetch the account files again. The store file list is
 * mirrored into the membership part of Parts. The account file list carries a revision counter and
 * two caches, ids and per-profile counts, that are built only on demand; replacing the list clears
 * them, and appends keep them current once built.
 */
#include "viewmodel/ViewModel.h"
#include "viewmodel/ViewModelParts.h"

// Published properties: every assignment notifies, an equal value included, because the
// pipelines react to every assignment.

const QList<ApiProfile> &ViewModel::profiles() const
{
    // The getters return references to the members, and a reference shows whatever a later setter
    // assigns.
    return m_profiles;
}

const std::optional<QUuid> &ViewModel::selectedProfileId() const
{
    return m_selectedProfileId;
}

const QString &ViewModel::apiKey() const
{
    return m_apiKey;
}

const QString &ViewModel::baseUrl() const
{
    return m_baseUrl;
}

const QList<VectorStore> &ViewModel::vectorStores() const
{
    return m_vectorStores;
}

const QList<VectorFile> &ViewModel::files() const
{
    return m_files;
}

const ProfileFileList &ViewModel::profileFiles() const
{
    return m_profileFiles;
}

const std::optional<VectorStore> &ViewModel::selectedVectorStore() const
{
    return m_selectedVectorStore;
}

bool ViewModel::isProfileFilesSelected() const
{
    return m_isProfileFilesSelected;
}

bool ViewModel::isLoadingStores() const
{
    return m_isLoadingStores;
}

bool ViewModel::isLoadingFiles() const
{
    return m_isLoadingFiles;
}

bool ViewModel::isLoadingProfileFiles() const
{
    return m_isLoadingProfileFiles;
}

const std::optional<ServiceError> &ViewModel::error() const
{
    return m_error;
}

bool ViewModel::isNetworkReachable() const
{
    return m_isNetworkReachable;
}

const QSet<QString> &ViewModel::filesInProgress() const
{
    return m_filesInProgress;
}

const std::optional<QString> &ViewModel::currentVectorFilePageFirstId() const
{
    return m_currentVectorFilePageFirstId;
}

const std::optional<QString> &ViewModel::currentVectorFilePageLastId() const
{
    return m_currentVectorFilePageLastId;
}

bool ViewModel::hasMoreVectorFiles() const
{
    return m_hasMoreVectorFiles;
}

bool ViewModel::isLoadingMoreVectorFiles() const
{
    return m_isLoadingMoreVectorFiles;
}

const std::optional<QString> &ViewModel::currentProfileFilePageFirstId() const
{
    return m_currentProfileFilePageFirstId;
}

const std::optional<QString> &ViewModel::currentProfileFilePageLastId() const
{
    return m_currentProfileFilePageLastId;
}

bool ViewModel::hasMoreProfileFiles() const
{
    return m_hasMoreProfileFiles;
}

bool ViewModel::isLoadingMoreProfileFiles() const
{
    return m_isLoadingMoreProfileFiles;
}

void ViewModel::setProfiles(const QList<ApiProfile> &value)
{
    m_profiles = value;
    Q_EMIT profilesChanged();
}

void ViewModel::setSelectedProfileId(const std::optional<QUuid> &value)
{
    // A store stays selected only under its own profile: every action on it would otherwise send the
    // newly selected profile's key to the other account's store.
    const bool storeOfAnotherProfile = m_selectedVectorStore && (!value || m_selectedVectorStore->profileId != *value);
    // The change is measured before the assignment, because it gates the refetch below.
    const bool changed = m_selectedProfileId != value;
    m_selectedProfileId = value;
    // The store is cleared before the selection signal, so observers of the new selection never
    // see a store of another profile. With a null selection, any selected store is cleared.
    if (storeOfAnotherProfile)
        setSelectedVectorStore(std::nullopt);
    Q_EMIT selectedProfileIdChanged();
    // "All Files" stays chosen across a switch and then shows the new profile's files. The listing
    // assigns the same id again, which is no change, so this runs once per switch.
    if (changed && value && m_isProfileFilesSelected)
        fetchProfileFiles(*value, false);
}

void ViewModel::setApiKey(const QString &value)
{
    m_apiKey = value;
    Q_EMIT apiKeyChanged();
}

void ViewModel::setBaseUrl(const QString &value)
{
    m_baseUrl = value;
    Q_EMIT baseUrlChanged();
}

void ViewModel::setVectorStores(const QList<VectorStore> &value)
{
    m_vectorStores = value;
    Q_EMIT vectorStoresChanged();
}

void ViewModel::setFiles(const QList<VectorFile> &value)
{
    m_files = value;
    // The membership mirror is replaced only while a store is selected; otherwise only m_files
    // changes.
    if (m_selectedVectorStore)
        m_parts->membership.setStoreFiles(m_selectedVectorStore->profileId, m_selectedVectorStore->id, value);
    Q_EMIT filesChanged();
}

void ViewModel::setProfileFiles(const QList<ProfileFile> &value)
{
    // The revision goes up on every replacement, even with an equal list, and both caches go back
    // to empty, so the next query rebuilds them from the new list.
    m_profileFiles = ProfileFileList(value);
    ++m_profileFilesRevision;
    m_profileFileIds.reset();
    m_profileFileCounts.reset();
    Q_EMIT profileFilesChanged();
}

void ViewModel::appendProfileFiles(const QList<ProfileFile> &files)
{
    // The list grows in blocks, so the files already held stay where they are.
    for (const ProfileFile &file : files) {
        // A cache is updated only when it is already built; one that is not built stays empty and
        // is later built from the full list. Appends do not raise the revision.
        if (m_profileFileIds)
            m_profileFileIds->insert(file.id);
        if (m_profileFileCounts)
            ++(*m_profileFileCounts)[file.profileId];
        m_profileFiles.append(file);
    }
    Q_EMIT profileFilesChanged();
}

void ViewModel::appendProfileFiles(QList<ProfileFile> &&files)
{
    for (ProfileFile &file : files) {
        // The id and the profile id are used before the file is moved, because the moved-from file
        // would no longer hold them.
        if (m_profileFileIds)
            m_profileFileIds->insert(file.id);
        if (m_profileFileCounts)
            ++(*m_profileFileCounts)[file.profileId];
        m_profileFiles.append(std::move(file));
    }
    Q_EMIT profileFilesChanged();
}

void ViewModel::appendFiles(const QList<VectorFile> &files)
{
    m_files.reserve(m_files.size() + files.size());
    for (const VectorFile &file : files)
        m_files.append(file);
    // Only the new block is added to the membership, not the whole list.
    if (m_selectedVectorStore)
        m_parts->membership.addStoreFiles(m_selectedVectorStore->profileId, m_selectedVectorStore->id, files);
    Q_EMIT filesChanged();
}

void ViewModel::forgetDeletedFiles(const QSet<QString> &deletedIds)
{
    // An empty set returns at once, with no signals.
    if (deletedIds.isEmpty())
        return;
    QList<ProfileFile> accountFiles = m_profileFiles.toList();
    // A setter runs only when something was removed. For example, an id found only in the account
    // list emits profileFilesChanged and raises the revision, but leaves the store files and their
    // signal alone.
    if (accountFiles.removeIf([&](const ProfileFile &file) { return deletedIds.contains(file.id); }) > 0)
        setProfileFiles(accountFiles);
    QList<VectorFile> storeFiles = m_files;
    if (storeFiles.removeIf([&](const VectorFile &file) { return deletedIds.contains(file.id); }) > 0)
        setFiles(storeFiles);
}

quint64 ViewModel::profileFilesRevision() const
{
    return m_profileFilesRevision;
}

qsizetype ViewModel::profileFileCount(const QUuid &profileId) const
{
    // The counts are built on the first query after a reset, assigned from this const method. A
    // profile with no files gets value()'s default of 0.
    if (!m_profileFileCounts) {
        QHash<QUuid, qsizetype> counts;
        for (const ProfileFile &file : m_profileFiles)
            ++counts[file.profileId];
        m_profileFileCounts = std::move(counts);
    }
    return m_profileFileCounts->value(profileId);
}

bool ViewModel::isProfileFileListed(const QString &id) const
{
    // Built on the first query after a reset, like the counts, so repeated lookups cost one hash
    // lookup each.
    if (!m_profileFileIds) {
        IdSet ids;
        for (const ProfileFile &file : m_profileFiles)
            ids.insert(file.id);
        m_profileFileIds = std::move(ids);
    }
    return m_profileFileIds->contains(id);
}

void ViewModel::setSelectedVectorStore(const std::optional<VectorStore> &value)
{
    m_selectedVectorStore = value;
    Q_EMIT selectedVectorStoreChanged();
}

void ViewModel::setIsProfileFilesSelected(bool value)
{
    m_isProfileFilesSelected = value;
    Q_EMIT isProfileFilesSelectedChanged();
}

void ViewModel::setIsLoadingStores(bool value)
{
    m_isLoadingStores = value;
    Q_EMIT isLoadingStoresChanged();
}

void ViewModel::setIsLoadingFiles(bool value)
{
    m_isLoadingFiles = value;
    Q_EMIT isLoadingFilesChanged();
}

void ViewModel::setIsLoadingProfileFiles(bool value)
{
    m_isLoadingProfileFiles = value;
    Q_EMIT isLoadingProfileFilesChanged();
}

void ViewModel::setError(const std::optional<ServiceError> &value)
{
    m_error = value;
    Q_EMIT errorChanged();
}

void ViewModel::setIsNetworkReachable(bool value)
{
    // mayDelete reads this flag before every deletion, so a false value makes deletions fail at
    // once.
    m_isNetworkReachable = value;
    Q_EMIT isNetworkReachableChanged();
}

void ViewModel::setFilesInProgress(const QSet<QString> &value)
{
    m_filesInProgress = value;
    Q_EMIT filesInProgressChanged();
}

void ViewModel::setCurrentVectorFilePageFirstId(const std::optional<QString> &value)
{
    m_currentVectorFilePageFirstId = value;
    Q_EMIT currentVectorFilePageFirstIdChanged();
}

void ViewModel::setCurrentVectorFilePageLastId(const std::optional<QString> &value)
{
    m_currentVectorFilePageLastId = value;
    Q_EMIT currentVectorFilePageLastIdChanged();
}

void ViewModel::setHasMoreVectorFiles(bool value)
{
    m_hasMoreVectorFiles = value;
    Q_EMIT hasMoreVectorFilesChanged();
}

void ViewModel::setIsLoadingMoreVectorFiles(bool value)
{
    m_isLoadingMoreVectorFiles = value;
    Q_EMIT isLoadingMoreVectorFilesChanged();
}

void ViewModel::setCurrentProfileFilePageFirstId(const std::optional<QString> &value)
{
    m_currentProfileFilePageFirstId = value;
    Q_EMIT currentProfileFilePageFirstIdChanged();
}

void ViewModel::setCurrentProfileFilePageLastId(const std::optional<QString> &value)
{
    m_currentProfileFilePageLastId = value;
    Q_EMIT currentProfileFilePageLastIdChanged();
}

void ViewModel::setHasMoreProfileFiles(bool value)
{
    m_hasMoreProfileFiles = value;
    Q_EMIT hasMoreProfileFilesChanged();
}

void ViewModel::setIsLoadingMoreProfileFiles(bool value)
{
    m_isLoadingMoreProfileFiles = value;
    Q_EMIT isLoadingMoreProfileFilesChanged();
}

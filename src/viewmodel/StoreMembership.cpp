/*
 * Records, per profile, an ordered list of stores, each with the set of file ids it holds and the
 * files whose status was "failed". setStoreFiles and addStoreFiles fill a store from the first and
 * later pages of its file listing, keepStores prunes stores that are no longer listed, and addFile
 * and forgetFailed edit a store only when it is already recorded. The queries (storesHolding,
 * notInAnyStore, failedFiles) all read the same map. A profile gets an entry from the first store
 * set for it and loses it through forgetProfile.
 */
#include "viewmodel/StoreMembership.h"

#include <algorithm>

// Builds a fresh record and then swaps it in for the one with the same id, so a re-listed store
// keeps its place in the list; unknown ids go to the end. The status is compared without case, so
// "Failed" also counts. A file id listed twice collapses in the set, but a failed file listed
// twice is appended to failed twice.
void StoreMembership::setStoreFiles(const QUuid &profileId, const QString &storeId, const QList<VectorFile> &files)
{
    Store store;
    store.id = storeId;
    store.fileIds.reserve(files.size());
    for (const VectorFile &file : files) {
        store.fileIds.insert(file.id);
        if (file.status.compare(QLatin1String("failed"), Qt::CaseInsensitive) == 0)
            store.failed.append(file);
    }
    QList<Store> &stores = m_stores[profileId];
    const auto found =
        std::find_if(stores.begin(), stores.end(), [&](const Store &known) { return known.id == storeId; });
    if (found != stores.end())
        *found = std::move(store);
    else
        stores.append(std::move(store));
}

// If the store is not recorded yet, this page starts the record, so a later page arriving for an
// unknown store is not lost. A failed file already recorded from an earlier page is appended
// again.
void StoreMembership::addStoreFiles(const QUuid &profileId, const QString &storeId, const QList<VectorFile> &files)
{
    Store *store = listedStore(profileId, storeId);
    if (!store) {
        setStoreFiles(profileId, storeId, files);
        return;
    }
    for (const VectorFile &file : files) {
        store->fileIds.insert(file.id);
        if (file.status.compare(QLatin1String("failed"), Qt::CaseInsensitive) == 0)
            store->failed.append(file);
    }
}

// A profile with no entry gets none here. With an empty set, every store is removed but the
// profile keeps its empty list.
void StoreMembership::keepStores(const QUuid &profileId, const QSet<QString> &storeIds)
{
    const auto found = m_stores.find(profileId);
    if (found != m_stores.end())
        found->removeIf([&](const Store &store) { return !storeIds.contains(store.id); });
}

// Nothing is recorded for a store that is not listed, so attaching a file to an unknown store
// leaves the membership unchanged.
void StoreMembership::addFile(const QUuid &profileId, const QString &storeId, const QString &fileId)
{
    if (Store *store = listedStore(profileId, storeId)) {
        store->fileIds.insert(fileId);
        store->failed.removeIf([&](const VectorFile &file) { return file.id == fileId; });
    }
}

// Drops the file both from the held ids and from the failed list, so it stops counting as held by
// this store.
void StoreMembership::forgetFailed(const QUuid &profileId, const QString &storeId, const QString &fileId)
{
    if (Store *store = listedStore(profileId, storeId)) {
        store->fileIds.remove(fileId);
        store->failed.removeIf([&](const VectorFile &file) { return file.id == fileId; });
    }
}

// The pointer points into the profile's QList, so any later append, removal or replacement in that
// list can invalidate it; callers use it at once.
StoreMembership::Store *StoreMembership::listedStore(const QUuid &profileId, const QString &storeId)
{
    const auto found = m_stores.find(profileId);
    if (found == m_stores.end())
        return nullptr;
    const auto store = std::find_if(found->begin(), found->end(), [&](const Store &s) { return s.id == storeId; });
    return store != found->end() ? &*store : nullptr;
}

void StoreMembership::forgetProfile(const QUuid &profileId)
{
    m_stores.remove(profileId);
}

// value() yields an empty list for an unknown profile, so the answer is then false.
bool StoreMembership::hasStore(const QUuid &profileId, const QString &storeId) const
{
    const QList<Store> stores = m_stores.value(profileId);
    return std::any_of(stores.cbegin(), stores.cend(), [&](const Store &store) { return store.id == storeId; });
}

// Sorted so the result does not depend on the order in which the stores were listed.
QStringList StoreMembership::storesHolding(const QUuid &profileId, const QString &fileId) const
{
    QStringList ids;
    const auto found = m_stores.constFind(profileId);
    if (found == m_stores.cend())
        return ids;
    for (const Store &store : *found) {
        if (store.fileIds.contains(fileId))
            ids.append(store.id);
    }
    ids.sort();
    return ids;
}

QList<ProfileFile> StoreMembership::notInAnyStore(const QUuid &profileId, const QList<ProfileFile> &accountFiles) const
{
    return unusedOf(profileId, accountFiles);
}

QList<ProfileFile> StoreMembership::notInAnyStore(const QUuid &profileId, const ProfileFileList &accountFiles) const
{
    return unusedOf(profileId, accountFiles);
}

// Shared body of both notInAnyStore overloads. Files of other profiles are dropped even when no
// store holds them. Example: stores A {f1, f2} and B {f2, f3}, account files f1, f4 of this
// profile and f5 of another, gives just f4. The reserve uses the sum of the set sizes, an upper
// bound when stores share files.
template <typename Files>
QList<ProfileFile> StoreMembership::unusedOf(const QUuid &profileId, const Files &accountFiles) const
{
    // One set of every held id, so each account file costs one look-up whatever the number of stores.
    QSet<QString> held;
    const auto found = m_stores.constFind(profileId);
    if (found != m_stores.cend()) {
        qsizetype total = 0;
        for (const Store &store : *found)
            total += store.fileIds.size();
        held.reserve(total);
        for (const Store &store : *found)
            held.unite(store.fileIds);
    }
    QList<ProfileFile> unused;
    for (const ProfileFile &file : accountFiles) {
        if (file.profileId == profileId && !held.contains(file.id))
            unused.append(file);
    }
    return unused;
}

// Each store's failed list is concatenated in list order; an unknown profile gives an empty list.
QList<VectorFile> StoreMembership::failedFiles(const QUuid &profileId) const
{
    QList<VectorFile> failed;
    const auto found = m_stores.constFind(profileId);
    if (found == m_stores.cend())
        return failed;
    for (const Store &store : *found)
        failed += store.failed;
    return failed;
}

#pragma once

#include "model/ProfileFile.h"
#include "model/VectorFile.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

// Which store holds which file, as the store-file listings seen so far tell it, per profile. It
// answers the clean-up questions: the stores that hold an account file, the account files no store
// holds, and the store files whose processing failed.
class StoreMembership final
{
public:
    // The files of `storeId` as listed now; replaces what was known of that store.
    void setStoreFiles(const QUuid &profileId, const QString &storeId, const QList<VectorFile> &files);
    // A next page of a store listed by setStoreFiles: adds to what is known of it.
    void addStoreFiles(const QUuid &profileId, const QString &storeId, const QList<VectorFile> &files);
    // Keeps only these stores of the profile (the others were deleted or are no longer listed).
    void keepStores(const QUuid &profileId, const QSet<QString> &storeIds);
    void forgetProfile(const QUuid &profileId);
    // The file was attached to a listed store (it is processed anew, so not failed).
    void addFile(const QUuid &profileId, const QString &storeId, const QString &fileId);
    // The file was taken out of the store.
    void forgetFailed(const QUuid &profileId, const QString &storeId, const QString &fileId);

    bool hasStore(const QUuid &profileId, const QString &storeId) const;
    // Ids of the listed stores of the profile that hold the file, sorted.
    QStringList storesHolding(const QUuid &profileId, const QString &fileId) const;
    // The profile's account files that none of its listed stores holds, in the order given.
    QList<ProfileFile> notInAnyStore(const QUuid &profileId, const QList<ProfileFile> &accountFiles) const;
    QList<ProfileFile> notInAnyStore(const QUuid &profileId, const ProfileFileList &accountFiles) const;
    // Store files whose status is "failed", store by store in the order the stores were listed.
    QList<VectorFile> failedFiles(const QUuid &profileId) const;

private:
    template <typename Files> QList<ProfileFile> unusedOf(const QUuid &profileId, const Files &accountFiles) const;
    struct Store
    {
        QString id;
        QSet<QString> fileIds;
        QList<VectorFile> failed;
    };
    Store *listedStore(const QUuid &profileId, const QString &storeId);

    QHash<QUuid, QList<Store>> m_stores;
};

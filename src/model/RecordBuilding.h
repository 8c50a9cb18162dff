#pragma once

#include "model/ApiProfile.h"
#include "model/ProfileFile.h"
#include "model/ResponseFormats.h"
#include "model/VectorFile.h"
#include "model/VectorStore.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

// Turning service entries into the records the view model keeps.

// The exact instant of a count of Unix seconds, in UTC; negative counts are earlier than 1970.
QDateTime dateFromUnixSeconds(qint64 seconds);

// A store listed through `profile`.
VectorStore buildVectorStore(const StoreData &entry, const ApiProfile &profile);

// A file of the store whose listing was requested (`requestedStoreId`, not the entry's own
// "vector_store_id", which is kept in the metadata). Status defaults to "unknown" and usage to 0.
// `inProgress`, when given, says whether the file must be registered for status polling.
VectorFile buildVectorFile(const FileData &entry, const QString &requestedStoreId, bool *inProgress = nullptr);

// Every entry in order; the ids of the files in progress are inserted into `inProgressIds` when given.
QList<VectorFile> buildVectorFiles(const QList<FileData> &entries, const QString &requestedStoreId,
                                   QSet<QString> *inProgressIds = nullptr);

// A file of the account of the profile `profileId`.
ProfileFile buildProfileFile(const ProfileFileData &entry, const QUuid &profileId);

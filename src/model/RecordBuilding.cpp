/*
 * Converts decoded service entries into the VectorStore, VectorFile and ProfileFile records the
 * view model keeps. Unix-second counts become UTC dates through dateFromUnixSeconds, and missing
 * optional members get defaults. buildVectorFiles runs buildVectorFile over a page and gathers the
 * ids still in progress for the caller's polling. Profile files keep one shared copy of common
 * purpose and object texts.
 */
#include "model/RecordBuilding.h"

QDateTime dateFromUnixSeconds(qint64 seconds)
{
    // Qt::UTC rather than a QTimeZone: no time-zone database is involved, and counts whose milliseconds would not fit
    // in 64 bits give an invalid date instead of overflowing.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

VectorStore buildVectorStore(const StoreData &entry, const ApiProfile &profile)
{
    VectorStore store;
    store.id = entry.id;
    store.name = entry.name;
    store.createdAt = dateFromUnixSeconds(entry.createdAt);
    store.profileId = profile.id;
    store.profileName = profile.name;
    store.usageBytes = entry.usageBytes;
    // Only the total goes into fileCount; without file counts fileCount is left untouched, while
    // the full breakdown is copied below.
    if (entry.fileCounts)
        store.fileCount = entry.fileCounts->total;
    store.fileCounts = entry.fileCounts;
    store.status = entry.status.value_or(QString());
    if (entry.lastActiveAt)
        store.lastActiveAt = dateFromUnixSeconds(*entry.lastActiveAt);
    store.expiresAfter = entry.expiresAfter;
    if (entry.expiresAt)
        store.expiresAt = dateFromUnixSeconds(*entry.expiresAt);
    store.metadata = entry.metadata;
    return store;
}

VectorFile buildVectorFile(const FileData &entry, const QString &requestedStoreId, bool *inProgress)
{
    VectorFile file;
    file.id = entry.id;
    // The name is the id, because readFileData reads no file name into a FileData.
    file.name = entry.id;
    file.storeId = requestedStoreId;
    file.createdAt = dateFromUnixSeconds(entry.createdAt);
    file.status = entry.status.value_or(QStringLiteral("unknown"));
    file.usageBytes = entry.usageBytes.value_or(0);
    file.lastError = entry.lastError.value_or(QString());
    file.chunkingStrategy = entry.chunkingStrategy.value_or(QJsonObject());
    file.attributes = entry.attributes.value_or(QJsonObject());

    // The metadata uses the defaulted values, so a missing status shows up here as "unknown" and a
    // missing usage as 0.
    file.metadata.insert(QStringLiteral("created_at"), file.createdAt);
    file.metadata.insert(QStringLiteral("object"), entry.object);
    file.metadata.insert(QStringLiteral("vector_store_id"), entry.vectorStoreId);
    file.metadata.insert(QStringLiteral("status"), file.status);
    file.metadata.insert(QStringLiteral("usage_bytes"), file.usageBytes);
    if (entry.processingState)
        file.metadata.insert(QStringLiteral("processing_state"), *entry.processingState);

    // The test sees the defaulted status, so a file without one is judged by the text "unknown".
    if (inProgress)
        *inProgress = isInProgressStatus(file.status);
    return file;
}

QList<VectorFile> buildVectorFiles(const QList<FileData> &entries, const QString &requestedStoreId,
                                   QSet<QString> *inProgressIds)
{
    QList<VectorFile> files;
    files.reserve(entries.size());
    for (const FileData &entry : entries) {
        bool inProgress = false;
        files.append(buildVectorFile(entry, requestedStoreId, &inProgress));
        // The flag is computed for every entry, but an id is only collected when a set was passed.
        if (inProgress && inProgressIds)
            inProgressIds->insert(entry.id);
    }
    return files;
}

namespace {

// The same few purposes and object names come with every file: a listing of a million files keeps one
// copy of each known text instead of one per file.
QString sharedRecordText(const QString &text)
{
    static const QStringList known{QStringLiteral("file"),
                                   QStringLiteral("assistants"),
                                   QStringLiteral("assistants_output"),
                                   QStringLiteral("batch"),
                                   QStringLiteral("batch_output"),
                                   QStringLiteral("fine-tune"),
                                   QStringLiteral("fine-tune-results"),
                                   QStringLiteral("vision"),
                                   QStringLiteral("user_data"),
                                   QStringLiteral("evals")};
    // Returning the list's element rather than `text` makes the result share that element's data,
    // since QString is implicitly shared. Equal texts across many files then hold one buffer, and
    // unknown texts come back as given.
    for (const QString &candidate : known) {
        if (candidate == text)
            return candidate;
    }
    return text;
}

} // namespace

ProfileFile buildProfileFile(const ProfileFileData &entry, const QUuid &profileId)
{
    ProfileFile file;
    file.id = entry.id;
    file.name = entry.filename;
    file.purpose = sharedRecordText(entry.purpose);
    file.objectType = sharedRecordText(entry.object);
    file.createdAt = dateFromUnixSeconds(entry.createdAt);
    file.bytes = entry.bytes;
    file.profileId = profileId;
    return file;
}

/*
 * Applies a seed document to a ServiceState in one pass. The order is an optional reset, then
 * processing settings, then bare keys, then accounts in order with their files, vector stores and
 * attachments, and finally any generated bulk data. Fields left out take defaults, and ids left
 * empty or already taken get generated ones from the state. A failure stops at the faulty item and
 * returns false with a message, keeping whatever was already applied.
 */
#include "SeedLoader.h"

#include "ServiceState.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

// Builds one account from its seed object. When "replace" is true or absent, the account's earlier
// files and stores are dropped first.
bool applyAccount(ServiceState &state, const QJsonObject &account, QString *error)
{
    const QString key = account.value(QStringLiteral("key")).toString();
    if (key.isEmpty()) {
        *error = QStringLiteral("an account needs a non-empty \"key\"");
        return false;
    }
    if (account.value(QStringLiteral("replace")).toBool(true))
        state.removeAccount(key);
    state.addAccount(key);
    // Read once, so every item without a created_at gets the same second.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QJsonValue &value : account.value(QStringLiteral("files")).toArray()) {
        const QJsonObject object = value.toObject();
        ServiceState::File file;
        file.id = object.value(QStringLiteral("id")).toString();
        file.filename = object.value(QStringLiteral("filename")).toString(QStringLiteral("file.txt"));
        file.purpose = object.value(QStringLiteral("purpose")).toString(QStringLiteral("assistants"));
        if (object.value(QStringLiteral("content")).isString())
            file.content = object.value(QStringLiteral("content")).toString().toUtf8();
        // Without "bytes" the size comes from the content, or 0 when there is none. A seed can
        // therefore give a size that differs from the content it stores.
        file.bytes = object.value(QStringLiteral("bytes")).toInteger(file.content ? file.content->size() : 0);
        file.createdAt = object.value(QStringLiteral("created_at")).toInteger(now);
        state.insertFile(key, file);
    }
    for (const QJsonValue &value : account.value(QStringLiteral("vector_stores")).toArray()) {
        const QJsonObject object = value.toObject();
        ServiceState::Store store;
        store.id = object.value(QStringLiteral("id")).toString();
        if (object.value(QStringLiteral("name")).isString())
            store.name = object.value(QStringLiteral("name")).toString();
        if (object.value(QStringLiteral("description")).isString())
            store.description = object.value(QStringLiteral("description")).toString();
        store.createdAt = object.value(QStringLiteral("created_at")).toInteger(now);
        // A last_active_at left at 0 is replaced with created_at by insertStore.
        store.lastActiveAt = object.value(QStringLiteral("last_active_at")).toInteger(0);
        store.metadata = object.value(QStringLiteral("metadata")).toObject();
        const QJsonValue expiry = object.value(QStringLiteral("expires_after"));
        if (expiry.isObject())
            store.expiresDays = expiry.toObject().value(QStringLiteral("days")).toInt();
        // The id actually used can differ from the seeded one when that was empty or taken, so
        // attachments use the returned id.
        const QString storeId = state.insertStore(key, store);
        for (const QJsonValue &attached : object.value(QStringLiteral("files")).toArray()) {
            const QJsonObject entry = attached.toObject();
            ServiceState::StoreFile storeFile;
            storeFile.fileId = entry.value(QStringLiteral("file_id")).toString();
            // An empty status makes insertStoreFile start the attachment as in_progress and draw
            // on the failure share. A failed attachment without last_error gets the configured
            // code and message.
            storeFile.status = entry.value(QStringLiteral("status")).toString();
            storeFile.createdAt = entry.value(QStringLiteral("created_at")).toInteger(store.createdAt);
            storeFile.usageBytes = entry.value(QStringLiteral("usage_bytes")).toInteger(0);
            storeFile.attributes = entry.value(QStringLiteral("attributes")).toObject();
            const QJsonObject lastError = entry.value(QStringLiteral("last_error")).toObject();
            storeFile.errorCode = lastError.value(QStringLiteral("code")).toString();
            storeFile.errorMessage = lastError.value(QStringLiteral("message")).toString();
            storeFile.willFail = entry.value(QStringLiteral("will_fail")).toBool(false);
            if (!state.insertStoreFile(key, storeId, storeFile)) {
                *error =
                    QStringLiteral("cannot attach file \"%1\" to store \"%2\" (unknown file, duplicate or bad status)")
                        .arg(storeFile.fileId, storeId);
                return false;
            }
        }
    }
    // Runs after the listed items, and generated stores attach only generated files.
    if (account.contains(QStringLiteral("generate")))
        SeedLoader::generate(state, key, account.value(QStringLiteral("generate")).toObject());
    return true;
}

} // namespace

// reset clears every account first; without it, a seed adds to what is already there.
bool SeedLoader::apply(ServiceState &state, const QJsonObject &seed, QString *error)
{
    if (seed.value(QStringLiteral("reset")).toBool(false))
        state.clear();
    if (seed.contains(QStringLiteral("processing"))) {
        const QJsonObject object = seed.value(QStringLiteral("processing")).toObject();
        ProcessingConfig config = state.processing();
        // Each processing field keeps its current value unless the seed gives it.
        config.statusReads = object.value(QStringLiteral("status_reads")).toInt(config.statusReads);
        config.afterMs = object.value(QStringLiteral("after_ms")).toInteger(config.afterMs);
        config.failureShare = object.value(QStringLiteral("failure_share")).toDouble(config.failureShare);
        config.failureCode = object.value(QStringLiteral("failure_code")).toString(config.failureCode);
        config.failureMessage = object.value(QStringLiteral("failure_message")).toString(config.failureMessage);
        // The share is checked before setProcessing, so a bad value leaves the processing settings
        // as they were.
        if (config.failureShare < 0 || config.failureShare > 1) {
            *error = QStringLiteral("failure_share must lie between 0 and 1");
            return false;
        }
        state.setProcessing(config);
    }
    // Each bare key gets an empty account, and an account that already exists is left untouched.
    for (const QJsonValue &key : seed.value(QStringLiteral("keys")).toArray())
        state.addAccount(key.toString());
    for (const QJsonValue &account : seed.value(QStringLiteral("accounts")).toArray()) {
        if (!applyAccount(state, account.toObject(), error))
            return false;
    }
    return true;
}

// Creates files and stores whose names, sizes and times follow only from the plan and the item
// index. Their ids come from the state's generator.
void SeedLoader::generate(ServiceState &state, const QString &key, const QJsonObject &plan)
{
    const qint64 fileCount = plan.value(QStringLiteral("files")).toInteger(0);
    const qint64 storeCount = plan.value(QStringLiteral("vector_stores")).toInteger(0);
    const qint64 perStore = plan.value(QStringLiteral("files_per_store")).toInteger(0);
    const qint64 start = plan.value(QStringLiteral("start_created_at")).toInteger(1700000000);
    const QString purpose = plan.value(QStringLiteral("purpose")).toString(QStringLiteral("assistants"));
    static const char *const extensions[] = {"txt", "pdf", "md", "json", "docx", "csv"};
    QStringList fileIds;
    fileIds.reserve(fileCount);
    for (qint64 i = 0; i < fileCount; ++i) {
        ServiceState::File file;
        // Names are zero-padded to six digits and the extension cycles through the six listed, so
        // index 7 gives "document-000007.pdf".
        file.filename =
            QStringLiteral("document-%1.%2").arg(i, 6, 10, QLatin1Char('0')).arg(QLatin1String(extensions[i % 6]));
        file.purpose = purpose;
        // Sizes spread between 512 and just under 4000512 bytes: index 0 gives 512 and index 1
        // gives 8431.
        file.bytes = 512 + (i * 7919) % 4000000;
        // Files are created one second apart, so they list in index order.
        file.createdAt = start + i;
        fileIds.append(state.insertFile(key, file));
    }
    for (qint64 j = 0; j < storeCount; ++j) {
        ServiceState::Store store;
        store.name = QStringLiteral("Store %1").arg(j + 1);
        store.createdAt = start + j;
        const QString storeId = state.insertStore(key, store);
        for (qint64 k = 0; k < perStore && !fileIds.isEmpty(); ++k) {
            ServiceState::StoreFile storeFile;
            // Attachments walk the file list round-robin across stores. With 5 files and 2 per
            // store, the stores get files 0 and 1, then 2 and 3, then 4 and 0. A file picked twice
            // for one store is refused by insertStoreFile and skipped.
            storeFile.fileId = fileIds.at((j * perStore + k) % fileIds.size());
            storeFile.status = QStringLiteral("completed");
            // Attachment times start just after the last generated file's time and repeat the same
            // values for each store.
            storeFile.createdAt = start + fileCount + k;
            state.insertStoreFile(key, storeId, storeFile);
        }
    }
}

/*
 * Builds the JSON objects the server returns for files, vector stores, files attached to a store
 * and paginated lists. Members are added one by one through OrderedJson, so each object comes out
 * in the order the adds appear. accountState walks one account's files and stores in their
 * recorded order, runs refreshAll on each store before rendering it, and nests that store's
 * attached files under it. The other builders only format a single record. A store's file counts,
 * usage and status are recomputed from its attached files on every call.
 */
#include "ServiceState.h"

// The service's object forms, member order included.

namespace {

// A status's position in this list is its slot in the counts array of storeObject: in_progress 0,
// completed 1, failed 2, cancelled 3. This is also the order in which file_counts lists them.
const QStringList kStatusOrder{QStringLiteral("in_progress"), QStringLiteral("completed"), QStringLiteral("failed"),
                               QStringLiteral("cancelled")};

} // namespace

// An unknown key still yields a full object, with exists false and two empty arrays, so a caller
// can tell "no account" apart from "account with nothing in it".
OrderedJson ServiceState::accountState(const QString &key)
{
    OrderedJson files = OrderedJson::array();
    OrderedJson stores = OrderedJson::array();
    auto accountIt = m_accounts.find(key);
    if (accountIt != m_accounts.end()) {
        Account &account = *accountIt;
        // Each order entry's second member is the key into the account's map, so output follows
        // insertion order rather than the map's own order.
        for (const auto &entry : account.fileOrder)
            files.append(fileObject(account.files.value(entry.second)));
        for (const auto &entry : account.storeOrder) {
            Store &store = account.stores[entry.second];
            // refreshAll needs a non-const store, which is why the store is reached through
            // account.stores here rather than by value. It runs before storeObject, so the counts
            // and status reflect its result.
            refreshAll(account, store);
            OrderedJson object = storeObject(store);
            OrderedJson storeFiles = OrderedJson::array();
            for (const auto &attached : store.order)
                storeFiles.append(storeFileObject(store, store.files.value(attached.second)));
            object.add(QStringLiteral("files"), storeFiles);
            stores.append(object);
        }
    }
    OrderedJson state = OrderedJson::object();
    state.add(QStringLiteral("exists"), accountIt != m_accounts.end());
    state.add(QStringLiteral("files"), files);
    state.add(QStringLiteral("vector_stores"), stores);
    return state;
}

OrderedJson ServiceState::fileObject(const File &file) const
{
    OrderedJson object = OrderedJson::object();
    object.add(QStringLiteral("object"), "file");
    object.add(QStringLiteral("id"), file.id);
    object.add(QStringLiteral("purpose"), file.purpose);
    object.add(QStringLiteral("filename"), file.filename);
    object.add(QStringLiteral("bytes"), file.bytes);
    object.add(QStringLiteral("created_at"), file.createdAt);
    object.add(QStringLiteral("expires_at"), nullptr);
    object.add(QStringLiteral("status"), "processed");
    object.add(QStringLiteral("status_details"), nullptr);
    return object;
}

OrderedJson ServiceState::storeObject(const Store &store) const
{
    // Each attached file adds one to the slot of its status and adds its usage bytes. A store with
    // no files reports all zeros and, by the rule below, status completed.
    qint64 counts[4] = {0, 0, 0, 0};
    qint64 usage = 0;
    for (const StoreFile &storeFile : store.files) {
        counts[kStatusOrder.indexOf(storeFile.status)] += 1;
        usage += storeFile.usageBytes;
    }
    OrderedJson fileCounts = OrderedJson::object();
    fileCounts.add(QStringLiteral("in_progress"), counts[0]);
    fileCounts.add(QStringLiteral("completed"), counts[1]);
    fileCounts.add(QStringLiteral("failed"), counts[2]);
    fileCounts.add(QStringLiteral("cancelled"), counts[3]);
    fileCounts.add(QStringLiteral("total"), qint64(store.files.size()));
    OrderedJson object = OrderedJson::object();
    object.add(QStringLiteral("id"), store.id);
    object.add(QStringLiteral("object"), "vector_store");
    object.add(QStringLiteral("created_at"), store.createdAt);
    // An absent name is written as null, but an absent description leaves the member out entirely.
    object.add(QStringLiteral("name"), store.name ? OrderedJson(*store.name) : OrderedJson());
    if (store.description)
        object.add(QStringLiteral("description"), *store.description);
    object.add(QStringLiteral("usage_bytes"), usage);
    object.add(QStringLiteral("file_counts"), fileCounts);
    // One in_progress file is enough to mark the whole store in_progress. For example, counts of
    // {1, 5, 2, 0} give in_progress, and {0, 5, 2, 0} give completed.
    object.add(QStringLiteral("status"), counts[0] > 0 ? "in_progress" : "completed");
    if (store.expiresDays) {
        OrderedJson expiresAfter = OrderedJson::object();
        expiresAfter.add(QStringLiteral("anchor"), "last_active_at");
        expiresAfter.add(QStringLiteral("days"), *store.expiresDays);
        object.add(QStringLiteral("expires_after"), expiresAfter);
        // Expiry is measured from last activity in whole days. For example, lastActiveAt 1000 with
        // 7 days gives 1000 + 7 * 86400 = 605800.
        object.add(QStringLiteral("expires_at"), store.lastActiveAt + qint64(*store.expiresDays) * 86400);
    } else {
        object.add(QStringLiteral("expires_after"), nullptr);
        object.add(QStringLiteral("expires_at"), nullptr);
    }
    object.add(QStringLiteral("last_active_at"), store.lastActiveAt);
    object.add(QStringLiteral("metadata"), OrderedJson::fromJson(store.metadata));
    return object;
}

OrderedJson ServiceState::storeFileObject(const Store &store, const StoreFile &storeFile) const
{
    // A default OrderedJson is written as null, so last_error is null for every status except
    // failed.
    OrderedJson lastError;
    if (storeFile.status == QLatin1String("failed")) {
        lastError = OrderedJson::object();
        lastError.add(QStringLiteral("code"), storeFile.errorCode);
        lastError.add(QStringLiteral("message"), storeFile.errorMessage);
    }
    OrderedJson staticStrategy = OrderedJson::object();
    // Every attached file reports the same fixed static strategy, whatever was requested when it
    // was attached.
    staticStrategy.add(QStringLiteral("max_chunk_size_tokens"), 800);
    staticStrategy.add(QStringLiteral("chunk_overlap_tokens"), 400);
    OrderedJson strategy = OrderedJson::object();
    strategy.add(QStringLiteral("type"), "static");
    strategy.add(QStringLiteral("static"), staticStrategy);
    OrderedJson object = OrderedJson::object();
    // The attached file's id is the underlying file's id, and the store appears only through
    // vector_store_id.
    object.add(QStringLiteral("id"), storeFile.fileId);
    object.add(QStringLiteral("object"), "vector_store.file");
    object.add(QStringLiteral("usage_bytes"), storeFile.usageBytes);
    object.add(QStringLiteral("created_at"), storeFile.createdAt);
    object.add(QStringLiteral("vector_store_id"), store.id);
    object.add(QStringLiteral("status"), storeFile.status);
    object.add(QStringLiteral("last_error"), lastError);
    object.add(QStringLiteral("chunking_strategy"), strategy);
    object.add(QStringLiteral("attributes"), OrderedJson::fromJson(storeFile.attributes));
    return object;
}

OrderedJson ServiceState::listObject(const OrderedJson &data, const QString &firstId, const QString &lastId,
                                     bool hasMore)
{
    OrderedJson list = OrderedJson::object();
    list.add(QStringLiteral("object"), "list");
    list.add(QStringLiteral("data"), data);
    // An empty id means an empty page, so both first_id and last_id become null instead of empty
    // strings.
    list.add(QStringLiteral("first_id"), firstId.isEmpty() ? OrderedJson() : OrderedJson(firstId));
    list.add(QStringLiteral("last_id"), lastId.isEmpty() ? OrderedJson() : OrderedJson(lastId));
    list.add(QStringLiteral("has_more"), hasMore);
    return list;
}

/*
 * Holds the whole simulated service in memory: accounts keyed by bearer key, each with files,
 * vector stores and the files attached to those stores. Each API call is answered with a status
 * and an ordered JSON body. Every object gets a sequence number from one shared counter. Ordered
 * maps keyed by creation time plus that number drive the listings, which go through readPaging,
 * cursorKey and pageOf. Deleted objects leave their sort keys behind so old cursors keep working,
 * and refresh moves in_progress attachments on lazily, when they are read, according to the
 * processing settings.
 */
#include "ServiceState.h"

#include <QDateTime>
#include <QJsonArray>

#include <vector>

namespace {

// The purposes isUploadPurpose accepts.
const QStringList kUploadPurposes{QStringLiteral("assistants"), QStringLiteral("batch"),
                                  QStringLiteral("fine-tune"),  QStringLiteral("vision"),
                                  QStringLiteral("user_data"),  QStringLiteral("evals")};

// The statuses an attachment may hold; seeded statuses and the listing filter are checked against
// this list.
const QStringList kStoreFileStatuses{QStringLiteral("in_progress"), QStringLiteral("completed"),
                                     QStringLiteral("failed"), QStringLiteral("cancelled")};

// A 404 that names "id" as the faulty parameter, with a null code.
ApiReply noSuchFile(const QString &fileId)
{
    return ServiceState::error(404, QStringLiteral("No such File object: ") + fileId,
                               QStringLiteral("invalid_request_error"), QStringLiteral("id"), nullptr);
}

// Store and attachment misses name no parameter: both param and code are null.
ApiReply noSuchStore(const QString &storeId)
{
    return ServiceState::error(404, QStringLiteral("No vector store found with id '%1'.").arg(storeId),
                               QStringLiteral("invalid_request_error"), nullptr, nullptr);
}

ApiReply noSuchStoreFile(const QString &storeId, const QString &fileId)
{
    return ServiceState::error(404,
                               QStringLiteral("No file found with id '%1' in vector store '%2'.").arg(fileId, storeId),
                               QStringLiteral("invalid_request_error"), nullptr, nullptr);
}

// Every deletion reply has the same shape: id, object, then "deleted": true, in that order.
ApiReply deleted(const QString &id, const QString &object)
{
    OrderedJson body = OrderedJson::object();
    body.add(QStringLiteral("id"), id);
    body.add(QStringLiteral("object"), object);
    body.add(QStringLiteral("deleted"), true);
    return ApiReply::ok(std::move(body));
}

// Resolves a cursor id to a sort key. It tries the live object's key first, then the key
// remembered at deletion. When neither exists it returns nothing, and every caller answers that
// with an empty page.
std::optional<SortKey> cursorKey(const QString &id, const std::optional<SortKey> &live,
                                 const QHash<QString, SortKey> &gone)
{
    if (live)
        return live;
    // A cursor naming an object deleted since keeps its place, as a database cursor would.
    const auto it = gone.constFind(id);
    if (it != gone.constEnd())
        return *it;
    return std::nullopt;
}

} // namespace

// The seed drives m_random, which newId draws every generated id from.
ServiceState::ServiceState(quint32 randomSeed) : m_random(randomSeed) {}

// Only the accounts and the failure credit are reset. The processing settings, the sequence
// counter and the other counters stay as they are.
void ServiceState::clear()
{
    m_accounts.clear();
    m_failureCredit = 0;
}

// Data already stored under the key is kept.
void ServiceState::addAccount(const QString &key)
{
    if (!m_accounts.contains(key))
        m_accounts.insert(key, Account());
}

void ServiceState::removeAccount(const QString &key)
{
    m_accounts.remove(key);
}

bool ServiceState::hasFile(const QString &key, const QString &fileId) const
{
    const auto account = m_accounts.constFind(key);
    return account != m_accounts.constEnd() && account->files.contains(fileId);
}

bool ServiceState::isUploadPurpose(const QString &purpose)
{
    return kUploadPurposes.contains(purpose);
}

// param and code are JSON values, so callers pass nullptr for null or a string.
ApiReply ServiceState::error(int status, const QString &message, const QString &type, const OrderedJson &param,
                             const OrderedJson &code)
{
    OrderedJson inner = OrderedJson::object();
    inner.add(QStringLiteral("message"), message);
    inner.add(QStringLiteral("type"), type);
    inner.add(QStringLiteral("param"), param);
    inner.add(QStringLiteral("code"), code);
    ApiReply reply;
    reply.status = status;
    reply.body = OrderedJson::object();
    reply.body.add(QStringLiteral("error"), std::move(inner));
    return reply;
}

QString ServiceState::newId(const QString &prefix, int length)
{
    // 62 letters and digits; bounded(62) reaches exactly these and never the terminating NUL.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id = prefix;
    for (int i = 0; i < length; ++i)
        id.append(QLatin1Char(alphabet[m_random.bounded(62)]));
    return id;
}

qint64 ServiceState::now() const
{
    return QDateTime::currentSecsSinceEpoch();
}

QString ServiceState::insertFile(const QString &key, File file)
{
    addAccount(key);
    Account &account = m_accounts[key];
    // An empty or already used id is replaced by a fresh one, retried until unused, so an insert
    // never overwrites an existing file.
    if (file.id.isEmpty() || account.files.contains(file.id)) {
        do
            file.id = newId(QStringLiteral("file-"), 22);
        while (account.files.contains(file.id));
    }
    file.seq = m_nextSeq++;
    account.fileOrder.emplace(SortKey(file.createdAt, file.seq), file.id);
    // A reused id is no longer tied to the sort key of the file deleted under it.
    account.deletedFiles.remove(file.id);
    account.files.insert(file.id, file);
    return file.id;
}

QString ServiceState::insertStore(const QString &key, Store store)
{
    addAccount(key);
    Account &account = m_accounts[key];
    if (store.id.isEmpty() || account.stores.contains(store.id)) {
        do
            store.id = newId(QStringLiteral("vs_"), 24);
        while (account.stores.contains(store.id));
    }
    store.seq = m_nextSeq++;
    // A store with no activity time counts as active since its creation.
    if (store.lastActiveAt == 0)
        store.lastActiveAt = store.createdAt;
    // Any files carried in are dropped. Attachments only enter through insertStoreFile, which
    // keeps files and order in step.
    store.files.clear();
    store.order.clear();
    account.storeOrder.emplace(SortKey(store.createdAt, store.seq), store.id);
    account.deletedStores.remove(store.id);
    account.stores.insert(store.id, store);
    return store.id;
}

// Returns false and changes nothing for an unknown account, file or store, for a file already
// attached, or for a status outside the list.
bool ServiceState::insertStoreFile(const QString &key, const QString &storeId, StoreFile storeFile)
{
    auto accountIt = m_accounts.find(key);
    if (accountIt == m_accounts.end() || !accountIt->files.contains(storeFile.fileId))
        return false;
    auto storeIt = accountIt->stores.find(storeId);
    if (storeIt == accountIt->stores.end() || storeIt->files.contains(storeFile.fileId))
        return false;
    const File &file = accountIt->files.value(storeFile.fileId);
    if (storeFile.status.isEmpty()) {
        storeFile.status = QStringLiteral("in_progress");
        // Spread failures evenly so a share of 0.25 fails exactly every fourth attachment.
        m_failureCredit += m_processing.failureShare;
        // The tolerance absorbs float drift: ten additions of 0.1 sum to just under 1 and still
        // trigger the tenth failure.
        if (m_failureCredit >= 1.0 - 1e-9) {
            m_failureCredit -= 1.0;
            storeFile.willFail = true;
        }
    } else if (!kStoreFileStatuses.contains(storeFile.status)) {
        return false;
    }
    // Seeded statuses are made consistent. A completed attachment with no usage takes the file's
    // size, a failed one with no code takes the configured error, and anything not completed
    // reports no usage.
    if (storeFile.status == QLatin1String("completed") && storeFile.usageBytes == 0)
        storeFile.usageBytes = file.bytes;
    if (storeFile.status == QLatin1String("failed") && storeFile.errorCode.isEmpty()) {
        storeFile.errorCode = m_processing.failureCode;
        storeFile.errorMessage = m_processing.failureMessage;
    }
    if (storeFile.status != QLatin1String("completed"))
        storeFile.usageBytes = 0;
    storeFile.seq = m_nextSeq++;
    // The wall-clock time of attaching, which the after_ms rule in refresh measures from.
    storeFile.attachedMs = QDateTime::currentMSecsSinceEpoch();
    storeIt->order.emplace(SortKey(storeFile.createdAt, storeFile.seq), storeFile.fileId);
    storeIt->removed.remove(storeFile.fileId);
    storeIt->files.insert(storeFile.fileId, storeFile);
    // An attachment with a later creation time moves the store's activity time forward, never
    // back.
    storeIt->lastActiveAt = std::max(storeIt->lastActiveAt, storeFile.createdAt);
    return true;
}

// Moves an in_progress attachment on once one of two rules is met. One is that it has been read
// statusReads times, when that setting is not negative. The other is that after_ms has passed
// since attaching, when that setting is positive. It then becomes failed if it was marked to fail,
// otherwise completed with the file's size as usage.
void ServiceState::refresh(const Account &account, StoreFile &storeFile) const
{
    if (storeFile.status != QLatin1String("in_progress"))
        return;
    // Example: with status_reads 2 and reads starting at 0, getStoreFile answers in_progress twice
    // and raises reads each time. The third read finds the rule met.
    const bool byReads = m_processing.statusReads >= 0 && storeFile.reads >= m_processing.statusReads;
    const bool byTime =
        m_processing.afterMs > 0 && QDateTime::currentMSecsSinceEpoch() - storeFile.attachedMs >= m_processing.afterMs;
    if (!byReads && !byTime)
        return;
    if (storeFile.willFail) {
        storeFile.status = QStringLiteral("failed");
        storeFile.errorCode = m_processing.failureCode;
        storeFile.errorMessage = m_processing.failureMessage;
        storeFile.usageBytes = 0;
        return;
    }
    storeFile.status = QStringLiteral("completed");
    storeFile.usageBytes = account.files.value(storeFile.fileId).bytes;
}

// Runs refresh on every attachment without counting reads. Only elapsed time or reads counted
// earlier can move an attachment here.
void ServiceState::refreshAll(const Account &account, Store &store) const
{
    for (StoreFile &storeFile : store.files)
        refresh(account, storeFile);
}

// Fills request and the two cursor ids from the query. It returns an error reply for the first bad
// parameter, or nullopt when all are valid. Without "order" the request keeps PageRequest's
// descending default, and absent cursors come back empty.
std::optional<ApiReply> ServiceState::readPaging(const QUrlQuery &query, int defaultLimit, int maxLimit,
                                                 PageRequest &request, QString &after, QString &before) const
{
    const QString invalid = QStringLiteral("invalid_request_error");
    request.limit = defaultLimit;
    if (query.hasQueryItem(QStringLiteral("limit"))) {
        const QString text = query.queryItemValue(QStringLiteral("limit"), QUrl::FullyDecoded);
        bool isNumber = false;
        // Anything that is not a plain integer, such as "abc" or "2.5", is an invalid_type error.
        // The maximum is checked before the minimum.
        const qint64 limit = text.toLongLong(&isNumber);
        if (!isNumber)
            return error(400, QStringLiteral("Invalid 'limit': expected an integer, but got '%1' instead.").arg(text),
                         invalid, QStringLiteral("limit"), QStringLiteral("invalid_type"));
        if (limit > maxLimit)
            return error(400,
                         QStringLiteral("Invalid 'limit': integer above maximum value. Expected a value <= %1, but "
                                        "got %2 instead.")
                             .arg(maxLimit)
                             .arg(limit),
                         invalid, QStringLiteral("limit"), QStringLiteral("integer_above_max_value"));
        if (limit < 1)
            return error(400,
                         QStringLiteral("Invalid 'limit': integer below minimum value. Expected a value >= 1, but "
                                        "got %1 instead.")
                             .arg(limit),
                         invalid, QStringLiteral("limit"), QStringLiteral("integer_below_min_value"));
        request.limit = int(limit);
    }
    if (query.hasQueryItem(QStringLiteral("order"))) {
        const QString order = query.queryItemValue(QStringLiteral("order"), QUrl::FullyDecoded);
        if (order != QLatin1String("asc") && order != QLatin1String("desc"))
            return error(400, QStringLiteral("Invalid value: '%1'. Supported values are: 'asc' and 'desc'.").arg(order),
                         invalid, QStringLiteral("order"), QStringLiteral("invalid_value"));
        request.descending = order == QLatin1String("desc");
    }
    after = query.queryItemValue(QStringLiteral("after"), QUrl::FullyDecoded);
    before = query.queryItemValue(QStringLiteral("before"), QUrl::FullyDecoded);
    return std::nullopt;
}

ApiReply ServiceState::listFiles(const QString &key, const QUrlQuery &query)
{
    // This is a non-const lookup, so an unknown key gets an empty account and therefore an empty
    // list.
    const Account &account = m_accounts[key];
    PageRequest request;
    QString after;
    QString before;
    // The default and the maximum are both 10000.
    if (auto failure = readPaging(query, 10000, 10000, request, after, before))
        return *failure;
    const QString purpose = query.queryItemValue(QStringLiteral("purpose"), QUrl::FullyDecoded);
    std::vector<SortKey> keys;
    std::vector<QString> ids;
    keys.reserve(account.fileOrder.size());
    ids.reserve(account.fileOrder.size());
    for (const auto &[sortKey, id] : account.fileOrder) {
        // The purpose filter shrinks the key list, but a cursor is resolved against all files. A
        // cursor outside the filter still marks a place.
        if (!purpose.isEmpty() && account.files.value(id).purpose != purpose)
            continue;
        keys.push_back(sortKey);
        ids.push_back(id);
    }
    // The file listing pages forward only.
    if (!after.isEmpty()) {
        const auto it = account.files.constFind(after);
        request.after = cursorKey(
            after,
            it == account.files.constEnd() ? std::nullopt : std::optional<SortKey>(SortKey(it->createdAt, it->seq)),
            account.deletedFiles);
        // An after id that never existed gives an empty page with has_more false.
        if (!request.after)
            return ApiReply::ok(listObject(OrderedJson::array(), QString(), QString(), false));
    }
    const PageResult page = pageOf(keys, request);
    OrderedJson data = OrderedJson::array();
    for (const qsizetype position : page.positions)
        data.append(fileObject(account.files.value(ids[position])));
    // first_id and last_id are the two ends of the page as listed, and both are empty for an empty
    // page.
    const QString firstId = page.positions.isEmpty() ? QString() : ids[page.positions.first()];
    const QString lastId = page.positions.isEmpty() ? QString() : ids[page.positions.last()];
    return ApiReply::ok(listObject(data, firstId, lastId, page.hasMore));
}

ApiReply ServiceState::createFile(const QString &key, const QString &filename, const QString &purpose, qint64 bytes,
                                  std::optional<QByteArray> content)
{
    File file;
    file.filename = filename;
    file.content = std::move(content);
    file.purpose = purpose;
    file.bytes = bytes;
    file.createdAt = now();
    // The file gets the current second and a generated id, and the reply is built from the stored
    // copy.
    const QString id = insertFile(key, file);
    ++m_counters.filesCreated;
    return ApiReply::ok(fileObject(m_accounts[key].files.value(id)));
}

ApiReply ServiceState::getFile(const QString &key, const QString &fileId) const
{
    // In this const method the lookup inserts nothing; an unknown key simply finds no file.
    const Account &account = m_accounts[key];
    const auto it = account.files.constFind(fileId);
    if (it == account.files.constEnd())
        return noSuchFile(fileId);
    return ApiReply::ok(fileObject(*it));
}

ApiReply ServiceState::deleteFile(const QString &key, const QString &fileId)
{
    Account &account = m_accounts[key];
    const auto it = account.files.find(fileId);
    if (it == account.files.end())
        return noSuchFile(fileId);
    const SortKey sortKey(it->createdAt, it->seq);
    account.fileOrder.erase(sortKey);
    // The sort key is kept so that a cursor naming the deleted file keeps its place.
    account.deletedFiles.insert(fileId, sortKey);
    account.files.erase(it);
    // A deleted file leaves every store it was attached to.
    for (Store &store : account.stores) {
        const auto attached = store.files.find(fileId);
        if (attached == store.files.end())
            continue;
        const SortKey attachedKey(attached->createdAt, attached->seq);
        store.order.erase(attachedKey);
        // Each detached attachment also leaves its key in removed for store-file cursors. The
        // store's activity time is left alone.
        store.removed.insert(fileId, attachedKey);
        store.files.erase(attached);
    }
    ++m_counters.filesDeleted;
    return deleted(fileId, QStringLiteral("file"));
}

ApiReply ServiceState::listStores(const QString &key, const QUrlQuery &query)
{
    Account &account = m_accounts[key];
    PageRequest request;
    QString after;
    QString before;
    // Stores page 20 at a time by default and at most 100 at a time.
    if (auto failure = readPaging(query, 20, 100, request, after, before))
        return *failure;
    const auto liveKey = [&](const QString &id) -> std::optional<SortKey> {
        const auto it = account.stores.constFind(id);
        if (it == account.stores.constEnd())
            return std::nullopt;
        return SortKey(it->createdAt, it->seq);
    };
    // Both cursors are checked, and an unknown id in either one ends the listing with an empty
    // page.
    if (!after.isEmpty() && !(request.after = cursorKey(after, liveKey(after), account.deletedStores)))
        return ApiReply::ok(listObject(OrderedJson::array(), QString(), QString(), false));
    if (!before.isEmpty() && !(request.before = cursorKey(before, liveKey(before), account.deletedStores)))
        return ApiReply::ok(listObject(OrderedJson::array(), QString(), QString(), false));
    std::vector<SortKey> keys;
    std::vector<QString> ids;
    for (const auto &[sortKey, id] : account.storeOrder) {
        keys.push_back(sortKey);
        ids.push_back(id);
    }
    const PageResult page = pageOf(keys, request);
    OrderedJson data = OrderedJson::array();
    for (const qsizetype position : page.positions) {
        // Only the stores on the page are refreshed before they are shown.
        Store &store = account.stores[ids[position]];
        refreshAll(account, store);
        data.append(storeObject(store));
    }
    const QString firstId = page.positions.isEmpty() ? QString() : ids[page.positions.first()];
    const QString lastId = page.positions.isEmpty() ? QString() : ids[page.positions.last()];
    return ApiReply::ok(listObject(data, firstId, lastId, page.hasMore));
}

ApiReply ServiceState::createStore(const QString &key, const QJsonObject &body)
{
    const QString invalid = QStringLiteral("invalid_request_error");
    Store store;
    store.createdAt = now();
    const QJsonValue name = body.value(QStringLiteral("name"));
    // name may be a string, null or absent; any other JSON type is a 400.
    if (name.isString())
        store.name = name.toString();
    else if (!name.isUndefined() && !name.isNull())
        return error(400, QStringLiteral("Invalid type for 'name': expected a string, but got another type instead."),
                     invalid, QStringLiteral("name"), QStringLiteral("invalid_type"));
    if (body.value(QStringLiteral("description")).isString())
        store.description = body.value(QStringLiteral("description")).toString();
    // A missing or non-object metadata value becomes an empty object.
    store.metadata = body.value(QStringLiteral("metadata")).toObject();
    if (auto failure = readExpiry(body, store))
        return *failure;
    QStringList fileIds;
    // Every file id is checked before the store is made, so a bad id leaves no store behind.
    for (const QJsonValue &value : body.value(QStringLiteral("file_ids")).toArray()) {
        if (!m_accounts[key].files.contains(value.toString()))
            return error(404, QStringLiteral("No such File object: ") + value.toString(), invalid,
                         QStringLiteral("file_ids"), nullptr);
        fileIds.append(value.toString());
    }
    const QString id = insertStore(key, store);
    ++m_counters.storesCreated;
    for (const QString &fileId : std::as_const(fileIds)) {
        StoreFile storeFile;
        storeFile.fileId = fileId;
        storeFile.createdAt = store.createdAt;
        // Attachments share the store's creation time. A repeated id in file_ids is refused by
        // insertStoreFile and not counted.
        if (insertStoreFile(key, id, storeFile))
            ++m_counters.storeFilesCreated;
    }
    // The reply is built before any refresh, so the new attachments show as just inserted.
    return ApiReply::ok(storeObject(m_accounts[key].stores[id]));
}

ApiReply ServiceState::getStore(const QString &key, const QString &storeId)
{
    Account &account = m_accounts[key];
    const auto it = account.stores.find(storeId);
    if (it == account.stores.end())
        return noSuchStore(storeId);
    // Reading a store moves its attachments on, by elapsed time or by earlier reads, before they
    // are shown.
    refreshAll(account, *it);
    return ApiReply::ok(storeObject(*it));
}

ApiReply ServiceState::deleteStore(const QString &key, const QString &storeId)
{
    Account &account = m_accounts[key];
    const auto it = account.stores.find(storeId);
    if (it == account.stores.end())
        return noSuchStore(storeId);
    const SortKey sortKey(it->createdAt, it->seq);
    // The store's attachments go with it, while the files themselves stay in the account.
    account.storeOrder.erase(sortKey);
    account.deletedStores.insert(storeId, sortKey);
    account.stores.erase(it);
    ++m_counters.storesDeleted;
    return deleted(storeId, QStringLiteral("vector_store.deleted"));
}

ApiReply ServiceState::listStoreFiles(const QString &key, const QString &storeId, const QUrlQuery &query)
{
    Account &account = m_accounts[key];
    const auto it = account.stores.find(storeId);
    // The store is looked up before the query is read, so an unknown store gives a 404 even when
    // the paging parameters are bad.
    if (it == account.stores.end())
        return noSuchStore(storeId);
    Store &store = *it;
    PageRequest request;
    QString after;
    QString before;
    if (auto failure = readPaging(query, 20, 100, request, after, before))
        return *failure;
    const QString filter = query.queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded);
    // A filter given with an empty value is rejected too, since that value is not in the status
    // list. An absent filter means no filtering.
    if (query.hasQueryItem(QStringLiteral("filter")) && !kStoreFileStatuses.contains(filter))
        return error(400,
                     QStringLiteral("Invalid value: '%1'. Supported values are: 'in_progress', 'completed', "
                                    "'failed', and 'cancelled'.")
                         .arg(filter),
                     QStringLiteral("invalid_request_error"), QStringLiteral("filter"),
                     QStringLiteral("invalid_value"));
    // Refreshing before filtering lets the filter see the statuses as they are now.
    refreshAll(account, store);
    const auto liveKey = [&](const QString &id) -> std::optional<SortKey> {
        const auto found = store.files.constFind(id);
        if (found == store.files.constEnd())
            return std::nullopt;
        return SortKey(found->createdAt, found->seq);
    };
    // Cursors resolve among the store's attachments and those removed from it, not among the
    // account's files.
    if (!after.isEmpty() && !(request.after = cursorKey(after, liveKey(after), store.removed)))
        return ApiReply::ok(listObject(OrderedJson::array(), QString(), QString(), false));
    if (!before.isEmpty() && !(request.before = cursorKey(before, liveKey(before), store.removed)))
        return ApiReply::ok(listObject(OrderedJson::array(), QString(), QString(), false));
    std::vector<SortKey> keys;
    std::vector<QString> ids;
    for (const auto &[sortKey, id] : store.order) {
        if (!filter.isEmpty() && store.files.value(id).status != filter)
            continue;
        keys.push_back(sortKey);
        ids.push_back(id);
    }
    const PageResult page = pageOf(keys, request);
    OrderedJson data = OrderedJson::array();
    for (const qsizetype position : page.positions)
        data.append(storeFileObject(store, store.files.value(ids[position])));
    const QString firstId = page.positions.isEmpty() ? QString() : ids[page.positions.first()];
    const QString lastId = page.positions.isEmpty() ? QString() : ids[page.positions.last()];
    return ApiReply::ok(listObject(data, firstId, lastId, page.hasMore));
}

ApiReply ServiceState::attachFile(const QString &key, const QString &storeId, const QJsonObject &body)
{
    Account &account = m_accounts[key];
    const auto it = account.stores.find(storeId);
    if (it == account.stores.end())
        return noSuchStore(storeId);
    const QJsonValue fileId = body.value(QStringLiteral("file_id"));
    // A missing or non-string file_id is a 400, and an id the account lacks is a 404.
    if (!fileId.isString())
        return error(400, QStringLiteral("Missing required parameter: 'file_id'."),
                     QStringLiteral("invalid_request_error"), QStringLiteral("file_id"),
                     QStringLiteral("missing_required_parameter"));
    if (!account.files.contains(fileId.toString()))
        return error(404, QStringLiteral("No such File object: ") + fileId.toString(),
                     QStringLiteral("invalid_request_error"), QStringLiteral("file_id"), nullptr);
    // Attaching a file that is already in the store changes nothing, not even its attributes. The
    // existing attachment is returned and not counted.
    if (!it->files.contains(fileId.toString())) {
        StoreFile storeFile;
        storeFile.fileId = fileId.toString();
        storeFile.createdAt = now();
        storeFile.attributes = body.value(QStringLiteral("attributes")).toObject();
        insertStoreFile(key, storeId, storeFile);
        ++m_counters.storeFilesCreated;
    }
    // The store is looked up again by id so the attachment is read as stored.
    Store &store = account.stores[storeId];
    return ApiReply::ok(storeFileObject(store, store.files.value(fileId.toString())));
}

ApiReply ServiceState::getStoreFile(const QString &key, const QString &storeId, const QString &fileId)
{
    Account &account = m_accounts[key];
    const auto it = account.stores.find(storeId);
    if (it == account.stores.end())
        return noSuchStore(storeId);
    const auto found = it->files.find(fileId);
    if (found == it->files.end())
        return noSuchStoreFile(storeId, fileId);
    // Every read of an existing attachment adds to the statusReads counter, whatever its status.
    ++m_counters.statusReads;
    refresh(account, *found);
    ApiReply reply = ApiReply::ok(storeFileObject(*it, *found));
    // reads rises only after the reply is built and only while the attachment is still
    // in_progress. The reply that reports completion is therefore the read after the threshold is
    // reached.
    if (found->status == QLatin1String("in_progress"))
        ++found->reads;
    return reply;
}

ApiReply ServiceState::removeStoreFile(const QString &key, const QString &storeId, const QString &fileId)
{
    Account &account = m_accounts[key];
    const auto it = account.stores.find(storeId);
    if (it == account.stores.end())
        return noSuchStore(storeId);
    const auto found = it->files.find(fileId);
    if (found == it->files.end())
        return noSuchStoreFile(storeId, fileId);
    const SortKey sortKey(found->createdAt, found->seq);
    it->order.erase(sortKey);
    // The key is kept for cursors. The file stays in the account, and the store's activity time
    // moves to now.
    it->removed.insert(fileId, sortKey);
    it->files.erase(found);
    it->lastActiveAt = std::max(it->lastActiveAt, now());
    ++m_counters.storeFilesDeleted;
    return deleted(fileId, QStringLiteral("vector_store.file.deleted"));
}

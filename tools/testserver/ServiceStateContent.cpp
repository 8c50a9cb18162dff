// Store changes, file contents and search: the routes that read what a store holds.

#include "GeneratedContent.h"
#include "ServiceState.h"

#include <QBuffer>
#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Error type shared by every 400 and 404 reply below, in the body's type field.
const QString kInvalid = QStringLiteral("invalid_request_error");

// Generated text that parsing and search read is cut here; downloads still get every byte.
constexpr qsizetype kMaxGeneratedText = 64 * 1024;
// A parsed content page holds at most this many chunks.
constexpr qsizetype kChunksPerPage = 8;
// A search result carries at most this many matching chunks.
constexpr qsizetype kChunksPerResult = 5;
// Longest chunk in characters; longer paragraphs are split into pieces of this size by chunksOf.
constexpr qsizetype kMaxChunkChars = 2000;

// A 400 with code "invalid_value" naming the offending parameter, for values of the right type but
// outside the accepted set or range.
ApiReply badValue(const QString &message, const QString &param)
{
    return ServiceState::error(400, message, kInvalid, param, QStringLiteral("invalid_value"));
}

// Paragraphs (split at blank lines), long ones cut so a chunk stays readable.
QStringList chunksOf(const QString &text)
{
    QStringList chunks;
    static const QRegularExpression blank(QStringLiteral("\\n\\s*\\n"));
    for (const QString &paragraph : text.split(blank, Qt::SkipEmptyParts)) {
        const QString trimmed = paragraph.trimmed();
        for (qsizetype at = 0; at < trimmed.size(); at += kMaxChunkChars)
            chunks.append(trimmed.mid(at, kMaxChunkChars));
    }
    return chunks;
}

// Words are runs of Unicode letters and digits, lowercased, so "Hello, World-2" gives hello, world
// and 2; punctuation never appears in a word.
QStringList wordsOf(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
    QStringList words;
    auto it = word.globalMatch(text);
    while (it.hasNext())
        words.append(it.next().captured().toLower());
    return words;
}

// Counts every word equal to some term, repeats included: words [a, b, a] against terms [a] give
// 2.
qsizetype occurrences(const QStringList &words, const QStringList &terms)
{
    qsizetype count = 0;
    for (const QString &word : words)
        count += terms.contains(word) ? 1 : 0;
    return count;
}

// -1, 0, 1 for an ordered comparison, nothing when the two cannot be ordered.
std::optional<int> compareValues(const QJsonValue &attribute, const QJsonValue &value)
{
    if (attribute.isDouble() && value.isDouble()) {
        const double a = attribute.toDouble();
        const double b = value.toDouble();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    if (attribute.isString() && value.isString())
        return attribute.toString().compare(value.toString());
    if (attribute.isBool() && value.isBool())
        return int(attribute.toBool()) - int(value.toBool());
    return std::nullopt;
}

// Whether a store file's attributes pass the filter; an error text when the filter is malformed.
bool passes(const QJsonObject &filter, const QJsonObject &attributes, QString *error)
{
    const QString type = filter.value(QStringLiteral("type")).toString();
    // and/or stop at the first inner result that settles the outcome: for "and" the first false,
    // for "or" the first true. An empty filters list gives true for "and" and false for "or". An
    // inner item that is not an object reads as an empty filter with type '' and so reports an
    // error.
    if (type == QLatin1String("and") || type == QLatin1String("or")) {
        const QJsonArray filters = filter.value(QStringLiteral("filters")).toArray();
        const bool all = type == QLatin1String("and");
        for (const QJsonValue &inner : filters) {
            const bool result = passes(inner.toObject(), attributes, error);
            if (!error->isEmpty())
                return false;
            if (result != all)
                return result;
        }
        return all;
    }
    static const QStringList comparisons{QStringLiteral("eq"),  QStringLiteral("ne"), QStringLiteral("gt"),
                                         QStringLiteral("gte"), QStringLiteral("lt"), QStringLiteral("lte"),
                                         QStringLiteral("in"),  QStringLiteral("nin")};
    if (!comparisons.contains(type)) {
        *error = QStringLiteral("Invalid value: '%1'. Supported values are: 'eq', 'ne', 'gt', 'gte', 'lt', 'lte', "
                                "'in', 'nin', 'and', and 'or'.")
                     .arg(type);
        return false;
    }
    if (!filter.value(QStringLiteral("key")).isString() || !filter.contains(QStringLiteral("value"))) {
        *error = QStringLiteral("A comparison filter needs 'key' and 'value'.");
        return false;
    }
    const QJsonValue value = filter.value(QStringLiteral("value"));
    const QJsonValue attribute = attributes.value(filter.value(QStringLiteral("key")).toString());
    // in/nin look for an element of the value array equal to the attribute. A missing attribute
    // never matches, so "nin" passes it and "in" rejects it; a non-array value acts as an empty
    // list.
    if (type == QLatin1String("in") || type == QLatin1String("nin")) {
        bool found = false;
        for (const QJsonValue &candidate : value.toArray())
            found = found || compareValues(attribute, candidate) == 0;
        return (type == QLatin1String("in")) == found;
    }
    const std::optional<int> order = compareValues(attribute, value);
    // "ne" rejects a missing attribute but passes one of another kind, since nullopt differs from
    // 0: attribute "5" against value 5 passes.
    if (type == QLatin1String("ne"))
        return !attribute.isUndefined() && order != 0;
    // The remaining comparisons fail outright when the two values cannot be ordered.
    if (!order)
        return false;
    if (type == QLatin1String("eq"))
        return *order == 0;
    if (type == QLatin1String("gt"))
        return *order > 0;
    if (type == QLatin1String("gte"))
        return *order >= 0;
    if (type == QLatin1String("lt"))
        return *order < 0;
    // Only "lte" reaches here, as every other type was matched above.
    return *order <= 0;
}

} // namespace

// The filename and id go into the line, so files without stored bytes still get content of their
// own.
QByteArray ServiceState::generatedLine(const File &file)
{
    return QStringLiteral("This is the generated text of %1 (%2).\n").arg(file.filename, file.id).toUtf8();
}

QString ServiceState::textOf(const File &file)
{
    // Stored bytes are returned whole; only generated text is limited, to at most 64 KiB however
    // large the file claims to be.
    if (file.content)
        return QString::fromUtf8(*file.content);
    GeneratedContent generated(generatedLine(file), std::min<qint64>(file.bytes, kMaxGeneratedText));
    generated.open(QIODevice::ReadOnly);
    return QString::fromUtf8(generated.readAll());
}

std::optional<ApiReply> ServiceState::readExpiry(const QJsonObject &body, Store &store)
{
    // Three cases: key absent leaves the expiry as it was, null removes it, and an object must
    // carry anchor "last_active_at" and days as an integer from 1 to 365.
    const QJsonValue expiry = body.value(QStringLiteral("expires_after"));
    if (expiry.isUndefined())
        return std::nullopt;
    if (expiry.isNull()) {
        store.expiresDays.reset();
        return std::nullopt;
    }
    const QJsonObject object = expiry.toObject();
    if (object.value(QStringLiteral("anchor")).toString() != QLatin1String("last_active_at"))
        return badValue(QStringLiteral("Invalid value for 'expires_after.anchor': expected 'last_active_at'."),
                        QStringLiteral("expires_after.anchor"));
    const QJsonValue days = object.value(QStringLiteral("days"));
    // A number that is not integral, such as 7.5, differs from its toInt value and is rejected, as
    // are 0 and 366.
    if (!days.isDouble() || days.toDouble() != double(days.toInt()) || days.toInt() < 1 || days.toInt() > 365)
        return badValue(QStringLiteral("Invalid 'expires_after.days': expected an integer from 1 to 365."),
                        QStringLiteral("expires_after.days"));
    store.expiresDays = days.toInt();
    return std::nullopt;
}

ApiReply ServiceState::modifyStore(const QString &key, const QString &storeId, const QJsonObject &body)
{
    // Precondition: the key names an existing account, as for every service route.
    Account &account = m_accounts[key];
    const auto it = account.stores.find(storeId);
    if (it == account.stores.end())
        return error(404, QStringLiteral("No vector store found with id '%1'.").arg(storeId), kInvalid, nullptr,
                     nullptr);
    // Changes go to a copy and are written back only after every field validates, so a rejected
    // body leaves the store exactly as it was.
    Store changed = *it;
    const QJsonValue name = body.value(QStringLiteral("name"));
    if (name.isString())
        changed.name = name.toString();
    else if (name.isNull())
        changed.name.reset();
    else if (!name.isUndefined())
        return error(400, QStringLiteral("Invalid type for 'name': expected a string, but got another type instead."),
                     kInvalid, QStringLiteral("name"), QStringLiteral("invalid_type"));
    // A metadata key that is present but not an object, null included, replaces the metadata with
    // an empty object.
    if (body.contains(QStringLiteral("metadata")))
        changed.metadata = body.value(QStringLiteral("metadata")).toObject();
    if (auto failure = readExpiry(body, changed))
        return *failure;
    // Modifying counts as activity; max keeps a later lastActiveAt already stored from moving
    // back.
    changed.lastActiveAt = std::max(changed.lastActiveAt, QDateTime::currentSecsSinceEpoch());
    *it = changed;
    // Refreshed after the write so the returned object reflects the files' current state.
    refreshAll(account, *it);
    return ApiReply::ok(storeObject(*it));
}

ApiReply ServiceState::fileContent(const QString &key, const QString &fileId) const
{
    // Dereferences without a check, so the key must name an existing account.
    const Account &account = *m_accounts.constFind(key);
    const auto it = account.files.constFind(fileId);
    if (it == account.files.constEnd())
        return error(404, QStringLiteral("No such File object: ") + fileId, kInvalid, QStringLiteral("id"), nullptr);
    // The service keeps the files given to assistants to itself.
    if (it->purpose == QLatin1String("assistants"))
        return error(400, QStringLiteral("Not allowed to download files of purpose: assistants"), kInvalid, nullptr,
                     nullptr);
    ApiReply reply;
    // Stored bytes are streamed from a buffer; otherwise the generated stream produces the full
    // declared byte count, unlike textOf, which stops at 64 KiB.
    if (it->content) {
        auto buffer = std::make_shared<QBuffer>();
        buffer->setData(*it->content);
        reply.stream = buffer;
    } else {
        reply.stream = std::make_shared<GeneratedContent>(generatedLine(*it), it->bytes);
    }
    // The stream is opened here so the caller can read from it straight away.
    reply.stream->open(QIODevice::ReadOnly);
    return reply;
}

ApiReply ServiceState::storeFileContent(const QString &key, const QString &storeId, const QString &fileId,
                                        const QUrlQuery &query)
{
    Account &account = m_accounts[key];
    const auto it = account.stores.find(storeId);
    if (it == account.stores.end())
        return error(404, QStringLiteral("No vector store found with id '%1'.").arg(storeId), kInvalid, nullptr,
                     nullptr);
    // The file must be both attached to the store and still present in the account's files.
    if (!it->files.contains(fileId) || !account.files.contains(fileId))
        return error(404, QStringLiteral("No file found with id '%1' in vector store '%2'.").arg(fileId, storeId),
                     kInvalid, nullptr, nullptr);
    const QStringList chunks = chunksOf(textOf(account.files.value(fileId)));
    qsizetype first = 0;
    if (query.hasQueryItem(QStringLiteral("page"))) {
        // Page tokens are "page-N", as handed out in next_page.
        const QString token = query.queryItemValue(QStringLiteral("page"), QUrl::FullyDecoded);
        bool isNumber = false;
        // Anything not of the form "page-" followed by a number leaves isNumber false and is
        // rejected.
        const qsizetype page = token.startsWith(QLatin1String("page-")) ? token.mid(5).toLongLong(&isNumber) : -1;
        // A page may start exactly at the end: with 16 chunks, "page-2" is accepted and returns an
        // empty data list with has_more false.
        if (!isNumber || page < 0 || page * kChunksPerPage > chunks.size())
            return badValue(QStringLiteral("Invalid page token: '%1'.").arg(token), QStringLiteral("page"));
        first = page * kChunksPerPage;
    }
    OrderedJson data = OrderedJson::array();
    for (qsizetype i = first; i < std::min(first + kChunksPerPage, chunks.size()); ++i) {
        OrderedJson item = OrderedJson::object();
        item.add(QStringLiteral("type"), "text");
        item.add(QStringLiteral("text"), chunks.at(i));
        data.append(item);
    }
    // Paging example with 20 chunks: no token gives chunks 0 to 7 and next_page "page-1"; "page-2"
    // gives chunks 16 to 19, and since 24 is not below 20, has_more is false and next_page is
    // null.
    const bool hasMore = first + kChunksPerPage < chunks.size();
    OrderedJson body = OrderedJson::object();
    body.add(QStringLiteral("object"), "vector_store.file_content.page");
    body.add(QStringLiteral("data"), data);
    body.add(QStringLiteral("has_more"), hasMore);
    body.add(QStringLiteral("next_page"),
             hasMore ? OrderedJson(QStringLiteral("page-%1").arg(first / kChunksPerPage + 1)) : OrderedJson());
    return ApiReply::ok(std::move(body));
}

ApiReply ServiceState::searchStore(const QString &key, const QString &storeId, const QJsonObject &body)
{
    Account &account = m_accounts[key];
    const auto it = account.stores.find(storeId);
    if (it == account.stores.end())
        return error(404, QStringLiteral("No vector store found with id '%1'.").arg(storeId), kInvalid, nullptr,
                     nullptr);
    // The query may be a string or an array; array items that are not strings become empty and are
    // dropped with the empty strings on the next line.
    QStringList queries;
    const QJsonValue query = body.value(QStringLiteral("query"));
    if (query.isString())
        queries.append(query.toString());
    for (const QJsonValue &item : query.toArray())
        queries.append(item.toString());
    queries.removeAll(QString());
    if (queries.isEmpty())
        return error(400, QStringLiteral("Missing required parameter: 'query'."), kInvalid, QStringLiteral("query"),
                     QStringLiteral("missing_required_parameter"));
    // Defaults to 10 results; a given value must be an integer from 1 to 50.
    int maxResults = 10;
    if (body.contains(QStringLiteral("max_num_results"))) {
        const QJsonValue value = body.value(QStringLiteral("max_num_results"));
        if (!value.isDouble() || value.toDouble() != double(value.toInt()) || value.toInt() < 1 || value.toInt() > 50)
            return badValue(QStringLiteral("Invalid 'max_num_results': expected an integer from 1 to 50."),
                            QStringLiteral("max_num_results"));
        maxResults = value.toInt();
    }
    const QJsonValue rewrite = body.value(QStringLiteral("rewrite_query"));
    if (!rewrite.isUndefined() && !rewrite.isBool())
        return error(400, QStringLiteral("Invalid type for 'rewrite_query': expected a boolean."), kInvalid,
                     QStringLiteral("rewrite_query"), QStringLiteral("invalid_type"));
    // A missing or non-object filters value reads as empty and turns filtering off.
    const QJsonObject filter = body.value(QStringLiteral("filters")).toObject();

    QStringList terms;
    for (const QString &text : std::as_const(queries))
        terms += wordsOf(text);
    // Terms are the distinct lowercased words of all queries; matching uses them whether or not
    // rewriting was asked for.
    terms.removeDuplicates();
    // The stand-in's rewrite: the query's distinct words, lowercased, so a test can see it was asked.
    const QStringList searched = rewrite.toBool() ? QStringList{terms.join(QLatin1Char(' '))} : queries;

    struct Hit
    {
        qsizetype count = 0;
        qsizetype rank = 0;
        QString fileId;
        QStringList chunks;
        QJsonObject attributes;
    };
    std::vector<Hit> hits;
    // Refreshed before the loop because only files whose status is "completed" are searched.
    refreshAll(account, *it);
    qsizetype rank = 0;
    // Files are visited in the store's SortKey order, which is also the tie order kept by the
    // stable sort below.
    for (const auto &[sortKey, fileId] : it->order) {
        const StoreFile &storeFile = it->files.value(fileId);
        ++rank;
        if (storeFile.status != QLatin1String("completed") || !account.files.contains(fileId))
            continue;
        if (!filter.isEmpty()) {
            QString filterError;
            // A malformed filter is only reported once some completed file reaches this check.
            const bool kept = passes(filter, storeFile.attributes, &filterError);
            if (!filterError.isEmpty())
                return badValue(filterError, QStringLiteral("filters"));
            if (!kept)
                continue;
        }
        Hit hit;
        hit.rank = rank;
        hit.fileId = fileId;
        hit.attributes = storeFile.attributes;
        // A file's count is its total term occurrences across all chunks, while only its first
        // five matching chunks are kept as content.
        for (const QString &chunk : chunksOf(textOf(account.files.value(fileId)))) {
            const qsizetype count = occurrences(wordsOf(chunk), terms);
            hit.count += count;
            if (count > 0 && hit.chunks.size() < kChunksPerResult)
                hit.chunks.append(chunk);
        }
        // Files with no occurrence at all are left out of the results.
        if (hit.count > 0)
            hits.push_back(std::move(hit));
    }
    // Most occurrences first; equal counts keep the store's order.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.count > b.count; });
    OrderedJson data = OrderedJson::array();
    // Results past maxResults are dropped; has_more below reports that some were.
    for (size_t i = 0; i < hits.size() && i < size_t(maxResults); ++i) {
        const Hit &hit = hits[i];
        OrderedJson content = OrderedJson::array();
        for (const QString &chunk : hit.chunks) {
            OrderedJson item = OrderedJson::object();
            item.add(QStringLiteral("type"), "text");
            item.add(QStringLiteral("text"), chunk);
            content.append(item);
        }
        OrderedJson item = OrderedJson::object();
        item.add(QStringLiteral("file_id"), hit.fileId);
        item.add(QStringLiteral("filename"), account.files.value(hit.fileId).filename);
        // Grows with the count and stays below 1, so the order of scores is the order of counts.
        item.add(QStringLiteral("score"), double(hit.count) / double(hit.count + 1));
        item.add(QStringLiteral("attributes"), OrderedJson::fromJson(hit.attributes));
        item.add(QStringLiteral("content"), content);
        data.append(item);
    }
    OrderedJson searchQuery = OrderedJson::array();
    for (const QString &text : searched)
        searchQuery.append(text);
    OrderedJson page = OrderedJson::object();
    page.add(QStringLiteral("object"), "vector_store.search_results.page");
    page.add(QStringLiteral("search_query"), searchQuery);
    page.add(QStringLiteral("data"), data);
    page.add(QStringLiteral("has_more"), hits.size() > size_t(maxResults));
    // Every result that fits is returned on one page, so there is never a next page token.
    page.add(QStringLiteral("next_page"), nullptr);
    return ApiReply::ok(std::move(page));
}

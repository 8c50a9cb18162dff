/*
 * Builds the reply to each service request from the run's mode. answer first refuses method and
 * route pairs the service lacks, routeAnswer dispatches by route kind, and each listing method
 * either picks a hostile variant for the mode or falls back to a small fixed account of three
 * files in one store. Generated pages take the id of their last item as last_id; indexOfId reads
 * such an id back from the after parameter, and pageLimit checks the limit parameter. Replies are
 * either whole JSON bodies built with ServiceJson or StreamedBodies piece sources for the endless,
 * huge and long-name modes. The only state that changes between requests is m_created, a counter
 * shared by uploads and created stores.
 */
#include "ModePlayer.h"

#include "ServiceJson.h"
#include "StreamedBodies.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

namespace {

using Kind = HostileRoute::Kind;

const QByteArray kInvalidRequest = "invalid_request_error";
const QByteArray kStuckStore = "vs_stuck";
const QByteArray kBaselineStore = "vs_hostile";
constexpr qint64 kCreatedAt = 1700000000;

// This list runs parallel to kBaselineNames: index i of each describes the same file.
const QList<QByteArray> kBaselineFiles{"file-hostile-1", "file-hostile-2", "file-hostile-3"};
const QList<QByteArray> kBaselineNames{"alpha.txt", "beta.pdf", "gamma.md"};

HostileReply page(const QList<QByteArray> &items, const QList<QByteArray> &idJsons, bool hasMore)
{
    return HostileReply::json(200, ServiceJson::list(items, idJsons, hasMore));
}

// Lists three files, newest first by created_at. They are file-hostile-1 alpha.txt with 1000 bytes
// at kCreatedAt, file-hostile-2 beta.pdf with 2000 bytes at kCreatedAt-1, and file-hostile-3
// gamma.md with 3000 bytes at kCreatedAt-2. The page has no more after it.
HostileReply baselineFiles()
{
    QList<QByteArray> items;
    QList<QByteArray> ids;
    for (qsizetype i = 0; i < kBaselineFiles.size(); ++i) {
        ids.append(ServiceJson::quoted(kBaselineFiles.at(i)));
        items.append(
            ServiceJson::file(ids.last(), ServiceJson::quoted(kBaselineNames.at(i)), 1000 * (i + 1), kCreatedAt - i));
    }
    return page(items, ids, false);
}

QByteArray baselineStore()
{
    // The counts are zero in progress and three completed. Usage 6000 is the sum 1000+2000+3000 of
    // the sizes baselineFiles gives.
    return ServiceJson::store(ServiceJson::quoted(kBaselineStore), ServiceJson::quoted("Hostile"), kCreatedAt, 0,
                              kBaselineFiles.size(), 6000);
}

// Item number index of an endless stream, shaped by the route. The Files route gives files, the
// Stores route gives stores, and any other route gives completed store files of route.storeId.
// Each item is one second older than the one before it.
QByteArray endlessItem(const HostileRoute &route, qint64 index)
{
    const QByteArray number = QByteArray::number(index);
    switch (route.kind) {
    case Kind::Files:
        return ServiceJson::file(ServiceJson::quoted("file-endless-" + number),
                                 ServiceJson::quoted("endless-" + number + ".txt"), 1000, kCreatedAt - index);
    case Kind::Stores:
        return ServiceJson::store(ServiceJson::quoted("vs_endless_" + number), ServiceJson::quoted("Endless " + number),
                                  kCreatedAt - index, 0, 0, 0);
    default:
        return ServiceJson::storeFile(ServiceJson::quoted("file-endless-" + number), ServiceJson::string(route.storeId),
                                      "completed", kCreatedAt - index, 1000);
    }
}

// The page size asked for, or an error answer when it is outside 1..maximum.
std::optional<qint64> pageLimit(const HostileRequest &request, qint64 defaultLimit, qint64 maximum,
                                HostileReply *refusal)
{
    // A missing limit takes the default. A limit that is present but empty, not a number, or
    // outside 1..maximum is refused. For example, with maximum 100, limit=100 passes, while
    // limit=0, limit=101 and limit=ten each give a 400 that quotes the received text.
    if (!request.hasQueryValue(QStringLiteral("limit")))
        return defaultLimit;
    const QString text = request.queryValue(QStringLiteral("limit"));
    bool isNumber = false;
    const qint64 limit = text.toLongLong(&isNumber);
    if (isNumber && limit >= 1 && limit <= maximum)
        return limit;
    *refusal =
        HostileReply::error(400,
                            QStringLiteral("Invalid 'limit': expected an integer from 1 to %1, but got '%2' instead.")
                                .arg(maximum)
                                .arg(text),
                            kInvalidRequest, "invalid_limit");
    return std::nullopt;
}

// Index of a generated id prefix + digits(width) below count (count < 0: any), or -1.
qint64 indexOfId(const QString &id, const QByteArray &prefix, int width, qint64 count)
{
    // With width 0 the digits may carry no leading zeros: for prefix vs_many_, vs_many_7 gives 7
    // but vs_many_07 gives -1. With width 6, file-stuck-000042 gives 42 and file-stuck-42 gives
    // -1.
    const QByteArray bytes = id.toUtf8();
    if (!bytes.startsWith(prefix))
        return -1;
    bool isNumber = false;
    const qint64 index = bytes.mid(prefix.size()).toLongLong(&isNumber);
    // A count below zero lifts the upper bound, so endless ids accept any non-negative index.
    if (!isNumber || index < 0 || (count >= 0 && index >= count))
        return -1;
    // Only the exact form the server gave out counts, so "+1" or " 1" is an unknown cursor.
    if (prefix + QByteArray::number(index).rightJustified(width, '0') != bytes)
        return -1;
    return index;
}

QByteArray stuckFileId(qint64 index)
{
    // Six digits, zero-padded, the same width stuckStoreFiles passes to indexOfId: index 42 gives
    // file-stuck-000042.
    return "file-stuck-" + QByteArray::number(index).rightJustified(6, '0');
}

} // namespace

ModePlayer::ModePlayer(const HostileOptions &options) : m_options(options), m_count(options.effectiveCount()) {}

qint64 ModePlayer::bodyBytesPerSecond(const HostileRequest &request) const
{
    // Only the slow upload sink mode throttles, and only for bodies with a positive declared
    // length; every other case returns 0.
    return m_options.mode == HostileMode::SlowUploadSink && request.contentLength > 0 ? m_options.sinkBytesPerSecond
                                                                                      : 0;
}

HostileReply ModePlayer::answer(const HostileRequest &request)
{
    const Kind kind = request.route.kind;
    const QByteArray &method = request.method;
    // These are the method and route pairs the service has. Control routes are never answered
    // here, and every other pair gets a 404 that names the method and path.
    const bool known =
        (method == "GET" && kind != Kind::Unknown && kind != Kind::Control) ||
        (method == "POST" && (kind == Kind::Files || kind == Kind::Stores || kind == Kind::StoreFiles)) ||
        (method == "DELETE" && (kind == Kind::File || kind == Kind::Store || kind == Kind::StoreFile));
    if (!known)
        return HostileReply::error(404, QStringLiteral("Invalid URL (%1)").arg(request.methodAndPath()),
                                   kInvalidRequest, {});

    // Huge headers mode ignores the route. The reply is a raw stream of a status line and padding
    // header lines, and the connection is held open after it.
    if (m_options.mode == HostileMode::HugeHeaders) {
        HostileReply reply;
        reply.raw = StreamedBodies::hugeHeaders(m_count);
        reply.holdOpen = true;
        return reply;
    }
    HostileReply reply = routeAnswer(request);
    // Drip pacing is set on whatever routeAnswer returned, error replies and streams included.
    if (m_options.mode == HostileMode::Drip)
        reply.dripIntervalMs = m_options.dripIntervalMs;
    // Status checks are held a while so that overlapping ones can be seen in the record.
    if (kind == Kind::StoreFile && method == "GET")
        reply.delayMs = m_options.statusDelayMs;
    return reply;
}

HostileReply ModePlayer::routeAnswer(const HostileRequest &request)
{
    const HostileRoute &route = request.route;
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    switch (route.kind) {
    case Kind::Files:
        // answer lets only GET and POST through for Files, so anything not GET is the upload. The
        // same reasoning holds for every two-way choice below.
        return get ? filesListing(request) : uploaded(request);
    case Kind::File: {
        // The single-file routes answer the same way in every mode, echoing the asked-for id
        // escaped as a JSON string.
        const QByteArray id = ServiceJson::string(route.fileId);
        if (get)
            return HostileReply::json(200, ServiceJson::file(id, ServiceJson::quoted("file.txt"), 1000, kCreatedAt));
        return HostileReply::json(200, ServiceJson::deleted(id, "file"));
    }
    case Kind::Stores:
        return post ? createdStore(request) : storesListing(request);
    case Kind::Store: {
        const QByteArray id = ServiceJson::string(route.storeId);
        if (get)
            return HostileReply::json(200, ServiceJson::store(id, ServiceJson::quoted("Hostile"), kCreatedAt, 0, 0, 0));
        return HostileReply::json(200, ServiceJson::deleted(id, "vector_store.deleted"));
    }
    case Kind::StoreFiles:
        return post ? attached(request) : storeFilesListing(request);
    case Kind::StoreFile:
        if (get)
            return storeFileStatus(request);
        return HostileReply::json(200,
                                  ServiceJson::deleted(ServiceJson::string(route.fileId), "vector_store.file.deleted"));
    // answer passes on only the six kinds handled above, so this 404 repeats its refusal for any
    // other kind.
    default:
        return HostileReply::error(404, QStringLiteral("Invalid URL (%1)").arg(request.methodAndPath()),
                                   kInvalidRequest, {});
    }
}

HostileReply ModePlayer::filesListing(const HostileRequest &request) const
{
    switch (m_options.mode) {
    case HostileMode::EndlessBody: {
        HostileReply reply;
        const HostileRoute route = request.route;
        // The route is captured by value, so the piece source keeps no reference into request once
        // this method has returned.
        reply.stream = StreamedBodies::endlessListing([route](qint64 index) { return endlessItem(route, index); });
        return reply;
    }
    case HostileMode::RepeatCursorFiles: {
        // Whatever the cursor, the same page with the same last_id and the promise of more.
        HostileReply reply = baselineFiles();
        // The flag is swapped in the already serialised body; ServiceJson::list writes it without
        // spaces, so this literal matches. The after cursor is ignored and last_id stays
        // file-hostile-3, so a client that follows cursors gets this same page each time.
        reply.body.replace(R"("has_more":false)", R"("has_more":true)");
        return reply;
    }
    case HostileMode::LongNames: {
        HostileReply reply;
        // Streams m_count files whose names are built to m_options.nameBytes bytes, split across
        // pieces when longer than one.
        reply.stream = StreamedBodies::longNameFileListing(m_count, m_options.nameBytes);
        return reply;
    }
    case HostileMode::HugeListing: {
        HostileReply reply;
        reply.stream = StreamedBodies::hugeFileListing(m_options.bytes);
        return reply;
    }
    case HostileMode::InvalidUtf8Name: {
        QList<QByteArray> items;
        QList<QByteArray> ids;
        // Ten files numbered 01 to 10. Only item 4 has the bad name, and quoted passes its raw
        // bytes into the body unchanged.
        for (int i = 1; i <= 10; ++i) {
            const QByteArray number = QByteArray::number(i).rightJustified(2, '0');
            // 0xC3 must be followed by a continuation byte, and 0xFF is never UTF-8.
            const QByteArray name = i == 4 ? QByteArray("report-\xC3\x28-\xFF.txt") : "name-" + number + ".txt";
            ids.append(ServiceJson::quoted("file-utf8-" + number));
            items.append(ServiceJson::file(ids.last(), ServiceJson::quoted(name), 100 * i, kCreatedAt - i));
        }
        return page(items, ids, false);
    }
    default:
        // The baseline listing is a single page: any non-empty after, known or not, ends the
        // listing with an empty page. The other baseline listings below do the same.
        if (!request.queryValue(QStringLiteral("after")).isEmpty())
            return page({}, {}, false);
        return baselineFiles();
    }
}

HostileReply ModePlayer::storesListing(const HostileRequest &request) const
{
    switch (m_options.mode) {
    case HostileMode::EndlessBody: {
        HostileReply reply;
        const HostileRoute route = request.route;
        reply.stream = StreamedBodies::endlessListing([route](qint64 index) { return endlessItem(route, index); });
        return reply;
    }
    // Only the stores listing is refused; the other routes keep their baseline answers in this
    // mode.
    case HostileMode::Store401:
        return HostileReply::error(401, QStringLiteral("Incorrect API key provided."), kInvalidRequest,
                                   "invalid_api_key");
    case HostileMode::EndlessPagesStores:
        // A count of -1 gives stores without end, with has_more always true.
        return pagedStores(request, -1, "vs_endless_");
    case HostileMode::ManyStores:
        return pagedStores(request, m_count, "vs_many_");
    case HostileMode::RepeatedStorePages:
        return repeatedStorePage(request);
    // One store that reports m_count files in progress, which stuckStoreFiles then lists page by
    // page.
    case HostileMode::StuckInProgress: {
        if (!request.queryValue(QStringLiteral("after")).isEmpty())
            return page({}, {}, false);
        const QByteArray id = ServiceJson::quoted(kStuckStore);
        return page({ServiceJson::store(id, ServiceJson::quoted("Stuck"), kCreatedAt, m_count, 0, 0)}, {id}, false);
    }
    default: {
        if (!request.queryValue(QStringLiteral("after")).isEmpty())
            return page({}, {}, false);
        return page({baselineStore()}, {ServiceJson::quoted(kBaselineStore)}, false);
    }
    }
}

HostileReply ModePlayer::pagedStores(const HostileRequest &request, qint64 count, const QByteArray &prefix) const
{
    HostileReply refusal;
    // Pages default to 20 items with at most 100. A refused limit is answered before any cursor is
    // read.
    const std::optional<qint64> limit = pageLimit(request, 20, 100, &refusal);
    if (!limit)
        return refusal;
    qint64 start = 0;
    const QString after = request.queryValue(QStringLiteral("after"));
    if (!after.isEmpty()) {
        // Width 0 because these ids carry no padding. An unknown or out-of-range cursor ends the
        // listing with an empty page, not an error.
        const qint64 index = indexOfId(after, prefix, 0, count);
        if (index < 0)
            return page({}, {}, false);
        start = index + 1;
    }
    // For example, with count 45 and limit 20, pages start at 0, 20 and 40, and the last ends at
    // 45 with has_more false. Count 0 gives one empty page with no more. With count -1 every page
    // is full and has_more stays true.
    const qint64 end = count < 0 ? start + *limit : std::min(start + *limit, count);
    QList<QByteArray> items;
    QList<QByteArray> ids;
    for (qint64 index = start; index < end; ++index) {
        const QByteArray number = QByteArray::number(index);
        ids.append(ServiceJson::quoted(prefix + number));
        items.append(
            ServiceJson::store(ids.last(), ServiceJson::quoted("Store " + number), kCreatedAt - index, 0, 0, 0));
    }
    return page(items, ids, count < 0 || end < count);
}

HostileReply ModePlayer::repeatedStorePage(const HostileRequest &request) const
{
    // Page k lists all stores rotated by k, so its last id (the next cursor) differs from every earlier
    // one while the same stores come again. The last of the count pages says there is no more.
    const qint64 count = std::max<qint64>(m_count, 1);
    qint64 pageIndex = 0;
    const QString after = request.queryValue(QStringLiteral("after"));
    if (!after.isEmpty()) {
        const qint64 cursor = indexOfId(after, "vs_repeat_", 0, count);
        if (cursor < 0)
            return page({}, {}, false);
        // Page k ends on id (k-1) mod count, so the cursor c = k-1 leads to page k+1, which is
        // c+2. For example, with count 3, page 0 lists 0,1,2 and ends on 2, which leads to page 1
        // (1,2,0). That page ends on 0 and leads to page 2 (2,0,1), the last.
        pageIndex = (cursor + 2) % count;
    }
    QList<QByteArray> items;
    QList<QByteArray> ids;
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray number = QByteArray::number((pageIndex + i) % count);
        ids.append(ServiceJson::quoted("vs_repeat_" + number));
        items.append(ServiceJson::store(ids.last(), ServiceJson::quoted("Repeated " + number), kCreatedAt, 0, 0, 0));
    }
    return page(items, ids, pageIndex < count - 1);
}

HostileReply ModePlayer::storeFilesListing(const HostileRequest &request) const
{
    if (m_options.mode == HostileMode::EndlessBody) {
        HostileReply reply;
        const HostileRoute route = request.route;
        reply.stream = StreamedBodies::endlessListing([route](qint64 index) { return endlessItem(route, index); });
        return reply;
    }
    if (m_options.mode == HostileMode::StuckInProgress)
        return stuckStoreFiles(request);
    if (!request.queryValue(QStringLiteral("after")).isEmpty())
        return page({}, {}, false);
    const QByteArray storeId = ServiceJson::string(request.route.storeId);
    QList<QByteArray> items;
    QList<QByteArray> ids;
    for (qsizetype i = 0; i < kBaselineFiles.size(); ++i) {
        ids.append(ServiceJson::quoted(kBaselineFiles.at(i)));
        items.append(ServiceJson::storeFile(ids.last(), storeId, "completed", kCreatedAt - i, 2000));
    }
    return page(items, ids, false);
}

HostileReply ModePlayer::stuckStoreFiles(const HostileRequest &request) const
{
    // Stuck mode knows one store; any other store id gets a 404 naming it.
    if (request.route.storeId.toUtf8() != kStuckStore)
        return HostileReply::error(
            404, QStringLiteral("No vector store found with id '%1'.").arg(request.route.storeId), kInvalidRequest, {});
    HostileReply refusal;
    const std::optional<qint64> limit = pageLimit(request, 20, 100, &refusal);
    if (!limit)
        return refusal;
    const QString filter = request.queryValue(QStringLiteral("filter"));
    // Only no filter or in_progress lists files. Any other filter, such as completed, yields an
    // empty page, since every stuck file is in progress.
    if (!filter.isEmpty() && filter != QLatin1String("in_progress"))
        return page({}, {}, false);
    qint64 start = 0;
    const QString after = request.queryValue(QStringLiteral("after"));
    if (!after.isEmpty()) {
        // Width 6 matches stuckFileId; with another width the cursors this method hands out would
        // be refused.
        const qint64 index = indexOfId(after, "file-stuck-", 6, m_count);
        if (index < 0)
            return page({}, {}, false);
        start = index + 1;
    }
    // For example, with m_count 50 and limit 20, cursor file-stuck-000019 gives files 20 to 39
    // with has_more true.
    const qint64 end = std::min(start + *limit, m_count);
    QList<QByteArray> items;
    QList<QByteArray> ids;
    const QByteArray storeId = ServiceJson::quoted(kStuckStore);
    for (qint64 index = start; index < end; ++index) {
        ids.append(ServiceJson::quoted(stuckFileId(index)));
        items.append(ServiceJson::storeFile(ids.last(), storeId, "in_progress", kCreatedAt - index, 0));
    }
    return page(items, ids, end < m_count);
}

HostileReply ModePlayer::storeFileStatus(const HostileRequest &request) const
{
    const HostileRoute &route = request.route;
    // Outside stuck mode every status check reports completed, echoing both ids from the path.
    if (m_options.mode != HostileMode::StuckInProgress)
        return HostileReply::json(200, ServiceJson::storeFile(ServiceJson::string(route.fileId),
                                                              ServiceJson::string(route.storeId), "completed",
                                                              kCreatedAt, 2000));
    if (route.storeId.toUtf8() != kStuckStore)
        return HostileReply::error(404, QStringLiteral("No vector store found with id '%1'.").arg(route.storeId),
                                   kInvalidRequest, {});
    // Every file of the stuck store is in progress, those attached during the run included.
    return HostileReply::json(200,
                              ServiceJson::storeFile(ServiceJson::string(route.fileId),
                                                     ServiceJson::quoted(kStuckStore), "in_progress", kCreatedAt, 0));
}

HostileReply ModePlayer::uploaded(const HostileRequest &request)
{
    // Only the start of the body is kept; the file part's name is read from there when present.
    static const QRegularExpression filenamePattern(QStringLiteral("filename=\"([^\"\\r\\n]*)\""));
    // The capture stops at a quote or line break, so only a filename inside the kept start of the
    // body is found. For example, filename="a.txt" gives a.txt, and no match falls back to
    // upload.bin.
    const QRegularExpressionMatch match = filenamePattern.match(QString::fromUtf8(request.bodyStart));
    const QString name = match.hasMatch() ? match.captured(1) : QStringLiteral("upload.bin");
    // m_created is shared with createdStore, so both kinds of id count one sequence: an upload
    // after one created store is file-upload-2.
    m_created += 1;
    return HostileReply::json(
        200, ServiceJson::file(ServiceJson::quoted("file-upload-" + QByteArray::number(m_created)),
                               ServiceJson::string(name), request.bodySize, QDateTime::currentSecsSinceEpoch()));
}

HostileReply ModePlayer::attached(const HostileRequest &request) const
{
    // If the kept start is not a complete JSON object, parsing fails and object() is empty.
    // file_id then reads as missing and the 400 below is given. A file_id that is not a string
    // also reads as empty.
    const QJsonObject body = QJsonDocument::fromJson(request.bodyStart).object();
    const QString fileId = body.value(QStringLiteral("file_id")).toString();
    if (fileId.isEmpty())
        return HostileReply::error(400, QStringLiteral("Missing required parameter: 'file_id'."), kInvalidRequest,
                                   "missing_required_parameter");
    // In stuck mode an attached file is reported in progress for any store id. The method is
    // const, so nothing about the file is kept.
    const QByteArray status = m_options.mode == HostileMode::StuckInProgress ? "in_progress" : "completed";
    return HostileReply::json(200, ServiceJson::storeFile(ServiceJson::string(fileId),
                                                          ServiceJson::string(request.route.storeId), status,
                                                          QDateTime::currentSecsSinceEpoch(), 0));
}

HostileReply ModePlayer::createdStore(const HostileRequest &request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.bodyStart).object();
    const QJsonValue name = body.value(QStringLiteral("name"));
    // A missing or non-string name is written as JSON null.
    m_created += 1;
    return HostileReply::json(
        200, ServiceJson::store(ServiceJson::quoted("vs_created_" + QByteArray::number(m_created)),
                                name.isString() ? ServiceJson::string(name.toString()) : QByteArray("null"),
                                QDateTime::currentSecsSinceEpoch(), 0, 0, 0));
}

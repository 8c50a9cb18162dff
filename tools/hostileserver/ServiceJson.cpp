/*
 * Writes the service's JSON objects by string concatenation, so the member order and exact bytes
 * are fixed. This lets callers splice pieces together or edit a finished body. Arguments named
 * ...Json are inserted verbatim, so callers choose string for arbitrary text and quoted for
 * generated plain text. listStart and listEnd let streamed listings wrap items produced later, and
 * list joins whole pages the same way.
 */
#include "ServiceJson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ServiceJson {

QByteArray string(const QString &text)
{
    // QJsonDocument escapes exactly what JSON needs; the array brackets are cut off again.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // For text a"b the array is ["a\"b"]; dropping its first and last byte leaves "a\"b", a
    // complete JSON string literal.
    return array.mid(1, array.size() - 2);
}

QByteArray quoted(const QByteArray &plain)
{
    // Only the quotes are added; every byte of plain goes in unchanged.
    return '"' + plain + '"';
}

QByteArray file(const QByteArray &idJson, const QByteArray &filenameJson, qint64 bytes, qint64 createdAt)
{
    // Joins the two halves around the name, giving the same bytes that longNameFileListing writes
    // in pieces.
    return fileBeforeName(idJson) + filenameJson + fileAfterName(bytes, createdAt);
}

QByteArray fileBeforeName(const QByteArray &idJson)
{
    return R"({"object":"file","id":)" + idJson + R"(,"purpose":"assistants","filename":)";
}

QByteArray fileAfterName(qint64 bytes, qint64 createdAt)
{
    return R"(,"bytes":)" + QByteArray::number(bytes) + R"(,"created_at":)" + QByteArray::number(createdAt) +
           R"(,"expires_at":null,"status":"processed","status_details":null})";
}

QByteArray store(const QByteArray &idJson, const QByteArray &nameJson, qint64 createdAt, qint64 inProgress,
                 qint64 completed, qint64 usageBytes)
{
    // total is in_progress plus completed, since failed and cancelled are always 0. The status is
    // in_progress as soon as one file is, and last_active_at repeats createdAt.
    const QByteArray total = QByteArray::number(inProgress + completed);
    return R"({"id":)" + idJson + R"(,"object":"vector_store","created_at":)" + QByteArray::number(createdAt) +
           R"(,"name":)" + nameJson + R"(,"usage_bytes":)" + QByteArray::number(usageBytes) +
           R"(,"file_counts":{"in_progress":)" + QByteArray::number(inProgress) + R"(,"completed":)" +
           QByteArray::number(completed) + R"(,"failed":0,"cancelled":0,"total":)" + total + R"(},"status":)" +
           (inProgress > 0 ? R"("in_progress")" : R"("completed")") +
           R"(,"expires_after":null,"expires_at":null,"last_active_at":)" + QByteArray::number(createdAt) +
           R"(,"metadata":{}})";
}

QByteArray storeFile(const QByteArray &idJson, const QByteArray &storeIdJson, const QByteArray &status,
                     qint64 createdAt, qint64 usageBytes)
{
    return R"({"id":)" + idJson + R"(,"object":"vector_store.file","usage_bytes":)" + QByteArray::number(usageBytes) +
           R"(,"created_at":)" + QByteArray::number(createdAt) + R"(,"vector_store_id":)" + storeIdJson +
           R"(,"status":)" + quoted(status) +
           R"(,"last_error":null,"chunking_strategy":{"type":"static","static":{"max_chunk_size_tokens":800,)"
           R"("chunk_overlap_tokens":400}},"attributes":{}})";
}

QByteArray deleted(const QByteArray &idJson, const QByteArray &object)
{
    return R"({"id":)" + idJson + R"(,"object":)" + quoted(object) + R"(,"deleted":true})";
}

QByteArray listStart()
{
    return R"({"object":"list","data":[)";
}

QByteArray listEnd(const QByteArray &firstIdJson, const QByteArray &lastIdJson, bool hasMore)
{
    return R"(],"first_id":)" + firstIdJson + R"(,"last_id":)" + lastIdJson + R"(,"has_more":)" +
           (hasMore ? "true" : "false") + '}';
}

QByteArray list(const QList<QByteArray> &items, const QList<QByteArray> &idJsons, bool hasMore)
{
    // Commas go only between items, so an empty page with hasMore false is
    // {"object":"list","data":[],"first_id":null,"last_id":null,"has_more":false}.
    QByteArray body = listStart();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            body += ',';
        body += items.at(i);
    }
    return body +
           listEnd(idJsons.isEmpty() ? "null" : idJsons.first(), idJsons.isEmpty() ? "null" : idJsons.last(), hasMore);
}

QByteArray error(const QString &message, const QByteArray &type, const QByteArray &code)
{
    // The message goes through string because it may carry text from the request, and an empty
    // code becomes null.
    return R"({"error":{"message":)" + string(message) + R"(,"type":)" + quoted(type) + R"(,"param":null,"code":)" +
           (code.isEmpty() ? QByteArray("null") : quoted(code)) + "}}";
}

} // namespace ServiceJson

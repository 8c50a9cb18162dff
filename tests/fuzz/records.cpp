// The single-record decoders read arbitrary bytes without crashing. Whatever they accept survives a round trip:
// written back as JSON of the same shape and read again, it gives the same record. The message of an error body and
// the date of a record's count of seconds hold the same way.
#include "DecodingChecks.h"
#include "JsonWriter.h"
#include "model/RecordBuilding.h"
#include "model/ResponseFormats.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArray encode(const FileUploadResponse &r, JsonWriter::Style style)
{
    return JsonWriter(style)
        .string("id", r.id)
        .string("object", r.object)
        .integer("bytes", r.bytes)
        .integer("created_at", r.createdAt)
        .string("filename", r.filename)
        .string("purpose", r.purpose)
        .text();
}

bool same(const FileUploadResponse &a, const FileUploadResponse &b)
{
    return a.id == b.id && a.object == b.object && a.bytes == b.bytes && a.createdAt == b.createdAt &&
           a.filename == b.filename && a.purpose == b.purpose;
}

QByteArray encode(const FileStatusResponse &r, JsonWriter::Style style)
{
    return JsonWriter(style)
        .string("id", r.id)
        .string("object", r.object)
        .integer("created_at", r.createdAt)
        .string("vector_store_id", r.vectorStoreId)
        .optionalString("status", r.status)
        .errorText("last_error", r.lastError)
        .text();
}

bool same(const FileStatusResponse &a, const FileStatusResponse &b)
{
    return a.id == b.id && a.object == b.object && a.createdAt == b.createdAt && a.vectorStoreId == b.vectorStoreId &&
           a.status == b.status && a.lastError == b.lastError;
}

// Decodes, and when that succeeds, checks that the record's own JSON reads back as the same record.
template <typename T, typename Decode>
void checkRoundTrip(const QByteArray &body, JsonWriter::Style style, Decode decode, const char *kind)
{
    const DecodeResult<T> first = decode(body);
    if (!first) {
        checkRejection(first.error());
        return;
    }
    const QByteArray again = encode(first.value(), style);
    const DecodeResult<T> second = decode(again);
    FUZZ_CHECK(second.ok(), QStringLiteral("%1: the re-encoded record is refused: %2\n%3")
                                .arg(QLatin1String(kind), describeError(second.error()), QString::fromUtf8(again)));
    FUZZ_CHECK(
        same(first.value(), second.value()),
        QStringLiteral("%1: read back differently\nwritten: %2\nread:    %3")
            .arg(QLatin1String(kind), QString::fromUtf8(again), QString::fromUtf8(encode(second.value(), style))));
    checkDate(first->createdAt, dateFromUnixSeconds(first->createdAt));
}

void checkErrorMessage(const QByteArray &body, JsonWriter::Style style)
{
    const std::optional<QString> message = errorMessageFromBody(body);
    if (!message)
        return;
    const QByteArray again =
        JsonWriter(style).raw("error", JsonWriter(style).string("message", *message).text()).text();
    FUZZ_CHECK(errorMessageFromBody(again) == message, QString::fromUtf8(again));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const JsonWriter::Style style = JsonWriter::Style::of(body);
    checkRoundTrip<FileUploadResponse>(body, style, decodeFileUploadResponse, "upload");
    checkRoundTrip<FileStatusResponse>(body, style, decodeFileStatusResponse, "status");
    checkErrorMessage(body, style);
    return 0;
}

// The listing decoders (stores, store files, account files) read arbitrary bytes without crashing. Whatever page
// they accept survives a round trip: written back as JSON of the same shape and read again, it gives the same page,
// and the records the view model builds from both readings are the same in every field.
#include "DecodingChecks.h"
#include "JsonWriter.h"
#include "model/RecordBuilding.h"
#include "model/ResponseFormats.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

// The fields every listing page shares, around its entries.
template <typename Page> QByteArray encodePage(const Page &page, const QList<QByteArray> &entries, JsonWriter::Style s)
{
    // Wraps already-encoded entries in the fields every listing page carries. How absent first_id
    // and last_id are written follows the style taken from the input, so the second reading meets
    // the same form the first one accepted.
    return JsonWriter(s)
        .string("object", page.object)
        .raw("data", JsonWriter::array(entries))
        .optionalString("first_id", page.firstId)
        .optionalString("last_id", page.lastId)
        .boolean("has_more", page.hasMore)
        .text();
}

// Compares the shared page fields and the entry count only. The entries are compared by the
// caller.
template <typename Page> bool samePageFields(const Page &a, const Page &b)
{
    // The equal size checked here is what lets each same() overload index b.data with a's indices
    // without going past its end.
    return a.object == b.object && a.firstId == b.firstId && a.lastId == b.lastId && a.hasMore == b.hasMore &&
           a.data.size() == b.data.size();
}

// Writes each store back under the keys the stores decoder reads, then wraps the entries as a
// page.
QByteArray encode(const VectorStoresResponse &page, JsonWriter::Style s)
{
    QList<QByteArray> entries;
    for (const StoreData &store : page.data) {
        JsonWriter entry(s);
        entry.string("id", store.id)
            .string("object", store.object)
            .integer("created_at", store.createdAt)
            .string("name", store.name)
            .integer("usage_bytes", store.usageBytes)
            .optionalString("status", store.status);
        // Counts that were present come back as a nested object of all five numbers. Counts that
        // were absent become an explicit null when the style says so, and are otherwise left out,
        // so the re-encoded text keeps the input's way of saying "none".
        if (const auto &c = store.fileCounts) {
            entry.raw("file_counts", JsonWriter(s)
                                         .integer("in_progress", c->inProgress)
                                         .integer("completed", c->completed)
                                         .integer("failed", c->failed)
                                         .integer("cancelled", c->cancelled)
                                         .integer("total", c->total)
                                         .text());
        } else if (s.noneAsNull) {
            entry.raw("file_counts", "null");
        }
        entries.append(entry.text());
    }
    return encodePage(page, entries, s);
}

// Two absent counts are equal, and one absent against one present is a difference. When both are
// present, every one of the five numbers must match.
bool same(const std::optional<FileCounts> &a, const std::optional<FileCounts> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->inProgress == b->inProgress && a->completed == b->completed && a->failed == b->failed &&
           a->cancelled == b->cancelled && a->total == b->total;
}

// Each store is compared field by field, including its optional counts. Indexing b is safe only
// because samePageFields already required the same number of entries.
bool same(const VectorStoresResponse &a, const VectorStoresResponse &b)
{
    if (!samePageFields(a, b))
        return false;
    for (qsizetype i = 0; i < a.data.size(); ++i) {
        const StoreData &x = a.data.at(i);
        const StoreData &y = b.data.at(i);
        if (x.id != y.id || x.object != y.object || x.createdAt != y.createdAt || x.name != y.name ||
            x.usageBytes != y.usageBytes || x.status != y.status || !same(x.fileCounts, y.fileCounts))
            return false;
    }
    return true;
}

// last_error goes through errorText, which writes the decoded error value back in a form the files
// decoder reads again.
QByteArray encode(const VectorFilesResponse &page, JsonWriter::Style s)
{
    QList<QByteArray> entries;
    for (const FileData &file : page.data) {
        entries.append(JsonWriter(s)
                           .string("id", file.id)
                           .string("object", file.object)
                           .integer("created_at", file.createdAt)
                           .string("vector_store_id", file.vectorStoreId)
                           .optionalString("status", file.status)
                           .optionalInteger("usage_bytes", file.usageBytes)
                           .errorText("last_error", file.lastError)
                           .optionalString("processing_state", file.processingState)
                           .optionalString("batch_id", file.batchId)
                           .text());
    }
    return encodePage(page, entries, s);
}

// Compares every decoded field of each store file, after samePageFields has matched the counts.
bool same(const VectorFilesResponse &a, const VectorFilesResponse &b)
{
    if (!samePageFields(a, b))
        return false;
    for (qsizetype i = 0; i < a.data.size(); ++i) {
        const FileData &x = a.data.at(i);
        const FileData &y = b.data.at(i);
        if (x.id != y.id || x.object != y.object || x.createdAt != y.createdAt || x.vectorStoreId != y.vectorStoreId ||
            x.status != y.status || x.usageBytes != y.usageBytes || x.lastError != y.lastError ||
            x.processingState != y.processingState || x.batchId != y.batchId)
            return false;
    }
    return true;
}

// Account files have no optional fields, so each entry is written in full.
QByteArray encode(const ProfileFilesResponse &page, JsonWriter::Style s)
{
    QList<QByteArray> entries;
    for (const ProfileFileData &file : page.data) {
        entries.append(JsonWriter(s)
                           .string("id", file.id)
                           .string("object", file.object)
                           .string("filename", file.filename)
                           .string("purpose", file.purpose)
                           .integer("bytes", file.bytes)
                           .integer("created_at", file.createdAt)
                           .text());
    }
    return encodePage(page, entries, s);
}

// Compares all six fields of each account file, after the page fields and entry counts match.
bool same(const ProfileFilesResponse &a, const ProfileFilesResponse &b)
{
    if (!samePageFields(a, b))
        return false;
    for (qsizetype i = 0; i < a.data.size(); ++i) {
        const ProfileFileData &x = a.data.at(i);
        const ProfileFileData &y = b.data.at(i);
        if (x.id != y.id || x.object != y.object || x.filename != y.filename || x.purpose != y.purpose ||
            x.bytes != y.bytes || x.createdAt != y.createdAt)
            return false;
    }
    return true;
}

// A fixed profile, so that every built store and account file can be checked to carry this exact
// id rather than anything taken from the input.
const QUuid kProfileId = QUuid::fromString(QLatin1String("{6F0C2E1A-3B4D-4E5F-8A9B-0C1D2E3F4A5B}"));
// The store the listing is taken to be for. The built files must report this id whatever
// vector_store_id the input gave.
const QString kStoreId = QStringLiteral("vs_requested");

// Builds the view-model store from both readings with the same profile and requires identical
// records. It also checks that the id passes through unchanged, that profileId comes from the
// profile and not the data, and that the date matches the raw seconds.
void checkRecords(const VectorStoresResponse &a, const VectorStoresResponse &b)
{
    ApiProfile profile;
    profile.id = kProfileId;
    profile.name = QStringLiteral("Work");
    for (qsizetype i = 0; i < a.data.size(); ++i) {
        const VectorStore x = buildVectorStore(a.data.at(i), profile);
        const VectorStore y = buildVectorStore(b.data.at(i), profile);
        FUZZ_CHECK(x.id == y.id && x.name == y.name && x.createdAt == y.createdAt && x.profileId == y.profileId &&
                       x.profileName == y.profileName,
                   x.id);
        FUZZ_CHECK(x.id == a.data.at(i).id && x.profileId == kProfileId, x.id);
        checkDate(a.data.at(i).createdAt, x.createdAt);
    }
}

// buildVectorFiles also reports, through its last argument, the ids still being processed. Both
// readings must yield one record per entry and the same in-progress set.
void checkRecords(const VectorFilesResponse &a, const VectorFilesResponse &b)
{
    QSet<QString> inProgressA;
    QSet<QString> inProgressB;
    const QList<VectorFile> filesA = buildVectorFiles(a.data, kStoreId, &inProgressA);
    const QList<VectorFile> filesB = buildVectorFiles(b.data, kStoreId, &inProgressB);
    FUZZ_CHECK(filesA.size() == a.data.size() && filesB.size() == b.data.size(), QString());
    FUZZ_CHECK(inProgressA == inProgressB, QString());
    QSet<QString> expectedInProgress;
    for (qsizetype i = 0; i < filesA.size(); ++i) {
        const VectorFile &x = filesA.at(i);
        const VectorFile &y = filesB.at(i);
        FUZZ_CHECK(x.id == y.id && x.name == y.name && x.metadata == y.metadata && x.storeId == y.storeId &&
                       x.createdAt == y.createdAt && x.status == y.status && x.usageBytes == y.usageBytes,
                   x.id);
        // Files are shown in the store that was asked for, named by their id.
        FUZZ_CHECK(x.id == a.data.at(i).id && x.name == x.id && x.storeId == kStoreId, x.id);
        checkDate(a.data.at(i).createdAt, x.createdAt);
        // Statuses are compared in lower case. For example, statuses "completed", "In_Progress"
        // and "chunks_queued" on ids a, b and c give an expected set of {b, c}, and the builder's
        // set must be exactly that.
        const QString status = x.status.toLower();
        if (status == QLatin1String("in_progress") || status == QLatin1String("chunks_queued"))
            expectedInProgress.insert(x.id);
    }
    FUZZ_CHECK(inProgressA == expectedInProgress, QString());
}

// Account files keep their filename as the shown name and their byte count unchanged. Both
// readings must build the same record.
void checkRecords(const ProfileFilesResponse &a, const ProfileFilesResponse &b)
{
    for (qsizetype i = 0; i < a.data.size(); ++i) {
        const ProfileFile x = buildProfileFile(a.data.at(i), kProfileId);
        const ProfileFile y = buildProfileFile(b.data.at(i), kProfileId);
        FUZZ_CHECK(x.id == y.id && x.name == y.name && x.purpose == y.purpose && x.objectType == y.objectType &&
                       x.createdAt == y.createdAt && x.bytes == y.bytes && x.profileId == y.profileId,
                   x.id);
        FUZZ_CHECK(x.name == a.data.at(i).filename && x.bytes == a.data.at(i).bytes, x.id);
        checkDate(a.data.at(i).createdAt, x.createdAt);
    }
}

// Shared by all three listing kinds. A refused body only has its error checked by checkRejection.
// An accepted page is written back, must be accepted again and compare equal, and must then build
// equal records.
template <typename Page, typename Decode>
void checkRoundTrip(const QByteArray &body, JsonWriter::Style style, Decode decode, const char *kind)
{
    const DecodeResult<Page> first = decode(body);
    if (!first) {
        checkRejection(first.error());
        return;
    }
    // Encoded in the style of the original body, so a decoder that treats a null differently from
    // a missing key is given the same form twice.
    const QByteArray again = encode(first.value(), style);
    const DecodeResult<Page> second = decode(again);
    FUZZ_CHECK(second.ok(), QStringLiteral("%1: the re-encoded page is refused: %2\n%3")
                                .arg(QLatin1String(kind), describeError(second.error()), QString::fromUtf8(again)));
    // On a mismatch, the message shows what was written next to the second reading encoded again,
    // so the field that changed can be spotted by comparing the two texts.
    FUZZ_CHECK(
        same(first.value(), second.value()),
        QStringLiteral("%1: read back differently\nwritten: %2\nread:    %3")
            .arg(QLatin1String(kind), QString::fromUtf8(again), QString::fromUtf8(encode(second.value(), style))));
    checkRecords(first.value(), second.value());
}

} // namespace

// Every input is offered to all three decoders in turn. Each check stands alone, and most inputs
// are refused by at least two of them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    // The style is taken once from the raw input and used for all three re-encodings.
    const JsonWriter::Style style = JsonWriter::Style::of(body);
    checkRoundTrip<VectorStoresResponse>(body, style, decodeVectorStoresResponse, "stores");
    checkRoundTrip<VectorFilesResponse>(body, style, decodeVectorFilesResponse, "store files");
    checkRoundTrip<ProfileFilesResponse>(body, style, decodeProfileFilesResponse, "account files");
    return 0;
}

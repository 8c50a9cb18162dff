/*
 * Decodes the service's JSON bodies into listing, upload and status records, and turns any problem
 * into a ServiceError in the decoding-error domain. decodeBody parses the bytes, retries invalid
 * UTF-8 with replacement characters, requires a top-level object and hands it to a reader
 * function. An ObjectReader wraps each object and shares one error slot and one notes list with
 * every child reader it creates. The first violation anywhere therefore stops further reads and
 * discards the record. Entries read through objects() are lenient, and their notes are logged in
 * one line when the record is still returned.
 */
#include "model/ResponseFormats.h"

#include "util/JsonText.h"
#include "util/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>

#include <cmath>
#include <functional>

namespace {

ServiceError decodingError(DecodingErrorCode code, const QString &description)
{
    return ServiceError{QString::fromLatin1(kDecodingErrorDomain), qint64(code), description};
}

// Reads the members of one JSON object. The first violation is recorded in the shared error slot;
// later reads still return harmless defaults, and the caller discards the whole record. Inside the
// entries of a listing an optional member of the wrong type reads as none and is noted instead, so
// one odd entry does not cost the whole page.
class ObjectReader final
{
public:
    // `error` and `notes` are held by reference, so both must outlive this reader and every child
    // made from it. A reader is strict unless `lenient` is passed.
    ObjectReader(const QJsonObject &object, const QString &path, std::optional<ServiceError> &error, QStringList &notes,
                 bool lenient = false)
        : m_object(object), m_path(path), m_error(error), m_notes(notes), m_lenient(lenient)
    {}

    // At path "data[2]" the key "status" gives "data[2].status"; at the top level the path is
    // empty and the key stands alone.
    QString path(const QString &key) const { return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key; }

    // After a failure, required reads return empty text, 0 or false, so readers can go on without
    // checks; decodeBody then drops the value.
    QString requiredString(const QString &key) { return string(key, Presence::required).value_or(QString()); }
    std::optional<QString> optionalString(const QString &key) { return string(key, Presence::optional); }
    // A required key whose null reads as the empty text.
    QString stringOrEmptyWhenNull(const QString &key) { return string(key, Presence::nullAllowed).value_or(QString()); }

    qint64 requiredInteger(const QString &key) { return integer(key, Presence::required).value_or(0); }
    std::optional<qint64> optionalInteger(const QString &key) { return integer(key, Presence::optional); }

    bool requiredBool(const QString &key)
    {
        const auto value = member(key, Presence::required, QStringLiteral("a bool"));
        if (!value)
            return false;
        // The comma expression records the failure and then yields false. A mismatch of a required
        // member is never tolerated, even in a lenient reader.
        if (!value->isBool())
            return mismatch(key, QStringLiteral("a bool"), *value), false;
        return value->toBool();
    }

    std::optional<QJsonObject> optionalObject(const QString &key)
    {
        const auto value = member(key, Presence::optional, QStringLiteral("an object"));
        if (!value)
            return std::nullopt;
        // An object of the wrong type is only noted and skipped in a lenient reader; in a strict
        // one it fails the record.
        if (!value->isObject())
            return mismatch(key, QStringLiteral("an object"), *value, Presence::optional), std::nullopt;
        return value->toObject();
    }

    QJsonArray requiredArray(const QString &key)
    {
        const auto value = member(key, Presence::required, QStringLiteral("an array"));
        if (!value)
            return {};
        if (!value->isArray())
            return mismatch(key, QStringLiteral("an array"), *value), QJsonArray();
        return value->toArray();
    }

    // "last_error": a string, or an object whose string "message" is kept; null or absent is none.
    std::optional<QString> errorText(const QString &key)
    {
        const auto value = member(key, Presence::optional, QStringLiteral("a string or an object"));
        if (!value)
            return std::nullopt;
        if (value->isString())
            return value->toString();
        // Any type other than string or object is handled like any other optional mismatch.
        if (!value->isObject())
            return mismatch(key, QStringLiteral("a string or an object"), *value, Presence::optional), std::nullopt;
        // The child inherits this reader's leniency. Its "message" is required, so an object
        // without a string message fails the record even inside a listing entry.
        ObjectReader inner = child(value->toObject(), path(key));
        return inner.requiredString(QStringLiteral("message"));
    }

    // A reader of an object nested at `path`, sharing this reader's error slot.
    ObjectReader child(const QJsonObject &object, const QString &path, bool lenient) const
    {
        return ObjectReader(object, path, m_error, m_notes, lenient);
    }
    ObjectReader child(const QJsonObject &object, const QString &path) const { return child(object, path, m_lenient); }

    // Every element of the array member `key`, each an object read by `read`.
    template <typename T> QList<T> objects(const QString &key, const std::function<T(ObjectReader &)> &read)
    {
        // A missing or non-array member has already failed here, and the empty array leaves the
        // loop with nothing to do.
        const QJsonArray array = requiredArray(key);
        QList<T> result;
        result.reserve(array.size());
        // Every element reader shares m_error, so the loop stops after the first failing element.
        // For example, a failure at index 3 of 10 still appends that element, but decodeBody
        // discards the whole result.
        for (qsizetype i = 0; i < array.size() && !failed(); ++i) {
            const QString elementPath = path(key) + QStringLiteral("[%1]").arg(i);
            const QJsonValue element = array.at(i);
            // A non-object element is never tolerated, not even in a listing. Null gives
            // valueNotFound and any other type gives typeMismatch. Direct assignment is safe
            // because the loop condition has just checked that no error is recorded.
            if (!element.isObject()) {
                m_error =
                    decodingError(element.isNull() ? DecodingErrorCode::valueNotFound : DecodingErrorCode::typeMismatch,
                                  QStringLiteral("Key '%1': expected an object, found %2")
                                      .arg(elementPath, describeJsonType(element)));
                break;
            }
            // Each element gets a lenient child, so only optional members inside an entry can be
            // left out with a note; its required members still fail the record.
            ObjectReader reader = child(element.toObject(), elementPath, true);
            result.append(read(reader));
        }
        return result;
    }

    bool failed() const { return m_error.has_value(); }

private:
    // `required` fails when the member is missing or null. `optional` reads both cases as none.
    // `nullAllowed` fails when the member is missing but accepts null.
    enum class Presence { required, optional, nullAllowed };

    // The member's value when it is present and not null; records a violation for a required one.
    std::optional<QJsonValue> member(const QString &key, Presence presence, const QString &expected)
    {
        // Once failed, every read returns none without looking, so only the first violation is
        // ever described.
        if (failed())
            return std::nullopt;
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd() || it->isUndefined()) {
            if (presence == Presence::required || presence == Presence::nullAllowed)
                fail(DecodingErrorCode::keyNotFound, key, QStringLiteral("required key is missing"));
            return std::nullopt;
        }
        // A null optional or nullAllowed member is none with no note, because null is an accepted
        // value for them.
        if (it->isNull()) {
            if (presence == Presence::required)
                fail(DecodingErrorCode::valueNotFound, key, QStringLiteral("expected %1, found null").arg(expected));
            return std::nullopt;
        }
        return it.value();
    }

    std::optional<QString> string(const QString &key, Presence presence)
    {
        const auto value = member(key, presence, QStringLiteral("a string"));
        if (!value)
            return presence == Presence::nullAllowed && !failed() ? std::optional<QString>(QString()) : std::nullopt;
        if (!value->isString())
            return mismatch(key, QStringLiteral("a string"), *value, presence), std::nullopt;
        return value->toString();
    }

    std::optional<qint64> integer(const QString &key, Presence presence)
    {
        const auto value = member(key, presence, QStringLiteral("an integer"));
        if (!value)
            return std::nullopt;
        // Qt reports every JSON number, integer or not, as a double-typed value, so this only
        // rejects non-numbers.
        if (!value->isDouble())
            return mismatch(key, QStringLiteral("an integer"), *value, presence), std::nullopt;
        // Qt keeps whole numbers that fit in 64 bits as exact integers; two different defaults
        // tell such a number from one that is not whole or does not fit.
        const qint64 a = value->toInteger(0);
        const qint64 b = value->toInteger(1);
        // For 42 both defaults give 42, which is accepted. For 2.5 they give 0 and 1, so the value
        // is rejected as a fraction. For 1e20 they also differ, and because 1e20 is finite and
        // whole the reason names the 64-bit range.
        if (a == b)
            return a;
        const double d = value->toDouble();
        const QString reason = std::isfinite(d) && std::trunc(d) == d
                                   ? QStringLiteral("found a number outside the 64-bit range")
                                   : QStringLiteral("found a number with a fraction");
        // Only an optional member in a lenient reader is tolerated. For example, "usage_bytes":
        // 1.5 in a file entry is noted and read as none.
        if (tolerated(presence, key, QStringLiteral("expected an integer, ") + reason))
            return std::nullopt;
        fail(DecodingErrorCode::typeMismatch, key, QStringLiteral("expected an integer, ") + reason);
        return std::nullopt;
    }

    // The default presence is `required`, so callers that pass none always fail on a mismatch.
    void mismatch(const QString &key, const QString &expected, const QJsonValue &found,
                  Presence presence = Presence::required)
    {
        const QString reason = QStringLiteral("expected %1, found %2").arg(expected, describeJsonType(found));
        if (!tolerated(presence, key, reason))
            fail(DecodingErrorCode::typeMismatch, key, reason);
    }

    // An optional member of a listing entry that is not what it should be is left out and noted.
    bool tolerated(Presence presence, const QString &key, const QString &reason)
    {
        // Required and nullAllowed members are never tolerated, and neither is anything read by a
        // strict reader such as the top level of a body.
        if (presence != Presence::optional || !m_lenient)
            return false;
        m_notes.append(QStringLiteral("Key '%1': %2, left out").arg(path(key), reason));
        return true;
    }

    void fail(DecodingErrorCode code, const QString &key, const QString &reason)
    {
        // Later violations are ignored, so the message always describes the first one.
        if (!failed())
            m_error = decodingError(code, QStringLiteral("Key '%1': %2").arg(path(key), reason));
    }

    QJsonObject m_object;
    QString m_path;
    std::optional<ServiceError> &m_error;
    QStringList &m_notes;
    bool m_lenient = false;
};

// One line for everything a body needed to be read, with the first few problems named.
void logRepairs(const QStringList &notes)
{
    // Only the first three notes are spelled out. Five notes give "5 problems repaired: a; b; c;
    // and 2 more".
    constexpr qsizetype named = 3;
    QString line = QStringLiteral("DEBUG: Answer read in part, %1 %2 repaired: ")
                       .arg(notes.size())
                       .arg(notes.size() == 1 ? QStringLiteral("problem") : QStringLiteral("problems"));
    line += notes.mid(0, named).join(QStringLiteral("; "));
    if (notes.size() > named)
        line += QStringLiteral("; and %1 more").arg(notes.size() - named);
    logLine(line);
}

// Parses the body and hands its top-level object to `read`; the body must be a JSON object.
template <typename T> DecodeResult<T> decodeBody(const QByteArray &body, const std::function<T(ObjectReader &)> &read)
{
    QStringList notes;
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // QString::fromUtf8 replaces bad sequences with replacement characters and toUtf8 re-encodes
    // them validly, so the second parse can fail only for JSON reasons. The note is added only
    // when that retry succeeds.
    if (parseError.error == QJsonParseError::IllegalUTF8String) {
        // Bytes that are not UTF-8 (a name stored by a careless client) become replacement
        // characters; only the JSON around them decides whether the body is readable.
        document = QJsonDocument::fromJson(QString::fromUtf8(body).toUtf8(), &parseError);
        if (parseError.error == QJsonParseError::NoError)
            notes.append(QStringLiteral("text that is not UTF-8, shown with replacement characters"));
    }
    // After a retry, the offset counts into the re-encoded bytes, which can differ from the body's
    // when replacements were made.
    if (parseError.error != QJsonParseError::NoError) {
        return decodingError(DecodingErrorCode::dataCorrupted,
                             QStringLiteral("The body is not valid JSON: %1 at offset %2")
                                 .arg(parseError.errorString())
                                 .arg(parseError.offset));
    }
    if (!document.isObject()) {
        // A top-level array is named as an array; any other document is described through a null
        // value.
        const QJsonValue top = document.isArray() ? QJsonValue(document.array()) : QJsonValue();
        return decodingError(DecodingErrorCode::typeMismatch,
                             QStringLiteral("The body: expected an object, found %1").arg(describeJsonType(top)));
    }
    std::optional<ServiceError> error;
    ObjectReader reader(document.object(), QString(), error, notes);
    // `read` runs to its end even after a failure; its partial value is dropped when the error
    // slot is set.
    T value = read(reader);
    if (error)
        return *error;
    // Notes are logged only for a record that is returned, so a failed decode reports its error
    // alone.
    if (!notes.isEmpty())
        logRepairs(notes);
    return value;
}

FileCounts readFileCounts(ObjectReader &r)
{
    FileCounts counts;
    // All five counts are required, so a present file_counts object that lacks one fails the
    // record, even in a lenient entry.
    counts.inProgress = r.requiredInteger(QStringLiteral("in_progress"));
    counts.completed = r.requiredInteger(QStringLiteral("completed"));
    counts.failed = r.requiredInteger(QStringLiteral("failed"));
    counts.cancelled = r.requiredInteger(QStringLiteral("cancelled"));
    counts.total = r.requiredInteger(QStringLiteral("total"));
    return counts;
}

// Everything a store's details show beyond what its sidebar row needs; all of it may be null or absent.
void readStoreDetails(ObjectReader &r, StoreData &store)
{
    // file_counts itself is optional, but once present its members are read strictly as required.
    if (const auto counts = r.optionalObject(QStringLiteral("file_counts"))) {
        ObjectReader inner = r.child(*counts, r.path(QStringLiteral("file_counts")));
        store.fileCounts = readFileCounts(inner);
    }
    store.lastActiveAt = r.optionalInteger(QStringLiteral("last_active_at"));
    if (const auto expiry = r.optionalObject(QStringLiteral("expires_after"))) {
        ObjectReader inner = r.child(*expiry, r.path(QStringLiteral("expires_after")));
        // In a lenient reader, days of the wrong type are noted and read as none, which drops the
        // whole expiry.
        const std::optional<qint64> days = inner.optionalInteger(QStringLiteral("days"));
        // Without its days an expiry says nothing worth showing.
        if (days)
            store.expiresAfter = StoreExpiry{inner.optionalString(QStringLiteral("anchor")).value_or(QString()), *days};
    }
    store.expiresAt = r.optionalInteger(QStringLiteral("expires_at"));
    if (const auto metadata = r.optionalObject(QStringLiteral("metadata"))) {
        ObjectReader inner = r.child(*metadata, r.path(QStringLiteral("metadata")));
        // Each metadata value must be a string. Nulls are skipped silently, and other types are
        // noted and dropped in a lenient reader or fail the record in a strict one.
        for (auto it = metadata->constBegin(); it != metadata->constEnd(); ++it) {
            if (const std::optional<QString> value = inner.optionalString(it.key()))
                store.metadata.insert(it.key(), *value);
        }
    }
}

StoreData readStoreData(ObjectReader &r)
{
    StoreData store;
    store.id = r.requiredString(QStringLiteral("id"));
    store.object = r.requiredString(QStringLiteral("object"));
    store.createdAt = r.requiredInteger(QStringLiteral("created_at"));
    // The service sends null for a store that was never named.
    store.name = r.stringOrEmptyWhenNull(QStringLiteral("name"));
    store.usageBytes = r.requiredInteger(QStringLiteral("usage_bytes"));
    store.status = r.optionalString(QStringLiteral("status"));
    readStoreDetails(r, store);
    return store;
}

FileData readFileData(ObjectReader &r)
{
    FileData file;
    file.id = r.requiredString(QStringLiteral("id"));
    file.object = r.requiredString(QStringLiteral("object"));
    file.createdAt = r.requiredInteger(QStringLiteral("created_at"));
    file.vectorStoreId = r.requiredString(QStringLiteral("vector_store_id"));
    // Status and usage may be absent or, in a listing, of the wrong type; buildVectorFile supplies
    // "unknown" and 0 for them.
    file.status = r.optionalString(QStringLiteral("status"));
    file.usageBytes = r.optionalInteger(QStringLiteral("usage_bytes"));
    file.lastError = r.errorText(QStringLiteral("last_error"));
    file.processingState = r.optionalString(QStringLiteral("processing_state"));
    file.batchId = r.optionalString(QStringLiteral("batch_id"));
    file.chunkingStrategy = r.optionalObject(QStringLiteral("chunking_strategy"));
    file.attributes = r.optionalObject(QStringLiteral("attributes"));
    return file;
}

ProfileFileData readProfileFileData(ObjectReader &r)
{
    ProfileFileData file;
    file.id = r.requiredString(QStringLiteral("id"));
    file.object = r.requiredString(QStringLiteral("object"));
    file.filename = r.requiredString(QStringLiteral("filename"));
    file.purpose = r.requiredString(QStringLiteral("purpose"));
    file.bytes = r.requiredInteger(QStringLiteral("bytes"));
    file.createdAt = r.requiredInteger(QStringLiteral("created_at"));
    return file;
}

} // namespace

// Reads only the detail members of an already parsed object, always leniently, so odd optional
// members are noted and logged. An error returns only when a present nested object breaks its
// rules, such as file_counts without "total". `store` may be partly filled even then.
std::optional<ServiceError> readStoreDetails(const QJsonObject &object, StoreData &store)
{
    std::optional<ServiceError> error;
    QStringList notes;
    ObjectReader reader(object, QString(), error, notes, true);
    readStoreDetails(reader, store);
    if (!error && !notes.isEmpty())
        logRepairs(notes);
    return error;
}

DecodeResult<VectorStoresResponse> decodeVectorStoresResponse(const QByteArray &body)
{
    return decodeBody<VectorStoresResponse>(body, [](ObjectReader &r) {
        VectorStoresResponse response;
        response.object = r.requiredString(QStringLiteral("object"));
        // Entries are read before first_id and has_more, so a failing entry stops every later
        // read.
        response.data = r.objects<StoreData>(QStringLiteral("data"), readStoreData);
        // Null or absent for an empty list, as the service sends it.
        response.firstId = r.optionalString(QStringLiteral("first_id"));
        response.lastId = r.optionalString(QStringLiteral("last_id"));
        // has_more is required, so a missing or null value fails the whole page.
        response.hasMore = r.requiredBool(QStringLiteral("has_more"));
        return response;
    });
}

DecodeResult<VectorFilesResponse> decodeVectorFilesResponse(const QByteArray &body)
{
    return decodeBody<VectorFilesResponse>(body, [](ObjectReader &r) {
        VectorFilesResponse response;
        response.object = r.requiredString(QStringLiteral("object"));
        response.data = r.objects<FileData>(QStringLiteral("data"), readFileData);
        response.firstId = r.optionalString(QStringLiteral("first_id"));
        response.lastId = r.optionalString(QStringLiteral("last_id"));
        response.hasMore = r.requiredBool(QStringLiteral("has_more"));
        return response;
    });
}

DecodeResult<ProfileFilesResponse> decodeProfileFilesResponse(const QByteArray &body)
{
    return decodeBody<ProfileFilesResponse>(body, [](ObjectReader &r) {
        ProfileFilesResponse response;
        response.object = r.requiredString(QStringLiteral("object"));
        response.data = r.objects<ProfileFileData>(QStringLiteral("data"), readProfileFileData);
        response.firstId = r.optionalString(QStringLiteral("first_id"));
        response.lastId = r.optionalString(QStringLiteral("last_id"));
        response.hasMore = r.requiredBool(QStringLiteral("has_more"));
        return response;
    });
}

DecodeResult<FileUploadResponse> decodeFileUploadResponse(const QByteArray &body)
{
    return decodeBody<FileUploadResponse>(body, [](ObjectReader &r) {
        FileUploadResponse response;
        // The upload answer is read by a strict top-level reader, so every member must be present
        // with the right type.
        response.id = r.requiredString(QStringLiteral("id"));
        response.object = r.requiredString(QStringLiteral("object"));
        response.bytes = r.requiredInteger(QStringLiteral("bytes"));
        response.createdAt = r.requiredInteger(QStringLiteral("created_at"));
        response.filename = r.requiredString(QStringLiteral("filename"));
        response.purpose = r.requiredString(QStringLiteral("purpose"));
        return response;
    });
}

DecodeResult<FileStatusResponse> decodeFileStatusResponse(const QByteArray &body)
{
    return decodeBody<FileStatusResponse>(body, [](ObjectReader &r) {
        FileStatusResponse response;
        response.id = r.requiredString(QStringLiteral("id"));
        response.object = r.requiredString(QStringLiteral("object"));
        response.createdAt = r.requiredInteger(QStringLiteral("created_at"));
        response.vectorStoreId = r.requiredString(QStringLiteral("vector_store_id"));
        // Read at the top level, strictly: an optional member of the wrong type, such as a numeric
        // status, fails the whole answer instead of being noted as it would be inside a listing
        // entry.
        response.status = r.optionalString(QStringLiteral("status"));
        response.lastError = r.errorText(QStringLiteral("last_error"));
        response.usageBytes = r.optionalInteger(QStringLiteral("usage_bytes"));
        return response;
    });
}

// Works apart from ObjectReader and never reports an error: any unexpected shape gives none.
// {"error":{"message":"x"}} gives "x", while a numeric message gives none.
std::optional<QString> errorMessageFromBody(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue error = document.object().value(QLatin1String("error"));
    if (!error.isObject())
        return std::nullopt;
    const QJsonValue message = error.toObject().value(QLatin1String("message"));
    if (!message.isString())
        return std::nullopt;
    return message.toString();
}

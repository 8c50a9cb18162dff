/*
 * Decodes the bodies of single-store, search and file-content answers into the records of
 * StoreAnswers.h. Each decoder first parses the body with objectOf, then reads members through a
 * Reader that shares one optional error with the decoder. Only the first failure is kept, with its
 * key path, and later reads return empty values, so a decoder can read on and check the error once
 * at the end. Each hit in a search result gets its own Reader with a longer path, and texts reads
 * arrays of objects that carry a string "text".
 */
#include "model/StoreAnswers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Wraps a reading error in the decoding domain, with the enum value as its numeric code.
ServiceError failure(DecodingErrorCode code, const QString &text)
{
    return {QString::fromLatin1(kDecodingErrorDomain), qint64(code), text};
}

// Reads members of one object, remembering the first problem with its key path.
class Reader final
{
public:
    // `error` belongs to the caller and may be shared by several readers; fail stores only the
    // first failure.
    Reader(const QJsonObject &object, QString path, std::optional<ServiceError> *error)
        : m_object(object), m_path(std::move(path)), m_error(error)
    {}

    // Returns the member whatever it holds, so a caller still gets a value after a wrong type.
    // Once any failure is recorded, it returns an empty (null) value and reports nothing more, so
    // the conversions yield 0, "" or an empty array.
    QJsonValue required(const QString &key, QJsonValue::Type type)
    {
        const QJsonValue value = m_object.value(key);
        if (m_error->has_value())
            return {};
        // Absent and null are told apart: {} gives keyNotFound ("missing"), while {"id": null}
        // gives valueNotFound ("null").
        if (value.isUndefined())
            fail(DecodingErrorCode::keyNotFound, key, QStringLiteral("missing"));
        else if (value.isNull())
            fail(DecodingErrorCode::valueNotFound, key, QStringLiteral("null"));
        else if (value.type() != type)
            fail(DecodingErrorCode::typeMismatch, key, QStringLiteral("wrong type"));
        return value;
    }
    QString string(const QString &key) { return required(key, QJsonValue::String).toString(); }
    // An absent or null member gives none with no failure; any other value must be a string.
    std::optional<QString> optionalString(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return required(key, QJsonValue::String).toString();
    }
    // toInteger returns 0 when the double is not a whole number that fits in qint64, so comparing
    // the two catches fractions and out-of-range values. For example, 1.5 gives 0 and fails
    // because 1.5 != 0, while 42.0 gives 42 and passes. A wrong type was already reported by
    // required, so the check is skipped then.
    qint64 integer(const QString &key)
    {
        const QJsonValue value = required(key, QJsonValue::Double);
        const double number = value.toDouble();
        if (!m_error->has_value() && number != double(value.toInteger()))
            fail(DecodingErrorCode::typeMismatch, key, QStringLiteral("expected an integer"));
        return value.toInteger();
    }
    // Joins the reader's prefix and the key: prefix "data[3]" and key "score" give
    // "data[3].score". The top-level reader has an empty prefix, so its keys stand alone.
    QString path(const QString &key) const { return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key; }

    void fail(DecodingErrorCode code, const QString &key, const QString &reason)
    {
        if (!m_error->has_value())
            *m_error = failure(code, QStringLiteral("Key '%1': %2").arg(path(key), reason));
    }

private:
    QJsonObject m_object;
    QString m_path;
    std::optional<ServiceError> *m_error;
};

// Anything that does not parse to a JSON object, including an empty body or a top-level array,
// gives one dataCorrupted error and none.
std::optional<QJsonObject> objectOf(const QByteArray &body, std::optional<ServiceError> *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (!document.isObject()) {
        *error = failure(DecodingErrorCode::dataCorrupted, QStringLiteral("The answer is not a JSON object"));
        return std::nullopt;
    }
    return document.object();
}

// Collects the string "text" of each object in `items`. The first item that is not an object, or
// whose text is not a string, is reported through `reader` with an indexed path such as
// "content[1].text" under the reader's prefix, and then the whole list comes back empty.
QStringList texts(Reader &reader, const QJsonArray &items, const QString &key)
{
    QStringList result;
    qsizetype index = 0;
    for (const QJsonValue &item : items) {
        if (!item.isObject()) {
            reader.fail(DecodingErrorCode::typeMismatch, QStringLiteral("%1[%2]").arg(key).arg(index),
                        QStringLiteral("expected an object"));
            return {};
        }
        const QJsonValue text = item.toObject().value(QStringLiteral("text"));
        if (!text.isString()) {
            reader.fail(DecodingErrorCode::typeMismatch, QStringLiteral("%1[%2].text").arg(key).arg(index),
                        QStringLiteral("expected a string"));
            return {};
        }
        result.append(text.toString());
        ++index;
    }
    return result;
}

} // namespace

// Requires id, object and created_at. An absent name reads as "".
DecodeResult<StoreData> decodeStoreObject(const QByteArray &body)
{
    std::optional<ServiceError> error;
    const std::optional<QJsonObject> object = objectOf(body, &error);
    if (!object)
        return *error;
    Reader r(*object, QString(), &error);
    StoreData store;
    store.id = r.string(QStringLiteral("id"));
    store.object = r.string(QStringLiteral("object"));
    store.createdAt = r.integer(QStringLiteral("created_at"));
    store.name = r.optionalString(QStringLiteral("name")).value_or(QString());
    // usage_bytes is read only when the key is present, so an absent one leaves 0, while a present
    // null still fails as valueNotFound.
    if (object->contains(QStringLiteral("usage_bytes")))
        store.usageBytes = r.integer(QStringLiteral("usage_bytes"));
    store.status = r.optionalString(QStringLiteral("status"));
    // The details are read only when the core members read cleanly, so their error never replaces
    // an earlier one.
    if (!error)
        error = readStoreDetails(*object, store);
    if (error)
        return *error;
    return store;
}

DecodeResult<SearchResultsPage> decodeSearchResultsPage(const QByteArray &body)
{
    std::optional<ServiceError> error;
    const std::optional<QJsonObject> object = objectOf(body, &error);
    if (!object)
        return *error;
    Reader r(*object, QString(), &error);
    SearchResultsPage page;
    // search_query may be one string or an array. A string becomes a one-item list, and its
    // toArray is empty, so the loop below adds nothing more.
    const QJsonValue query = object->value(QStringLiteral("search_query"));
    if (query.isString())
        page.searchQuery = {query.toString()};
    for (const QJsonValue &item : query.toArray())
        page.searchQuery.append(item.toString());
    // data and has_more are required. After a failure here, data reads as empty and the loop does
    // not run.
    const QJsonArray data = r.required(QStringLiteral("data"), QJsonValue::Array).toArray();
    page.hasMore = r.required(QStringLiteral("has_more"), QJsonValue::Bool).toBool();
    qsizetype index = 0;
    for (const QJsonValue &item : data) {
        // Checked at the top, so a failure inside one hit ends the loop on the next turn; the
        // partly read page is then dropped for the error.
        if (error)
            break;
        const QString path = QStringLiteral("data[%1]").arg(index++);
        if (!item.isObject()) {
            // The top-level reader has no prefix, so the key passed here, such as "data[2]", is
            // the whole path.
            r.fail(DecodingErrorCode::typeMismatch, path, QStringLiteral("expected an object"));
            break;
        }
        Reader hitReader(item.toObject(), path, &error);
        SearchHit hit;
        hit.fileId = hitReader.string(QStringLiteral("file_id"));
        hit.filename = hitReader.optionalString(QStringLiteral("filename")).value_or(QString());
        hit.score = hitReader.required(QStringLiteral("score"), QJsonValue::Double).toDouble();
        // attributes are not checked: an absent value or one that is not an object gives an empty
        // map.
        hit.attributes = item.toObject().value(QStringLiteral("attributes")).toObject().toVariantMap();
        // content is required, and its items are read with the hit's reader, so paths look like
        // "data[0].content[2].text".
        hit.chunks = texts(hitReader, hitReader.required(QStringLiteral("content"), QJsonValue::Array).toArray(),
                           QStringLiteral("content"));
        page.hits.append(hit);
    }
    if (error)
        return *error;
    return page;
}

DecodeResult<FileContentPage> decodeFileContentPage(const QByteArray &body)
{
    std::optional<ServiceError> error;
    const std::optional<QJsonObject> object = objectOf(body, &error);
    if (!object)
        return *error;
    Reader r(*object, QString(), &error);
    FileContentPage page;
    // The service's own example names the list "content"; its schema names it "data".
    const QString listKey =
        object->contains(QStringLiteral("data")) ? QStringLiteral("data") : QStringLiteral("content");
    page.texts = texts(r, r.required(listKey, QJsonValue::Array).toArray(), listKey);
    // has_more is lenient here: an absent value or one that is not a boolean reads as false.
    page.hasMore = object->value(QStringLiteral("has_more")).toBool(false);
    page.nextPage = r.optionalString(QStringLiteral("next_page"));
    if (error)
        return *error;
    return page;
}

#pragma once

#include "model/ServiceError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

// The JSON bodies the service answers with, read strictly: exact snake-case keys, required fields
// present and not null, optional fields absent or null ("none"), exact JSON types, integers that fit
// in 64 bits without a fraction, unknown keys ignored. Any violation anywhere rejects the whole body
// with one error naming the key path and the reason, e.g.
// "Key 'data[3].bytes': expected an integer, found a string".
//
// Integers: Qt's JSON reader keeps every whole number that fits in 64 bits exactly, over the whole
// range; a number with a fraction or outside the range is refused. A number written with a fraction
// or an exponent that has a whole value (1.0, 1e3) is read as that whole value; such numbers pass
// through a double, so beyond 2^53 they are only as exact as the double (the service never writes
// them so).

struct FileCounts
{
    qint64 inProgress = 0;
    qint64 completed = 0;
    qint64 failed = 0;
    qint64 cancelled = 0;
    qint64 total = 0;
};

// "expires_after": the store expires `days` after the moment `anchor` names ("last_active_at").
struct StoreExpiry
{
    QString anchor;
    qint64 days = 0;
};

struct StoreData
{
    QString id;
    QString object;
    qint64 createdAt = 0;
    QString name; // null reads as "" (the service sends null for unnamed stores)
    qint64 usageBytes = 0;
    std::optional<QString> status;
    std::optional<FileCounts> fileCounts;
    std::optional<qint64> lastActiveAt;
    std::optional<StoreExpiry> expiresAfter;
    std::optional<qint64> expiresAt;
    // Only the string values; the service allows no others.
    QMap<QString, QString> metadata;
};

struct VectorStoresResponse
{
    QString object;
    QList<StoreData> data;
    std::optional<QString> firstId; // null or absent for an empty list
    std::optional<QString> lastId;
    bool hasMore = false;
};

struct FileData
{
    QString id;
    QString object;
    qint64 createdAt = 0;
    QString vectorStoreId;
    std::optional<QString> status;
    std::optional<qint64> usageBytes;
    // A string, or the "message" of an error object (the form the service sends for failed files).
    std::optional<QString> lastError;
    std::optional<QString> processingState;
    std::optional<QString> batchId;
    std::optional<QJsonObject> chunkingStrategy;
    std::optional<QJsonObject> attributes;
};

struct VectorFilesResponse
{
    QString object;
    QList<FileData> data;
    std::optional<QString> firstId;
    std::optional<QString> lastId;
    bool hasMore = false;
};

struct ProfileFileData
{
    QString id;
    QString object;
    QString filename;
    QString purpose;
    qint64 bytes = 0;
    qint64 createdAt = 0;
};

struct ProfileFilesResponse
{
    QString object;
    QList<ProfileFileData> data;
    std::optional<QString> firstId;
    std::optional<QString> lastId;
    bool hasMore = false;
};

struct FileUploadResponse
{
    QString id;
    QString object;
    qint64 bytes = 0;
    qint64 createdAt = 0;
    QString filename;
    QString purpose;
};

struct FileStatusResponse
{
    QString id;
    QString object;
    qint64 createdAt = 0;
    QString vectorStoreId;
    std::optional<QString> status;
    std::optional<QString> lastError; // as in FileData
    std::optional<qint64> usageBytes;
};

// Domain and codes of a reading error.
inline constexpr auto kDecodingErrorDomain = "DecodingError";
enum class DecodingErrorCode : int {
    dataCorrupted = 1, // not JSON at all
    keyNotFound = 2,   // a required key is absent
    valueNotFound = 3, // a required value is null
    typeMismatch = 4,  // wrong JSON type, or a number that is not a 64-bit integer
};

// Either the decoded record or the one error that made the body unreadable.
template <typename T> class DecodeResult final
{
public:
    DecodeResult(T value) : m_value(std::move(value)) {}
    DecodeResult(ServiceError error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *m_value; }
    const T *operator->() const { return &*m_value; }
    // Meaningful only when !ok().
    const ServiceError &error() const { return m_error; }

private:
    std::optional<T> m_value;
    ServiceError m_error;
};

DecodeResult<VectorStoresResponse> decodeVectorStoresResponse(const QByteArray &body);
DecodeResult<VectorFilesResponse> decodeVectorFilesResponse(const QByteArray &body);
DecodeResult<ProfileFilesResponse> decodeProfileFilesResponse(const QByteArray &body);
DecodeResult<FileUploadResponse> decodeFileUploadResponse(const QByteArray &body);
DecodeResult<FileStatusResponse> decodeFileStatusResponse(const QByteArray &body);

// Reads into `store` the optional members of one store object beyond its id, name, dates and usage:
// counts by status, last activity, expiry and metadata. A member of the wrong type is left out with
// one DEBUG line; counts that lack one of their members make the object unreadable, as in listings.
std::optional<ServiceError> readStoreDetails(const QJsonObject &object, StoreData &store);

// The service's message in an error body: the string "message" of the object "error" of a JSON
// object body; none in every other case.
std::optional<QString> errorMessageFromBody(const QByteArray &body);

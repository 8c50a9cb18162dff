#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <variant>

// A metadata value of a store file: a string, a 64-bit integer or a date.
using MetadataValue = std::variant<QString, qint64, QDateTime>;

// One file attached to a vector store. Identity is the file id alone.
struct VectorFile
{
    QString id;
    QString name; // always the id: the store listing carries no file name
    QMap<QString, MetadataValue> metadata;
    QString storeId;
    QDateTime createdAt;
    QString status;
    qint64 usageBytes = 0;
    // Why processing failed, as the service said; empty otherwise.
    QString lastError = {};
    // As the service sent them; empty when it sent none.
    QJsonObject chunkingStrategy = {};
    QJsonObject attributes = {};

    friend bool operator==(const VectorFile &a, const VectorFile &b) { return a.id == b.id; }
};

inline size_t qHash(const VectorFile &file, size_t seed = 0) noexcept
{
    return qHash(file.id, seed);
}

// "in_progress" or "chunks_queued", compared after lower-casing.
bool isInProgressStatus(const QString &status);

Q_DECLARE_METATYPE(VectorFile)

#pragma once

#include "model/ResponseFormats.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// One vector store as listed through one profile. Identity is the store id alone.
struct VectorStore
{
    QString id;
    QString name;
    QDateTime createdAt;
    QUuid profileId;
    QString profileName;
    qint64 usageBytes = 0;
    // "file_counts.total", when the service sent the counts.
    std::optional<qint64> fileCount = {};
    // What the store's details show; each is empty (or none) when the service did not say.
    std::optional<FileCounts> fileCounts = {};
    QString status = {};
    QDateTime lastActiveAt = {};
    std::optional<StoreExpiry> expiresAfter = {};
    QDateTime expiresAt = {};
    QMap<QString, QString> metadata = {};

    friend bool operator==(const VectorStore &a, const VectorStore &b) { return a.id == b.id; }
};

inline size_t qHash(const VectorStore &store, size_t seed = 0) noexcept
{
    return qHash(store.id, seed);
}

// Every member is relocatable (Qt's implicitly shared types, a QUuid, plain numbers, and optionals of
// those), so a list of stores grows by moving its bytes.
Q_DECLARE_TYPEINFO(VectorStore, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(VectorStore)

#pragma once

#include <QDateTime>
#include <QHashFunctions>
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

    friend bool operator==(const VectorStore &a, const VectorStore &b) { return a.id == b.id; }
};

inline size_t qHash(const VectorStore &store, size_t seed = 0) noexcept
{
    return qHash(store.id, seed);
}

Q_DECLARE_METATYPE(VectorStore)

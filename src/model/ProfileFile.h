#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QUuid>

// One file stored in a profile's account. Identity is the file id alone.
struct ProfileFile
{
    QString id;
    QString name;
    QString purpose;
    QString objectType;
    QDateTime createdAt;
    qint64 bytes = 0;
    QUuid profileId;

    friend bool operator==(const ProfileFile &a, const ProfileFile &b) { return a.id == b.id; }
};

inline size_t qHash(const ProfileFile &file, size_t seed = 0) noexcept
{
    return qHash(file.id, seed);
}

Q_DECLARE_METATYPE(ProfileFile)

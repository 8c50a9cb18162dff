#pragma once

#include "util/ChunkedList.h"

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

// The account files the view model holds: appending a page never moves the files already listed.
using ProfileFileList = ChunkedList<ProfileFile>;

Q_DECLARE_METATYPE(ProfileFile)

#pragma once

#include "model/ProfileFile.h"
#include "model/VectorFile.h"

#include <QString>

// One row of the file table, built once per rebuild of the list. The sort keys are computed here
// so that a sort of many rows never normalises a string twice.
struct FileRow
{
    QString id;
    QString name;
    // The purpose of an account file, or the processing status of a store file, as the service sent it.
    QString statusText;
    // Canonically composed forms of name and status; they share storage when already composed.
    QString nameKey;
    QString statusKey;
    qint64 createdAtMs = 0;
    qint64 size = 0;

    static FileRow fromProfileFile(const ProfileFile &file);
    static FileRow fromVectorFile(const VectorFile &file);
};

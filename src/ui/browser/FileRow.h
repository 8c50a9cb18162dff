#pragma once

#include "model/ProfileFile.h"
#include "model/VectorFile.h"

#include <QString>

#include <memory>

// One row of the file table. The sort keys are computed here so that a sort of many rows never
// normalises a string twice.
struct FileRow
{
    QString id;
    QString name;
    // The purpose of an account file, or the processing status of a store file, as the service sent it.
    QString statusText;
    qint64 createdAtMs = 0;
    qint64 size = 0;
    // Position of the file in the list the row was built from; lets a later, longer list be checked
    // against the rows already built.
    qsizetype sourceIndex = -1;

    // Canonically composed forms of name and status.
    const QString &nameKey() const { return m_extra && !m_extra->name.isNull() ? m_extra->name : name; }
    const QString &statusKey() const { return m_extra && !m_extra->status.isNull() ? m_extra->status : statusText; }
    // A store file: the purpose of the account file it is, once known, and why processing failed.
    const QString &purpose() const { return m_extra ? m_extra->purpose : noText(); }
    const QString &lastError() const { return m_extra ? m_extra->lastError : noText(); }
    void setLastError(const QString &text);

    static FileRow fromProfileFile(const ProfileFile &file, qsizetype sourceIndex = -1);
    static FileRow fromVectorFile(const VectorFile &file, qsizetype sourceIndex = -1);
    // A store row shows the account file's own name, size and purpose once they are known.
    void takeAccountFile(const QString &accountName, const QString &accountPurpose, qint64 bytes);

    // Whether the row shows exactly what the file holds now.
    bool showsSame(const ProfileFile &file) const;
    bool showsSame(const VectorFile &file) const;

private:
    // What few rows need: composed forms that differ from the text as sent (null when they do not),
    // and the texts only store files have. Absent for most rows, which keeps a row small.
    struct Extra
    {
        QString name;
        QString status;
        QString purpose;
        QString lastError;
    };
    std::shared_ptr<const Extra> m_extra;

    static const QString &noText();
    void setExtra(Extra extra);
    void setKeys();
};

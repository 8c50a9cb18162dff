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
    // A store file: the purpose of the account file it is, once known, and why processing failed.
    QString purpose;
    QString lastError;

    // Canonically composed forms of name and status.
    const QString &nameKey() const { return m_composed ? m_composed->name : name; }
    const QString &statusKey() const { return m_composed ? m_composed->status : statusText; }

    static FileRow fromProfileFile(const ProfileFile &file, qsizetype sourceIndex = -1);
    static FileRow fromVectorFile(const VectorFile &file, qsizetype sourceIndex = -1);
    // A store row shows the account file's own name, size and purpose once they are known.
    void takeAccountFile(const QString &accountName, const QString &accountPurpose, qint64 bytes);

    // Whether the row shows exactly what the file holds now.
    bool showsSame(const ProfileFile &file) const;
    bool showsSame(const VectorFile &file) const;

private:
    struct Composed
    {
        QString name;
        QString status;
    };
    // Present only when a composed form differs from the text as sent, which is rare; most rows
    // then carry no second copy of either string.
    std::shared_ptr<const Composed> m_composed;

    void setKeys();
};

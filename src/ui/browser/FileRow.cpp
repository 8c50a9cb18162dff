/*
 * Builds table rows from account files or store files and keeps each row's sort keys. Name and
 * status are normalised to composed form once, when the row is built. Only forms that differ from
 * the sent text, plus a store file's purpose and last error, are kept in a shared read-only Extra
 * block, which is dropped when all of them are empty. showsSame lets a row be checked against a
 * newer copy of its file.
 */
#include "ui/browser/FileRow.h"

#include <algorithm>
#include <limits>

namespace {

// The composed form, or a null string when the text is composed already.
QString composedIfDifferent(const QString &text)
{
    // Text below U+0300 holds no combining marks and is composed already; most service strings are such.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300; });
    if (plain)
        return {};
    // For example, "e" followed by U+0301 becomes the single "é", which differs from the input and
    // so is kept as the key.
    QString key = text.normalized(QString::NormalizationForm_C);
    if (key == text)
        return {};
    return key;
}

qint64 instant(const QDateTime &dateTime)
{
    // An invalid date maps to the smallest qint64, so it compares below every real time and two
    // invalid dates compare equal.
    return dateTime.isValid() ? dateTime.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Rows share their strings with the files they were built from, so equal storage settles most checks.
bool sameText(const QString &a, const QString &b)
{
    // Equal length and the same storage prove equality without reading any characters; otherwise
    // the full comparison decides.
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

} // namespace

const QString &FileRow::noText()
{
    static const QString none;
    return none;
}

void FileRow::setExtra(Extra extra)
{
    // A null key means "use the text as sent", so a row needing nothing extra carries no block at
    // all.
    if (extra.name.isNull() && extra.status.isNull() && extra.purpose.isEmpty() && extra.lastError.isEmpty())
        m_extra.reset();
    else
        m_extra = std::make_shared<const Extra>(std::move(extra));
}

void FileRow::setKeys()
{
    setExtra(Extra{composedIfDifferent(name), composedIfDifferent(statusText), purpose(), lastError()});
}

void FileRow::setLastError(const QString &text)
{
    // The block is const and may be shared with copies of this row, so it is copied and replaced,
    // never edited in place.
    Extra extra = m_extra ? *m_extra : Extra{};
    extra.lastError = text;
    setExtra(std::move(extra));
}

FileRow FileRow::fromProfileFile(const ProfileFile &file, qsizetype sourceIndex)
{
    FileRow row;
    row.id = file.id;
    row.name = file.name;
    // For account files the status column shows the purpose.
    row.statusText = file.purpose;
    row.createdAtMs = instant(file.createdAt);
    row.size = file.bytes;
    row.sourceIndex = sourceIndex;
    row.setKeys();
    return row;
}

FileRow FileRow::fromVectorFile(const VectorFile &file, qsizetype sourceIndex)
{
    FileRow row;
    row.id = file.id;
    row.name = file.name;
    row.statusText = file.status;
    row.createdAtMs = instant(file.createdAt);
    row.size = file.usageBytes;
    row.sourceIndex = sourceIndex;
    row.setKeys();
    row.setLastError(file.lastError);
    return row;
}

void FileRow::takeAccountFile(const QString &accountName, const QString &accountPurpose, qint64 bytes)
{
    name = accountName;
    size = bytes;
    // The name changed, so its key is recomputed; the last error is carried over while the purpose
    // is replaced.
    setExtra(Extra{composedIfDifferent(name), composedIfDifferent(statusText), accountPurpose, lastError()});
}

bool FileRow::showsSame(const ProfileFile &file) const
{
    return sameText(id, file.id) && sameText(name, file.name) && sameText(statusText, file.purpose) &&
           createdAtMs == instant(file.createdAt) && size == file.bytes;
}

bool FileRow::showsSame(const VectorFile &file) const
{
    return sameText(id, file.id) && sameText(name, file.name) && sameText(statusText, file.status) &&
           createdAtMs == instant(file.createdAt) && size == file.usageBytes;
}

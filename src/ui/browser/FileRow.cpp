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
    QString key = text.normalized(QString::NormalizationForm_C);
    if (key == text)
        return {};
    return key;
}

qint64 instant(const QDateTime &dateTime)
{
    return dateTime.isValid() ? dateTime.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Rows share their strings with the files they were built from, so equal storage settles most checks.
bool sameText(const QString &a, const QString &b)
{
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

} // namespace

void FileRow::setKeys()
{
    QString composedName = composedIfDifferent(name);
    QString composedStatus = composedIfDifferent(statusText);
    if (composedName.isNull() && composedStatus.isNull())
        return;
    m_composed = std::make_shared<const Composed>(
        Composed{composedName.isNull() ? name : composedName, composedStatus.isNull() ? statusText : composedStatus});
}

FileRow FileRow::fromProfileFile(const ProfileFile &file, qsizetype sourceIndex)
{
    FileRow row;
    row.id = file.id;
    row.name = file.name;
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
    row.lastError = file.lastError;
    row.setKeys();
    return row;
}

void FileRow::takeAccountFile(const QString &accountName, const QString &accountPurpose, qint64 bytes)
{
    name = accountName;
    purpose = accountPurpose;
    size = bytes;
    m_composed.reset();
    setKeys();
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

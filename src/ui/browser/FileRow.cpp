#include "ui/browser/FileRow.h"

#include <algorithm>
#include <limits>

namespace {

QString composed(const QString &text)
{
    // Text below U+0300 holds no combining marks and is composed already; most service strings
    // are such, and they keep the shared original.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300; });
    if (plain)
        return text;
    QString key = text.normalized(QString::NormalizationForm_C);
    if (key == text)
        return text;
    return key;
}

qint64 instant(const QDateTime &dateTime)
{
    return dateTime.isValid() ? dateTime.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

FileRow FileRow::fromProfileFile(const ProfileFile &file)
{
    FileRow row;
    row.id = file.id;
    row.name = file.name;
    row.statusText = file.purpose;
    row.nameKey = composed(file.name);
    row.statusKey = composed(file.purpose);
    row.createdAtMs = instant(file.createdAt);
    row.size = file.bytes;
    return row;
}

FileRow FileRow::fromVectorFile(const VectorFile &file)
{
    FileRow row;
    row.id = file.id;
    row.name = file.name;
    row.statusText = file.status;
    row.nameKey = composed(file.name);
    row.statusKey = composed(file.status);
    row.createdAtMs = instant(file.createdAt);
    row.size = file.usageBytes;
    return row;
}

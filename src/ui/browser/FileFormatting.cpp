/*
 * Turns file fields into what the table shows. Sizes go to the shared byte formatter, and status
 * strings are matched against fixed service values, ignoring case, to pick a colour or a spinner.
 * Empty names get a translated placeholder. The four colour getters forward to the window style,
 * so status colours follow its palette.
 */
#include "ui/browser/FileFormatting.h"

#include "ui/common/WindowStyle.h"
#include "util/ByteSize.h"
#include "util/ShownText.h"

#include <QCoreApplication>

QString FileFormatting::formatFileSize(qint64 bytes)
{
    return formatByteSize(bytes);
}

QColor FileFormatting::statusColor(const QString &status)
{
    // Lowercasing first means "Completed" and "COMPLETED" both give green; any other text,
    // including an empty status, falls through to grey.
    const QString lower = status.toLower();
    if (lower == QLatin1String("completed"))
        return green();
    if (lower == QLatin1String("pending") || lower == QLatin1String("in_progress") ||
        lower == QLatin1String("chunks_queued"))
        return orange();
    if (lower == QLatin1String("failed") || lower == QLatin1String("error"))
        return red();
    return grey();
}

bool FileFormatting::showsSpinner(const QString &status)
{
    const QString lower = status.toLower();
    // Only these two statuses animate; "pending" is orange in statusColor but gets a dot, not a
    // spinner.
    return lower == QLatin1String("in_progress") || lower == QLatin1String("chunks_queued");
}

QString FileFormatting::displayName(const QString &name)
{
    return name.isEmpty() ? QCoreApplication::translate("FileFormatting", "Unnamed File") : shownText(name);
}

QColor FileFormatting::green()
{
    return WindowStyle::success();
}

QColor FileFormatting::orange()
{
    return WindowStyle::warning();
}

QColor FileFormatting::red()
{
    return WindowStyle::destructive();
}

QColor FileFormatting::grey()
{
    return WindowStyle::neutral();
}

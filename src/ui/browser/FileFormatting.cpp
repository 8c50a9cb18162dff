#include "ui/browser/FileFormatting.h"

#include "ui/common/WindowStyle.h"
#include "util/ShownText.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace {

// Rounded to at most `decimals` places, without trailing zeros, in the user's locale ("1.5" or "1,5").
QString trimmedNumber(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return QLocale().toString(std::round(value * scale) / scale, 'f', QLocale::FloatingPointShortest);
}

} // namespace

QString FileFormatting::formatFileSize(qint64 bytes)
{
    const double value = double(std::max<qint64>(bytes, 0));
    if (value < 999'500.0) {
        // Whole kilobytes; a file of a few bytes still shows 1 KB rather than 0.
        double kb = std::round(value / 1000.0);
        if (kb < 1.0 && value > 0)
            kb = 1.0;
        return QCoreApplication::translate("FileFormatting", "%1 KB").arg(trimmedNumber(kb, 0));
    }
    if (value < 999'950'000.0)
        return QCoreApplication::translate("FileFormatting", "%1 MB").arg(trimmedNumber(value / 1e6, 1));
    return QCoreApplication::translate("FileFormatting", "%1 GB").arg(trimmedNumber(value / 1e9, 2));
}

QColor FileFormatting::statusColor(const QString &status)
{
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

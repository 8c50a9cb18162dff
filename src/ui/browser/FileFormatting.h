#pragma once

#include <QColor>
#include <QString>

// How the table shows sizes, statuses and names.
class FileFormatting final
{
public:
    // formatByteSize: decimal units (1 KB = 1000 bytes), only KB, MB or GB: never bytes, never TB.
    static QString formatFileSize(qint64 bytes);
    // Green for finished, orange for waiting or working, red for failed, grey otherwise.
    static QColor statusColor(const QString &status);
    // "in_progress" or "chunks_queued", in any letter case: shown with a spinner.
    static bool showsSpinner(const QString &status);
    static QString displayName(const QString &name);

    static QColor green();
    static QColor orange();
    static QColor red();
    static QColor grey();
};

#pragma once

#include <QString>

class QWidget;

// Pictures of widgets saved as PNG files in a folder of the build directory, for people to look at.
class WidgetPictures final
{
public:
    // `folder` is relative to the build directory; it is made when missing.
    explicit WidgetPictures(const QString &folder);

    QString directory() const;
    // Lets pending layouts settle, repaints and saves `widget` as `name`; false when nothing was written.
    bool save(QWidget *widget, const QString &name) const;

private:
    QString m_directory;
};

/*
 * Saves grabs of widgets under a build-directory folder fixed at construction; the folder is made
 * only when a non-null picture is about to be written.
 */
#include "WidgetPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPixmap>
#include <QWidget>

WidgetPictures::WidgetPictures(const QString &folder)
    : m_directory(QStringLiteral(QUENFOLD_BINARY_DIR) + QLatin1Char('/') + folder)
{}

QString WidgetPictures::directory() const
{
    return m_directory;
}

bool WidgetPictures::save(QWidget *widget, const QString &name) const
{
    // Drawn as the next paint would draw it, not with layouts still pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget->repaint();
    const QPixmap picture = widget->grab();
    // The file format follows the suffix of name.
    return !picture.isNull() && QDir().mkpath(m_directory) && picture.save(m_directory + QLatin1Char('/') + name);
}

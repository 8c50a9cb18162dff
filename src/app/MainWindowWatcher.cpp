#include "app/MainWindowWatcher.h"

#include "util/Branding.h"

#include <QEvent>
#include <QWidget>

MainWindowWatcher::MainWindowWatcher(QWidget *window) : QObject(window)
{
    window->installEventFilter(this);
}

MainWindowWatcher::~MainWindowWatcher() = default;

bool MainWindowWatcher::eventFilter(QObject *watched, QEvent *event)
{
    auto *window = qobject_cast<QWidget *>(watched);
    if (!window || !window->isWindow())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::WindowActivate:    // became main and key
    case QEvent::WindowStateChange: // entering full screen among others
    case QEvent::Resize:
    case QEvent::WindowTitleChange:
    case QEvent::Show:
        // Setting an equal title is a no-op in Qt, so this never loops.
        if (window->windowTitle() != Branding::tagline())
            window->setWindowTitle(Branding::tagline());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

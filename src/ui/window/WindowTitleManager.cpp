/*
 * Keeps one process-wide instance that remembers a window through a guarded pointer. updateTitle
 * puts the branding tagline on that window, records it and signals the change.
 */
#include "ui/window/WindowTitleManager.h"

#include "util/Branding.h"

#include <QWidget>

WindowTitleManager &WindowTitleManager::instance()
{
    static WindowTitleManager manager;
    return manager;
}

WindowTitleManager::WindowTitleManager() = default;

void WindowTitleManager::setWindow(QWidget *window)
{
    m_window = window;
}

QWidget *WindowTitleManager::window() const
{
    return m_window;
}

const QString &WindowTitleManager::currentTitle() const
{
    return m_currentTitle;
}

void WindowTitleManager::updateTitle()
{
    // The guarded pointer is null once the window is gone; the title is still recorded and
    // signalled.
    if (m_window)
        m_window->setWindowTitle(Branding::tagline());
    m_currentTitle = Branding::tagline();
    Q_EMIT currentTitleChanged();
}

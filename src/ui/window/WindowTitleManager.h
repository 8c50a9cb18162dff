#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Keeps the main window's title at the tagline. One per process: every user gets the same instance.
class WindowTitleManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowTitleManager)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY currentTitleChanged)

public:
    static WindowTitleManager &instance();

    // The window whose title is kept; the first window of the application.
    void setWindow(QWidget *window);
    QWidget *window() const;

    const QString &currentTitle() const;
    // Puts the tagline back on the window and records it as the title last applied.
    void updateTitle();

Q_SIGNALS:
    void currentTitleChanged();

private:
    WindowTitleManager();

    QPointer<QWidget> m_window;
    QString m_currentTitle;
};

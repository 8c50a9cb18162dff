#pragma once

#include <QObject>

class QWidget;

// Puts the tagline back on the main window whenever an event of the window could have changed it.
class MainWindowWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindowWatcher)

public:
    // Watches `window` for as long as both live.
    explicit MainWindowWatcher(QWidget *window);
    ~MainWindowWatcher() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

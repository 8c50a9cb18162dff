#pragma once

#include <QObject>

class QWidget;

// Puts the tagline back on the main window whenever an event of the window could have changed it.
class VestrovaWindowDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VestrovaWindowDelegate)

public:
    // Watches `window` for as long as both live.
    explicit VestrovaWindowDelegate(QWidget *window);
    ~VestrovaWindowDelegate() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

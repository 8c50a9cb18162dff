#pragma once

#include <QWidget>

// A veil over part of the window: the window colour at 80 % opacity. It takes every mouse, wheel
// and key event, so nothing underneath can be clicked or typed into while it shows.
class OverlayWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverlayWidget)

public:
    explicit OverlayWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};

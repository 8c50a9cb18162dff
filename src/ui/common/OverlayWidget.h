#pragma once

#include <QWidget>

// A veil over its parent widget: the window colour at 80 % opacity, always the parent's size. It
// takes every mouse, wheel and key event, so nothing underneath can be clicked or typed into while it
// shows. Subclasses put their content on it.
class OverlayWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverlayWidget)

public:
    // Starts hidden, covering `parent`.
    explicit OverlayWidget(QWidget *parent);

    // Shows the veil over the whole parent, above its other children, or hides it. The focus is the
    // caller's to move: a veil that comes up elsewhere must not take it from where the user types.
    void setActive(bool active);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};

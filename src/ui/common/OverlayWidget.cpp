/*
 * A translucent veil over its parent widget. An event filter keeps it the parent's size and above
 * later children, it paints the window colour at 80% opacity, and it swallows mouse, wheel, key
 * and context-menu events so the covered content cannot be used. Tab and Backtab still move focus.
 * It starts hidden; setActive(true) resizes, raises and shows it.
 */
#include "ui/common/OverlayWidget.h"

#include "ui/common/WindowStyle.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

OverlayWidget::OverlayWidget(QWidget *parent) : QWidget(parent)
{
    // The parent is required because the constructor installs the filter on it and copies its
    // rectangle.
    Q_ASSERT(parent);
    setFocusPolicy(Qt::StrongFocus);
    // This keeps mouse events from propagating on to the parent behind the veil.
    setAttribute(Qt::WA_NoMousePropagation);
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();
}

void OverlayWidget::setActive(bool active)
{
    if (!active) {
        hide();
        return;
    }
    setGeometry(parentWidget()->rect());
    // The overlay is raised on each activation, so siblings created while it was hidden do not
    // cover it.
    raise();
    show();
}

bool OverlayWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // A widget added to the parent later would be stacked above the veil.
        else if (event->type() == QEvent::ChildAdded && isVisible())
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), WindowStyle::withOpacity(palette().color(QPalette::Window), 0.8));
}

void OverlayWidget::mousePressEvent(QMouseEvent *event)
{
    // Accepting the event keeps clicks from reaching the content under the veil; the other
    // handlers below accept their events for the same reason.
    event->accept();
}

void OverlayWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void OverlayWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void OverlayWidget::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void OverlayWidget::keyPressEvent(QKeyEvent *event)
{
    // Tab still moves on, so a keyboard user can reach the overlay's own buttons.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void OverlayWidget::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}

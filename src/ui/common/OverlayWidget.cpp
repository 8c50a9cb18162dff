#include "ui/common/OverlayWidget.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

OverlayWidget::OverlayWidget(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
}

void OverlayWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor veil = palette().color(QPalette::Window);
    veil.setAlphaF(0.8);
    painter.fillRect(rect(), veil);
}

void OverlayWidget::mousePressEvent(QMouseEvent *event)
{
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

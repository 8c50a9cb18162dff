/*
 * Paints a 12-tick spinner whose brightest tick moves 30 degrees every 80 ms while the widget is
 * shown. The drawing is in the static paintSpinner, so code without a widget can draw the same
 * frame for any angle. paintEvent calls it with the palette's PlaceholderText colour and the
 * current m_angle. The timer starts and stops with show and hide, and isSpinning reports whether
 * it is running.
 */
#include "ui/common/SpinnerWidget.h"

#include <QPainter>
#include <QPalette>

SpinnerWidget::SpinnerWidget(int diameter, QWidget *parent) : QWidget(parent), m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
    setAccessibleName(tr("Progress"));
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Moves one tick of 30 degrees per step, so the angle stays a multiple of 30 in 0..330.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

QSize SpinnerWidget::sizeHint() const
{
    return {m_diameter, m_diameter};
}

bool SpinnerWidget::isSpinning() const
{
    return m_timer.isActive();
}

void SpinnerWidget::paintSpinner(QPainter &painter, const QRectF &rect, const QColor &color, int angle)
{
    // The outer save and restore return the caller's painter, render hint included, to the state
    // it was in.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = rect.center();
    // The radius comes from the shorter side, so a rect that is not square gets a round spinner at
    // its centre.
    const double radius = std::min(rect.width(), rect.height()) / 2.0;
    QPen pen(color);
    pen.setCapStyle(Qt::RoundCap);
    pen.setWidthF(std::max(1.5, radius / 4.0));
    for (int i = 0; i < 12; ++i) {
        QColor tick = color;
        // Alpha runs from 0.15 to 1.0 across the 12 ticks. With angle 0, tick 11 gets 11/11, which
        // is 1.0, and tick 0 gets 0.15. With angle 90, tick 2 is brightest, because (2 + 12 - 3) %
        // 12 = 11.
        tick.setAlphaF(0.15 + 0.85 * double((i + 12 - angle / 30) % 12) / 11.0);
        pen.setColor(tick);
        painter.setPen(pen);
        painter.save();
        painter.translate(centre);
        painter.rotate(i * 30.0);
        painter.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius + pen.widthF() / 2));
        painter.restore();
    }
    painter.restore();
}

void SpinnerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSpinner(painter, rect(), palette().color(QPalette::PlaceholderText), m_angle);
}

void SpinnerWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void SpinnerWidget::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

/*
 * Draws a ring of spokeCount spokes in the secondary text colour and moves the darkest spoke one
 * place every 80 ms while the widget is shown. The timer starts in showEvent and stops in
 * hideEvent, so a hidden spinner schedules no repaints. The timeout lambda advances m_step and
 * asks for a paint, and paintEvent reads m_step to fade the other spokes behind it.
 */
#include "ui/common/Spinner.h"

#include "ui/common/WindowStyle.h"

#include <QPainter>
#include <QTimer>

namespace {
constexpr int spokeCount = 12;
}

Spinner::Spinner(int diameter, QWidget *parent) : QWidget(parent), m_diameter(diameter), m_timer(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    setAccessibleName(QStringLiteral("Busy"));
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Wraps at spokeCount, so m_step stays in 0..11.
        m_step = (m_step + 1) % spokeCount;
        update();
    });
}

Spinner::~Spinner() = default;

QSize Spinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = m_diameter / 2.0;
    QPen pen(WindowStyle::secondaryText());
    // The pen width grows with the diameter but never drops below 1.5: a 20 px spinner gets 2.0,
    // and a 10 px one gets 1.5.
    pen.setWidthF(qMax(1.5, m_diameter / 10.0));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < spokeCount; ++i) {
        // The spoke at the current step is darkest; the others fade behind it.
        const int age = (m_step - i + spokeCount) % spokeCount;
        QColor color = WindowStyle::secondaryText();
        // Age 0 gives alpha 1.0, and each older step loses 0.85/12, so the oldest spoke (age 11)
        // is about 0.22. For example, with m_step 3 and spoke 5 the age is (3 - 5 + 12) % 12 = 10.
        color.setAlphaF(static_cast<float>(1.0 - age / static_cast<double>(spokeCount) * 0.85));
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        painter.rotate(i * 360.0 / spokeCount);
        // Each spoke runs from half the radius to the edge, pulled in by half the pen width so the
        // round cap stays inside the widget.
        painter.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius + pen.widthF() / 2));
        painter.restore();
    }
}

void Spinner::showEvent(QShowEvent *event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

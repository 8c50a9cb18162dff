/*
 * Draws a faintly tinted, dashed, rounded frame with a centered icon above a "Drop files here to
 * upload" label. The widget takes no mouse events, so it only paints.
 */
#include "ui/browser/DropTargetOverlay.h"

#include "ui/browser/FileGlyphs.h"
#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

DropTargetOverlay::DropTargetOverlay(QWidget *parent) : QWidget(parent)
{
    // Mouse events go to whatever lies beneath, not to this widget or its labels.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(tr("Drop files here to upload"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch();
    auto *icon = new QLabel(this);
    Theme::follow(icon, [icon] {
        icon->setPixmap(FileGlyphs::downloadDocument(36, WindowStyle::accent(), icon->devicePixelRatioF()));
    });
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *label = new QLabel(tr("Drop files here to upload"), this);
    label->setFont(WindowStyle::body(15, QFont::DemiBold));
    Theme::followRole(label, QPalette::WindowText, &WindowStyle::accent);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void DropTargetOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    QColor fill = accent;
    // The fill is the palette highlight at 5% opacity; the stroke uses it at full strength.
    fill.setAlphaF(0.05);
    QPainterPath path;
    // The frame is inset 10 pixels on each side, with corners of radius 8.
    path.addRoundedRect(QRectF(rect()).adjusted(10, 10, -10, -10), 8, 8);
    painter.fillPath(path, fill);
    QPen pen(accent, 2);
    // Dash lengths count in pen widths, so 2.5 with a 2-pixel pen gives 5-pixel dashes and 5-pixel
    // gaps.
    pen.setDashPattern({2.5, 2.5});
    painter.setPen(pen);
    painter.drawPath(path);
}

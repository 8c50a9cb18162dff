/*
 * Draws the table's small pictures as stroked paths on transparent pixmaps, with round-jointed
 * pens whose width grows with the size. The three document pixmaps share the outline drawn by
 * paintDocument and then add their own strokes on top: three text lines, or a down arrow. The
 * delegate also calls paintDocument directly to draw into a cell. The menu icons use a fixed 12 or
 * 10 unit canvas at ratio 2, so their coordinates are in those logical units.
 */
#include "ui/browser/FileGlyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPainterPath documentOutline(const QRectF &r)
{
    // The page is 0.78 as wide as it is tall and centred across; a height of 12 gives a width of
    // 9.36 and a corner fold of about 3.
    const double w = r.height() * 0.78;
    const QRectF page(r.center().x() - w / 2, r.top(), w, r.height());
    const double fold = w * 0.32;
    QPainterPath path;
    path.moveTo(page.topLeft());
    path.lineTo(page.right() - fold, page.top());
    path.lineTo(page.right(), page.top() + fold);
    path.lineTo(page.bottomRight());
    path.lineTo(page.bottomLeft());
    path.closeSubpath();
    // This second, open subpath draws the flap's two inner edges; with no brush it shows only as a
    // bent line.
    path.moveTo(page.right() - fold, page.top());
    path.lineTo(page.right() - fold, page.top() + fold);
    path.lineTo(page.right(), page.top() + fold);
    return path;
}

QPixmap canvas(int size, qreal ratio)
{
    // Holds size×ratio device pixels but paints in size logical units, so a 12-unit icon at ratio
    // 2 is 24×24 pixels and stays sharp on dense screens.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap's contents are undefined, so it is filled before any painting.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPen strokePen(const QColor &color, double size)
{
    // Width is a fourteenth of the size, at least 1: size 14 gives 1 and size 28 gives 2. The menu
    // icons pass 18, giving about 1.29.
    QPen pen(color, std::max(1.0, size / 14.0));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

} // namespace

void FileGlyphs::paintDocument(QPainter &painter, const QRectF &rect, const QColor &color)
{
    // Saving and restoring keeps the caller's pen, brush and hints, because the delegate goes on
    // painting after this call.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, rect.height()));
    painter.setBrush(Qt::NoBrush);
    // The one-unit inset keeps the stroke, which is centred on the path, from being cut off at the
    // rectangle's edge.
    painter.drawPath(documentOutline(rect.adjusted(1, 1, -1, -1)));
    painter.restore();
}

QPixmap FileGlyphs::document(int size, const QColor &color, qreal ratio)
{
    QPixmap pixmap = canvas(size, ratio);
    QPainter painter(&pixmap);
    paintDocument(painter, QRectF(0, 0, size, size), color);
    return pixmap;
}

QPixmap FileGlyphs::textDocument(int size, const QColor &color, qreal ratio)
{
    QPixmap pixmap = canvas(size, ratio);
    QPainter painter(&pixmap);
    const QRectF r(0, 0, size, size);
    paintDocument(painter, r, color);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, size));
    const double w = size * 0.78;
    // Lines start 22% into the page width and run 56% of it, leaving equal 22% margins inside the
    // outline.
    const double left = r.center().x() - w / 2 + w * 0.22;
    for (int i = 0; i < 3; ++i) {
        // Rows sit at 50%, 64% and 78% of the height, below the fold.
        const double y = size * (0.5 + 0.14 * i);
        painter.drawLine(QPointF(left, y), QPointF(left + w * 0.56, y));
    }
    return pixmap;
}

QPixmap FileGlyphs::downloadDocument(int size, const QColor &color, qreal ratio)
{
    QPixmap pixmap = canvas(size, ratio);
    QPainter painter(&pixmap);
    paintDocument(painter, QRectF(0, 0, size, size), color);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, size));
    const double x = size / 2.0;
    // The shaft runs from 35% to 75% of the height, and both head strokes meet at its lower end.
    painter.drawLine(QPointF(x, size * 0.35), QPointF(x, size * 0.75));
    painter.drawLine(QPointF(x - size * 0.14, size * 0.61), QPointF(x, size * 0.75));
    painter.drawLine(QPointF(x + size * 0.14, size * 0.61), QPointF(x, size * 0.75));
    return pixmap;
}

QIcon FileGlyphs::plus(const QColor &color)
{
    QPixmap pixmap = canvas(12, 2.0);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, 18));
    painter.drawLine(QPointF(6, 2), QPointF(6, 10));
    painter.drawLine(QPointF(2, 6), QPointF(10, 6));
    return QIcon(pixmap);
}

QIcon FileGlyphs::trash(const QColor &color)
{
    QPixmap pixmap = canvas(12, 2.0);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, 18));
    painter.drawLine(QPointF(1.5, 3), QPointF(10.5, 3));
    painter.drawLine(QPointF(4.5, 1.5), QPointF(7.5, 1.5));
    QPainterPath can;
    can.moveTo(2.5, 3);
    can.lineTo(3.3, 11);
    can.lineTo(8.7, 11);
    can.lineTo(9.5, 3);
    painter.drawPath(can);
    return QIcon(pixmap);
}

QIcon FileGlyphs::chevron(bool up, const QColor &color)
{
    QPixmap pixmap = canvas(10, 2.0);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, 18));
    // An up chevron has its point at the top (y 3.5); a down one has it at y 6.5.
    if (up)
        painter.drawPolyline(QPolygonF({QPointF(2, 6.5), QPointF(5, 3.5), QPointF(8, 6.5)}));
    else
        painter.drawPolyline(QPolygonF({QPointF(2, 3.5), QPointF(5, 6.5), QPointF(8, 3.5)}));
    return QIcon(pixmap);
}

QIcon FileGlyphs::filter(const QColor &color)
{
    QPixmap pixmap = canvas(12, 2.0);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, 18));
    painter.drawLine(QPointF(1.5, 3), QPointF(10.5, 3));
    painter.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
    painter.drawLine(QPointF(5, 9), QPointF(7, 9));
    return QIcon(pixmap);
}

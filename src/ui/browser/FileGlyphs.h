#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

// The few small pictures of the file table, drawn as paths so they take any colour and size.
class FileGlyphs final
{
public:
    static void paintDocument(QPainter &painter, const QRectF &rect, const QColor &color);
    static QPixmap document(int size, const QColor &color, qreal ratio);
    static QPixmap textDocument(int size, const QColor &color, qreal ratio);
    static QPixmap downloadDocument(int size, const QColor &color, qreal ratio);
    static QIcon plus(const QColor &color);
    static QIcon trash(const QColor &color);
    static QIcon chevron(bool up, const QColor &color);
    // Three shortening lines: the menu that narrows a listing.
    static QIcon filter(const QColor &color);
};

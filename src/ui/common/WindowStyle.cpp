#include "ui/common/WindowStyle.h"

namespace WindowStyle {

QFont body(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    return font;
}

QFont headline()
{
    QFont font = body(13);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont subheadline()
{
    return body(11);
}

QFont caption(QFont::Weight weight)
{
    QFont font = body(10);
    font.setWeight(weight);
    return font;
}

QFont title2()
{
    QFont font = body(17);
    font.setWeight(QFont::Medium);
    return font;
}

QColor accent()
{
    return QColor(0x0a, 0x84, 0xff);
}

QColor primaryText()
{
    return QColor(0x1d, 0x1d, 0x1f);
}

QColor secondaryText()
{
    return QColor(0x6e, 0x6e, 0x73);
}

QColor windowColor()
{
    return QColor(0xf5, 0xf5, 0xf7);
}

QColor controlColor()
{
    return QColor(0xff, 0xff, 0xff);
}

QColor destructive()
{
    return QColor(0xff, 0x3b, 0x30);
}

QColor success()
{
    return QColor(0x34, 0xc7, 0x59);
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace WindowStyle

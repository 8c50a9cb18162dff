#include "ui/common/WindowStyle.h"

namespace WindowStyle {

QFont body(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont headline()
{
    return body(13, QFont::DemiBold);
}

QFont subheadline()
{
    return body(11);
}

QFont caption(QFont::Weight weight)
{
    return body(10, weight);
}

QFont title2()
{
    return body(17, QFont::Medium);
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

QColor warning()
{
    return QColor(0xff, 0x95, 0x00);
}

QColor warningText()
{
    return QColor(0xb2, 0x5d, 0x00);
}

QColor neutral()
{
    return QColor(0x8e, 0x8e, 0x93);
}

QColor separator()
{
    return QColor(0xe0, 0xe0, 0xe4);
}

QColor alternateBase()
{
    return QColor(0xf2, 0xf2, 0xf5);
}

QColor buttonColor()
{
    return QColor(0xfb, 0xfb, 0xfd);
}

QColor disabledText()
{
    return QColor(0xae, 0xae, 0xb2);
}

QColor iconColor()
{
    return QColor(0x2e, 0x34, 0x36);
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace WindowStyle

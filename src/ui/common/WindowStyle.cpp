/*
 * Answers the window's font and colour questions from the application palette, which is read fresh
 * on every call, so callers that ask again after Theme::apply get the new colours. Fonts are
 * default QFonts with only the pixel size and weight set. The status colours pick one of two fixed
 * shades by whether the palette is dark. secondaryText and readable pass colours through
 * Theme::readableOn to reach 4.5:1 contrast.
 */
#include "ui/common/WindowStyle.h"

#include "ui/common/Theme.h"

#include <QGuiApplication>
#include <QPalette>

namespace WindowStyle {

namespace {

QPalette current()
{
    // Code without a window (tests of the formatting, tools) gets the light palette.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return Theme::lightPalette();
    return QGuiApplication::palette();
}

bool dark()
{
    return Theme::isDark(current());
}

} // namespace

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

QFont sheetFont(int pointSize, bool bold)
{
    // Points become pixels at 96 dpi by multiplying by 4/3 and rounding: 9 pt gives 12 px, and 10
    // pt gives 13.33, rounded to 13 px.
    return body(qRound(pointSize * 4 / 3.0), bold ? QFont::Bold : QFont::Normal);
}

QColor accent()
{
    return current().color(QPalette::Highlight);
}

QColor primaryText()
{
    return current().color(QPalette::WindowText);
}

QColor secondaryText()
{
    const QPalette palette = current();
    // Readable on the darker or lighter of the two backgrounds it is drawn on, whichever is harder.
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    // Picks whichever of window and base gives PlaceholderText the lower contrast, and makes the
    // colour readable against that one.
    const QColor harder = Theme::contrastRatio(palette.color(QPalette::PlaceholderText), window) <
                                  Theme::contrastRatio(palette.color(QPalette::PlaceholderText), base)
                              ? window
                              : base;
    return Theme::readableOn(palette.color(QPalette::PlaceholderText), harder);
}

QColor windowColor()
{
    return current().color(QPalette::Window);
}

QColor controlColor()
{
    return current().color(QPalette::Base);
}

QColor destructive()
{
    // The status colours are fixed pairs, not palette roles. dark() chooses between them with
    // Theme::isDark on the current palette.
    return dark() ? QColor(0xff, 0x45, 0x3a) : QColor(0xff, 0x3b, 0x30);
}

QColor success()
{
    return dark() ? QColor(0x30, 0xd1, 0x58) : QColor(0x34, 0xc7, 0x59);
}

QColor warning()
{
    return dark() ? QColor(0xff, 0x9f, 0x0a) : QColor(0xff, 0x95, 0x00);
}

QColor warningText()
{
    return readable(warning());
}

QColor neutral()
{
    return QColor(0x8e, 0x8e, 0x93);
}

QColor separator()
{
    return current().color(QPalette::Mid);
}

QColor iconColor()
{
    return current().color(QPalette::WindowText);
}

QColor readable(const QColor &color)
{
    return Theme::readableOn(color, windowColor());
}

QColor withOpacity(QColor color, qreal opacity)
{
    // Replaces any alpha already in color rather than multiplying it.
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace WindowStyle

#include "ui/common/Theme.h"

#include "ui/common/WindowStyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

namespace Theme {

void apply(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette;
    // The same colours the windows draw with, so styled and custom-drawn parts agree.
    const QColor window = WindowStyle::windowColor();
    const QColor base = WindowStyle::controlColor();
    const QColor text = WindowStyle::primaryText();
    const QColor accent = WindowStyle::accent();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, WindowStyle::alternateBase());
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, WindowStyle::buttonColor());
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::PlaceholderText, WindowStyle::neutral());
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, WindowStyle::controlColor());
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        palette.setColor(QPalette::Disabled, role, WindowStyle::disabledText());
    app.setPalette(palette);
}

QColor mix(const QColor &from, const QColor &to, float amount)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * amount,
                            from.greenF() + (to.greenF() - from.greenF()) * amount,
                            from.blueF() + (to.blueF() - from.blueF()) * amount);
}

namespace {

double relativeLuminance(const QColor &color)
{
    auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace Theme

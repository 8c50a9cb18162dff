/*
 * Gives the application the Fusion style and a fixed light palette: one text colour for window,
 * base, button and tool-tip text, one accent for highlight and links, and one grey for text in the
 * disabled state.
 */
#include "ui/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace Theme {

void apply(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette;
    const QColor window(0xf5, 0xf5, 0xf7);
    const QColor base(0xff, 0xff, 0xff);
    const QColor text(0x1d, 0x1d, 0x1f);
    const QColor accent(0x0a, 0x84, 0xff);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0xf2, 0xf2, 0xf5));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0xfb, 0xfb, 0xfd));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    // Roles set without a group apply to every group; these three lines then override the disabled
    // group alone.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0xae, 0xae, 0xb2));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xae, 0xae, 0xb2));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xae, 0xae, 0xb2));
    app.setPalette(palette);
}

} // namespace Theme

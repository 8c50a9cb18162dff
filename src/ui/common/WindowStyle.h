#pragma once

#include <QColor>
#include <QFont>

// Text styles and colours of the main window, the sidebar and the profile editor, in device-independent
// pixels. The colours are read from the application's palette when asked for, so they follow the
// appearance (see Theme); a widget that keeps one (an icon rendered in it, an explicit palette)
// refreshes it through Theme::follow.
namespace WindowStyle {

// Every font of the window is one of these; sizes are in pixels so texts keep their size on any DPI
// setting, and the desktop's font family is kept.
QFont body(int pixelSize = 13, QFont::Weight weight = QFont::Normal);
QFont headline();
QFont subheadline();
QFont caption(QFont::Weight weight = QFont::Normal);
QFont title2();
// The sheets' sizes, given in points, as pixels at the usual 96 dots per inch.
QFont sheetFont(int pointSize, bool bold);

QColor accent();
QColor primaryText();
// Captions, hints and ids: readable (4.5:1) on the window and control colours.
QColor secondaryText();
// The background of windows and panes.
QColor windowColor();
// The background of controls: the sidebar, the menu button.
QColor controlColor();
// Status colours, for marks, dots and tints; as text use readable() on them.
QColor destructive();
QColor success();
QColor warning();
// Text on a warning: the warning colour made readable on the window colour.
QColor warningText();
// States without a colour of their own (cancelled, unknown).
QColor neutral();
// Thin lines between panes and the sidebar's edge.
QColor separator();
// The colour the bundled icons are drawn in: the text colour.
QColor iconColor();
// `color` made readable as text on the window colour.
QColor readable(const QColor &color);
// `color` with its alpha set to `opacity` (0..1).
QColor withOpacity(QColor color, qreal opacity);

} // namespace WindowStyle

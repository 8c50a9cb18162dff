#pragma once

#include <QColor>
#include <QFont>

// Text styles and colours of the main window, the sidebar and the profile editor, in device-independent
// pixels. One light scheme with a blue accent.
namespace WindowStyle {

QFont body(int pixelSize = 13);
QFont headline();
QFont subheadline();
QFont caption(QFont::Weight weight = QFont::Normal);
QFont title2();

QColor accent();
QColor primaryText();
QColor secondaryText();
// The background of windows and panes.
QColor windowColor();
// The background of controls: the sidebar, the menu button.
QColor controlColor();
QColor destructive();
QColor success();
// `color` with its alpha set to `opacity` (0..1).
QColor withOpacity(QColor color, qreal opacity);

} // namespace WindowStyle

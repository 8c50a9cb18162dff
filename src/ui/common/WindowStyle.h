#pragma once

#include <QColor>
#include <QFont>

// Text styles and colours of the main window, the sidebar and the profile editor, in device-independent
// pixels. One light scheme with a blue accent.
namespace WindowStyle {

// Every font of the window is one of these; sizes are in pixels so texts keep their size on any DPI
// setting, and the desktop's font family is kept.
QFont body(int pixelSize = 13, QFont::Weight weight = QFont::Normal);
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
QColor warning();
// Text on a warning: a dark orange that reads on the window colour.
QColor warningText();
// States without a colour of their own (cancelled, unknown) and placeholders.
QColor neutral();
// Thin lines between panes and the sidebar's edge.
QColor separator();
// The alternate row colour, plain buttons, and disabled text.
QColor alternateBase();
QColor buttonColor();
QColor disabledText();
// The colour the bundled icons are drawn in.
QColor iconColor();
// `color` with its alpha set to `opacity` (0..1).
QColor withOpacity(QColor color, qreal opacity);

} // namespace WindowStyle

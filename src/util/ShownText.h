#pragma once

#include <QString>

// Names are kept whole, but a widget is handed at most this many characters: a server can send
// names of megabytes, which no one reads and every repaint would lay out.
inline constexpr qsizetype maxShownTextLength = 1024;

// `text` unchanged when it is short enough, else its first maxShownTextLength characters (never
// half a surrogate pair) followed by an ellipsis.
QString shownText(const QString &text);

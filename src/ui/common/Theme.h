#pragma once

#include <QColor>

class QApplication;

// The one look of the application on every desktop: Fusion with a light palette and a blue accent.
namespace Theme {
void apply(QApplication &app);
// The colour `amount` of the way from `from` to `to` (0 gives `from`, 1 gives `to`).
QColor mix(const QColor &from, const QColor &to, float amount);
// The contrast ratio of two colours as the accessibility guidelines define it (1 to 21).
double contrastRatio(const QColor &a, const QColor &b);
} // namespace Theme

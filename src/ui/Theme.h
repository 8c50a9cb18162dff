#pragma once

class QApplication;

// The one look of the application on every desktop: Fusion with a light palette and a blue accent.
namespace Theme {
void apply(QApplication &app);
}

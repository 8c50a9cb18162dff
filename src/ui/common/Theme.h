#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>

#include <functional>
#include <optional>

class QApplication;
class QWidget;

// The colours of the window: a light and a dark palette of our own (Fusion), or the desktop's own
// palette when a platform theme provides one, as the user chooses under View → Appearance.
namespace Theme {

enum class Appearance { System, Light, Dark };

// "system", "light", "dark": the names kept in the settings.
QString appearanceName(Appearance appearance);
std::optional<Appearance> appearanceNamed(const QString &name);

// What the desktop says it prefers (the freedesktop colour-scheme setting), when it says anything.
enum class DesktopScheme { NoPreference, Light, Dark };

// Applies `appearance`: Light and Dark set Fusion with our palette; System takes the dark palette
// when the desktop prefers dark, keeps the palette of a platform theme (GTK, Plasma) when one is
// loaded, and takes the light palette otherwise. Widgets that follow() the theme are told.
void apply(QApplication &app, Appearance appearance, DesktopScheme desktop = DesktopScheme::NoPreference);
QPalette lightPalette();
QPalette darkPalette();
// True when the palette's window is darker than its text.
bool isDark(const QPalette &palette);

// Runs `update` now and again after every change of the application's colours, for as long as
// `context` lives: for colours a widget sets once (icons rendered in a colour, explicit palettes).
void follow(QObject *context, std::function<void()> update);
// Keeps `role` of `widget`'s palette at `colour()`, now and after every change of the colours.
void followRole(QWidget *widget, QPalette::ColorRole role, std::function<QColor()> colour);
// The object whose signal follow() listens to; apply() emits it.
class Notifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Notifier)

public:
    Notifier() = default;

Q_SIGNALS:
    void changed();
};
Notifier &notifier();

// The colour `amount` of the way from `from` to `to` (0 gives `from`, 1 gives `to`).
QColor mix(const QColor &from, const QColor &to, float amount);
// The contrast ratio of two colours as the accessibility guidelines define it (1 to 21).
double contrastRatio(const QColor &a, const QColor &b);
// `color`, moved towards black or white (whichever is farther from `background`) just enough to be
// read as text on `background` (contrast at least 4.5).
QColor readableOn(const QColor &color, const QColor &background);

} // namespace Theme

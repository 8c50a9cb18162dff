/*
 * Builds the light and dark palettes from small sets of base colours. apply() chooses between
 * these and the platform's own palette and style, then announces each change through one Notifier,
 * so widgets that follow() it can refresh colours they set only once. apply() stores the first
 * palette and style it sees in statics, so its first call must come before anything else changes
 * them. Each call swaps the style only when needed, sends a palette-change event to every widget
 * and sets style sheets again. The luminance and contrast helpers keep text colours readable.
 */
#include "ui/common/Theme.h"

#include "ui/common/OwnIconsStyle.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Theme {

namespace {

// The base colours one palette is built from. lightPalette and darkPalette pass them in braces, in
// this field order.
struct Colours
{
    QColor window, text, base, alternateBase, button, secondary, accent, link, mid, disabled;
};

QPalette paletteOf(const Colours &c)
{
    QPalette palette;
    palette.setColor(QPalette::Window, c.window);
    palette.setColor(QPalette::WindowText, c.text);
    palette.setColor(QPalette::Base, c.base);
    palette.setColor(QPalette::AlternateBase, c.alternateBase);
    palette.setColor(QPalette::Text, c.text);
    palette.setColor(QPalette::Button, c.button);
    palette.setColor(QPalette::ButtonText, c.text);
    palette.setColor(QPalette::BrightText, Qt::white);
    // Secondary texts (captions, hints, ids) are drawn in this role; it reads at 4.5:1 or better.
    palette.setColor(QPalette::PlaceholderText, c.secondary);
    palette.setColor(QPalette::Highlight, c.accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, c.link);
    palette.setColor(QPalette::LinkVisited, c.link);
    palette.setColor(QPalette::ToolTipBase, c.base);
    palette.setColor(QPalette::ToolTipText, c.text);
    // Separators between panes.
    palette.setColor(QPalette::Mid, c.mid);
    palette.setColor(QPalette::Light, c.base);
    // Midlight, Dark and Shadow are derived with mix() rather than given: halfway from button to
    // base, 30 % from mid towards text, and halfway from mid towards black.
    palette.setColor(QPalette::Midlight, mix(c.button, c.base, 0.5f));
    palette.setColor(QPalette::Dark, mix(c.mid, c.text, 0.3f));
    palette.setColor(QPalette::Shadow, mix(c.mid, Qt::black, 0.5f));
    // The setColor(role, colour) calls above set every colour group. Any disabled role not
    // overridden here therefore matches its active colour.
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        palette.setColor(QPalette::Disabled, role, c.disabled);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, c.mid);
    return palette;
}

// A platform theme (the GTK one, Plasma's) gives the application its palette before we touch it.
bool platformThemeLoaded()
{
    // Any explicitly chosen platform theme counts as loaded, whatever its value. Without one, only
    // a KDE desktop is assumed to supply a palette.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME"))
        return true;
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower();
    return desktop.contains(QLatin1String("kde"));
}

double relativeLuminance(const QColor &color)
{
    auto channel = [](double value) {
        // Linearises one sRGB channel in 0..1 before the weighted sum below.
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

} // namespace

QString appearanceName(Appearance appearance)
{
    switch (appearance) {
    case Appearance::Light:
        return QStringLiteral("light");
    case Appearance::Dark:
        return QStringLiteral("dark");
    case Appearance::System:
        break;
    }
    // System also serves as the fallback for a value outside the enum.
    return QStringLiteral("system");
}

std::optional<Appearance> appearanceNamed(const QString &name)
{
    // The match is exact and case-sensitive against the three names, and any other string gives
    // nullopt.
    for (const Appearance appearance : {Appearance::System, Appearance::Light, Appearance::Dark}) {
        if (appearanceName(appearance) == name)
            return appearance;
    }
    return std::nullopt;
}

QPalette lightPalette()
{
    return paletteOf({QColor(0xf5, 0xf5, 0xf7), QColor(0x1d, 0x1d, 0x1f), QColor(0xff, 0xff, 0xff),
                      QColor(0xf2, 0xf2, 0xf5), QColor(0xfb, 0xfb, 0xfd), QColor(0x6e, 0x6e, 0x73),
                      QColor(0x0a, 0x6c, 0xd6), QColor(0x0a, 0x6c, 0xd6), QColor(0xe0, 0xe0, 0xe4),
                      QColor(0xae, 0xae, 0xb2)});
}

QPalette darkPalette()
{
    return paletteOf({QColor(0x1e, 0x1e, 0x1e), QColor(0xec, 0xec, 0xec), QColor(0x28, 0x28, 0x28),
                      QColor(0x2c, 0x2c, 0x2e), QColor(0x32, 0x32, 0x34), QColor(0xa0, 0xa0, 0xa5),
                      QColor(0x0a, 0x5f, 0xd1), QColor(0x4d, 0xa3, 0xff), QColor(0x3a, 0x3a, 0x3c),
                      QColor(0x6e, 0x6e, 0x73)});
}

bool isDark(const QPalette &palette)
{
    // Compares the window with its text rather than with a fixed threshold. A mid-grey window with
    // white text counts as dark.
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
}

void apply(QApplication &app, Appearance appearance, DesktopScheme desktop)
{
    // The platform's own palette and style, kept from the first call so System can go back to them.
    static const QPalette platformPalette = QApplication::palette();
    static const QString platformStyle = app.style() ? app.style()->name() : QString();

    // Left empty, it means the platform's palette and style are restored.
    std::optional<QPalette> ours;
    switch (appearance) {
    case Appearance::Light:
        ours = lightPalette();
        break;
    case Appearance::Dark:
        ours = darkPalette();
        break;
    case Appearance::System:
        // A desktop preference wins. With no preference, the light palette is used unless a
        // platform theme supplies one, in which case ours stays empty.
        if (desktop == DesktopScheme::Dark)
            ours = darkPalette();
        else if (desktop == DesktopScheme::Light || !platformThemeLoaded())
            ours = lightPalette();
        break;
    }
    if (ours) {
        // The style is replaced only when it is not already an OwnIconsStyle over Fusion, so
        // repeated calls keep the same style object.
        if (!qobject_cast<OwnIconsStyle *>(app.style()) ||
            OwnIconsStyle::baseName(app.style()).compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
            app.setStyle(new OwnIconsStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
        app.setPalette(*ours);
    } else {
        // The platform style is restored by name only when the current base style differs. If no
        // name was captured, the current style stays.
        if (!platformStyle.isEmpty() && app.style() && OwnIconsStyle::baseName(app.style()) != platformStyle)
            app.setStyle(QStyleFactory::create(platformStyle));
        app.setPalette(platformPalette);
    }
    // Qt tells the widgets of a new palette only once its event loop runs; tell them now, so a change
    // made before (at start-up, in tests) reaches every window too. Style sheets read palette(...)
    // colours once, when they are set: set them again.
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        QEvent changed(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(widget, &changed);
        if (!widget->styleSheet().isEmpty())
            widget->setStyleSheet(widget->styleSheet());
    }
    // Emitted after the palette and style are set, so follow() callbacks read the new colours.
    Q_EMIT notifier().changed();
}

Notifier &notifier()
{
    static Notifier instance;
    return instance;
}

void follow(QObject *context, std::function<void()> update)
{
    update();
    // Runs once now so the first state is right, then on every changed(). Qt drops the connection
    // when context is destroyed.
    QObject::connect(&notifier(), &Notifier::changed, context, std::move(update));
}

void followRole(QWidget *widget, QPalette::ColorRole role, std::function<QColor()> colour)
{
    follow(widget, [widget, role, colour = std::move(colour)] {
        QPalette palette = widget->palette();
        // Only `role` is set, on a copy of the widget's current palette, so other roles the widget
        // has customised are kept.
        palette.setColor(role, colour());
        widget->setPalette(palette);
    });
}

QColor mix(const QColor &from, const QColor &to, float amount)
{
    // Interpolates each channel linearly. Alpha is not blended, so the result is opaque. For
    // example, mix(black, white, 0.25) gives 0.25 in each channel.
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * amount,
                            from.greenF() + (to.greenF() - from.greenF()) * amount,
                            from.blueF() + (to.blueF() - from.blueF()) * amount);
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The lighter luminance over the darker, each plus 0.05. Black on white gives 1.05 / 0.05 =
    // 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &color, const QColor &background)
{
    // Backgrounds above luminance 0.18 push the colour towards black, and darker ones push it
    // towards white.
    const QColor extreme = relativeLuminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    // Tries 21 mixes, from 0 % to 100 % in 5 % steps, and returns the first that reaches 4.5:1. A
    // colour that is already readable comes back unchanged at step 0.
    for (int step = 0; step <= 20; ++step) {
        const QColor candidate = mix(color, extreme, float(step) / 20.0f);
        if (contrastRatio(candidate, background) >= 4.5)
            return candidate;
    }
    // Reached when not even the pure extreme reaches 4.5:1 against the background. The extreme is
    // returned anyway.
    return extreme;
}

} // namespace Theme

/*
 * Keeps the System, Light or Dark choice. The constructor reads the stored name and applies it.
 * setAppearance stores and syncs the choice, rechecks the menu items and applies again. addMenu
 * builds exclusive checkable items that call setAppearance. Every apply passes the portal's
 * current desktop scheme to Theme::apply, and the portal's change signal re-applies only while
 * System is chosen. m_group stays null until addMenu runs, so setAppearance also works without a
 * menu.
 */
#include "app/AppearanceController.h"

#include "platform/ColorSchemePortal.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>

namespace {

// Maps the portal's scheme onto the theme's own enum; NoPreference breaks out of the switch to the
// shared fallback return.
Theme::DesktopScheme desktopScheme(ColorSchemePortal::Scheme scheme)
{
    switch (scheme) {
    case ColorSchemePortal::Scheme::Dark:
        return Theme::DesktopScheme::Dark;
    case ColorSchemePortal::Scheme::Light:
        return Theme::DesktopScheme::Light;
    case ColorSchemePortal::Scheme::NoPreference:
        break;
    }
    return Theme::DesktopScheme::NoPreference;
}

} // namespace

AppearanceController::AppearanceController(const QString &settingsPath, QObject *parent)
    : QObject(parent), m_settings(std::make_unique<SettingsStore>(settingsPath)), m_portal(new ColorSchemePortal(this))
{
    // A stored name that Theme does not recognise falls back to System; with nothing stored, the
    // member keeps its System default.
    if (const std::optional<QString> kept = m_settings->string(QString::fromLatin1(settingsKey)))
        m_appearance = Theme::appearanceNamed(*kept).value_or(Theme::Appearance::System);
    connect(m_portal, &ColorSchemePortal::schemeChanged, this, [this] {
        if (m_appearance == Theme::Appearance::System)
            applyNow();
    });
    applyNow();
}

AppearanceController::~AppearanceController() = default;

Theme::Appearance AppearanceController::appearance() const
{
    return m_appearance;
}

void AppearanceController::setAppearance(Theme::Appearance appearance)
{
    m_appearance = appearance;
    m_settings->setString(QString::fromLatin1(settingsKey), Theme::appearanceName(appearance));
    m_settings->sync();
    if (m_group) {
        // Items are matched through the appearance name that addMenu stored as each item's data.
        for (QAction *item : m_group->actions())
            item->setChecked(item->data().toString() == Theme::appearanceName(appearance));
    }
    applyNow();
}

void AppearanceController::addMenu(QMenu *viewMenu)
{
    QMenu *menu = viewMenu->addMenu(tr("Appearance"));
    m_group = new QActionGroup(menu);
    m_group->setExclusive(true);
    const std::pair<Theme::Appearance, QString> choices[] = {{Theme::Appearance::System, tr("System")},
                                                             {Theme::Appearance::Light, tr("Light")},
                                                             {Theme::Appearance::Dark, tr("Dark")}};
    for (const auto &[appearance, title] : choices) {
        QAction *item = menu->addAction(title);
        item->setCheckable(true);
        item->setData(Theme::appearanceName(appearance));
        item->setChecked(appearance == m_appearance);
        m_group->addAction(item);
        connect(item, &QAction::triggered, this, [this, appearance] { setAppearance(appearance); });
    }
}

void AppearanceController::applyNow()
{
    // When the instance is not a QApplication, the cast yields null and nothing is applied.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (app)
        Theme::apply(*app, m_appearance, desktopScheme(m_portal->scheme()));
}

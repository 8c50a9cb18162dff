#pragma once

#include "ui/common/Theme.h"

#include <QObject>

#include <memory>

class ColorSchemePortal;
class QActionGroup;
class QMenu;
class SettingsStore;

// View → Appearance: System, Light or Dark, applied at once and kept in the settings; with System,
// the desktop's colour-scheme preference is followed as it changes.
class AppearanceController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppearanceController)

public:
    static constexpr auto settingsKey = "appearance";

    // `settingsPath` as the view model's (empty: the standard location). Applies the kept choice.
    explicit AppearanceController(const QString &settingsPath, QObject *parent = nullptr);
    ~AppearanceController() override;

    Theme::Appearance appearance() const;
    void setAppearance(Theme::Appearance appearance);
    // Adds the Appearance submenu with its three checkable items.
    void addMenu(QMenu *viewMenu);

private:
    void applyNow();

    std::unique_ptr<SettingsStore> m_settings;
    ColorSchemePortal *m_portal = nullptr;
    QActionGroup *m_group = nullptr;
    Theme::Appearance m_appearance = Theme::Appearance::System;
};

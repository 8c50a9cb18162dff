#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class AppearanceController;
class MainWindow;
class MenuController;
class MainWindowWatcher;
class Preferences;
class PreferencesDialog;
class ViewModel;
struct ViewModelConfig;

// The application: the one view model, the main window with its menus, and the menu controller and
// the window watcher that keep the menus and the title as they should be.
class Application final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Application)

public:
    // Needs a QApplication. Creates the view model at once; nothing is shown before `start`.
    explicit Application(const ViewModelConfig &config, QObject *parent = nullptr);
    ~Application() override;

    // Opens the main window and adjusts its menus.
    void start();

    ViewModel &viewModel() const;
    MainWindow &mainWindow() const;
    MenuController &menuController() const;
    AppearanceController &appearance() const;
    Preferences &preferences() const;
    // View → Preferences…: opens the preferences (one window at most).
    void showPreferences();
    PreferencesDialog *preferencesDialog() const;

private:
    void buildStandardMenus();

    std::unique_ptr<ViewModel> m_viewModel;
    AppearanceController *m_appearance = nullptr;
    std::unique_ptr<Preferences> m_preferences;
    QPointer<PreferencesDialog> m_preferencesDialog;
    std::unique_ptr<MainWindow> m_mainWindow;
    MenuController *m_menuController = nullptr;
    MainWindowWatcher *m_windowWatcher = nullptr;
    QString m_settingsPath;
};

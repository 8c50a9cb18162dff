/*
 * Owns the view model, the appearance controller and the preferences from construction, but builds
 * the main window only in start. start clears stale upload copies, creates the window, registers
 * it with the title manager and attaches the title watcher. It then builds the standard menus,
 * shows the window, and only then lets MenuController rework the first menu and the Help menu,
 * which must already exist at that point. The details-pane state is read from and written to the
 * settings path given in the config.
 */
#include "app/Application.h"

#include "app/AppearanceController.h"
#include "app/MainWindow.h"
#include "app/MainWindowWatcher.h"
#include "app/MenuController.h"
#include "platform/SettingsStore.h"
#include "ui/browser/ColumnFileView.h"
#include "app/StoreActions.h"
#include "ui/common/icons/Icons.h"
#include "ui/window/PreferencesDialog.h"
#include "ui/window/WindowTitleManager.h"
#include "util/Branding.h"
#include "viewmodel/Preferences.h"
#include "viewmodel/UploadCacheDirectory.h"
#include "viewmodel/ViewModel.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

// Members are initialised in declaration order, and the view model comes first because Preferences
// takes its HTTP client.
Application::Application(const ViewModelConfig &config, QObject *parent)
    : QObject(parent), m_viewModel(std::make_unique<ViewModel>(config)),
      m_appearance(new AppearanceController(config.settingsPath, this)),
      m_preferences(std::make_unique<Preferences>(config.settingsPath, m_viewModel->httpClient())),
      m_menuController(new MenuController(this)), m_settingsPath(config.settingsPath)
{}

Application::~Application()
{
    // The window's views hold the view model; they go first.
    m_mainWindow.reset();
}

void Application::start()
{
    // A second call does nothing, so the window and its menus are never built twice.
    if (m_mainWindow)
        return;
    // Upload copies a killed earlier run left behind; another running instance keeps its own.
    UploadCacheDirectory::removeStale();
    m_mainWindow = std::make_unique<MainWindow>(*m_viewModel, WindowTitleManager::instance());
    m_mainWindow->setWindowIcon(Icons::icon(Icons::Name::AppIcon));
    WindowTitleManager::instance().setWindow(m_mainWindow.get());
    m_windowWatcher = new MainWindowWatcher(m_mainWindow.get());
    buildStandardMenus();
    m_mainWindow->setWindowTitle(Branding::tagline());
    m_mainWindow->show();
    // Must come after buildStandardMenus, because installMenus looks for the first menu-bar entry
    // and for a menu titled Help.
    m_menuController->installMenus(m_mainWindow.get());
}

void Application::buildStandardMenus()
{
    QMenuBar *bar = m_mainWindow->menuBar();
    QMenu *appMenu = bar->addMenu(QStringLiteral("Quenfold"));
    QAction *quit = appMenu->addAction(tr("Quit Quenfold"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    // Records a target and an action name so the menu controller can describe and dispatch this
    // item; the connect below is what quits when the item is triggered.
    MenuController::bindMenuItem(quit, QCoreApplication::instance(), "quit");
    connect(quit, &QAction::triggered, this, [] { QCoreApplication::quit(); });
    QMenu *fileMenu = bar->addMenu(tr("File"));
    fileMenu->addAction(m_mainWindow->storeActions()->newStoreAction());
    fileMenu->addAction(m_mainWindow->storeActions()->saveCopyAction());
    fileMenu->addSeparator();
    fileMenu->addAction(m_mainWindow->storeActions()->renameAction());
    fileMenu->addAction(m_mainWindow->storeActions()->deleteAction());
    QMenu *viewMenu = bar->addMenu(tr("View"));
    QAction *refresh = viewMenu->addAction(tr("Refresh"));
    refresh->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
    // Only while the main window is active: a key in a dialog belongs to that dialog.
    refresh->setShortcutContext(Qt::WindowShortcut);
    connect(refresh, &QAction::triggered, m_viewModel.get(), &ViewModel::reloadCurrentView);
    // The details pane stays as the user left it, from one run to the next.
    QAction *details = viewMenu->addAction(tr("Show Details"));
    details->setCheckable(true);
    details->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    details->setShortcutContext(Qt::WindowShortcut);
    ColumnFileView *fileView = m_mainWindow->fileView();
    const QString detailsKey = QStringLiteral("showDetails");
    // Only the exact stored text true shows the pane; a missing value or any other value starts it
    // hidden.
    fileView->setDetailsShown(SettingsStore(m_settingsPath).string(detailsKey) == QStringLiteral("true"));
    details->setChecked(fileView->isDetailsShown());
    connect(details, &QAction::toggled, fileView, &ColumnFileView::setDetailsShown);
    // Changes that come from the view itself also update the check mark and are written and synced
    // at once; setChecked with an unchanged state emits no toggled, so this does not feed back
    // into setDetailsShown.
    connect(fileView, &ColumnFileView::detailsShownChanged, details, [this, details, detailsKey](bool shown) {
        details->setChecked(shown);
        SettingsStore settings(m_settingsPath);
        settings.setString(detailsKey, shown ? QStringLiteral("true") : QStringLiteral("false"));
        settings.sync();
    });
    viewMenu->addAction(m_mainWindow->storeActions()->searchAction());
    viewMenu->addSeparator();
    m_appearance->addMenu(viewMenu);
    viewMenu->addSeparator();
    QAction *preferences = viewMenu->addAction(tr("Preferences\u2026"));
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    preferences->setMenuRole(QAction::PreferencesRole);
    connect(preferences, &QAction::triggered, this, &Application::showPreferences);
    // Left empty here; MenuController::installMenus adds the Help and Feedback item to it.
    bar->addMenu(tr("Help"));
}

ViewModel &Application::viewModel() const
{
    return *m_viewModel;
}

MainWindow &Application::mainWindow() const
{
    return *m_mainWindow;
}

AppearanceController &Application::appearance() const
{
    return *m_appearance;
}

Preferences &Application::preferences() const
{
    return *m_preferences;
}

void Application::showPreferences()
{
    // At most one dialog exists: the QPointer turns null once the dialog closes and deletes
    // itself, so the next call opens a fresh one.
    if (m_preferencesDialog) {
        m_preferencesDialog->raise();
        m_preferencesDialog->activateWindow();
        return;
    }
    // Parented to the main window, so it is destroyed with that window at the latest.
    auto *dialog = new PreferencesDialog(*m_preferences, m_mainWindow.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_preferencesDialog = dialog;
    dialog->open();
}

PreferencesDialog *Application::preferencesDialog() const
{
    return m_preferencesDialog;
}

MenuController &Application::menuController() const
{
    return *m_menuController;
}

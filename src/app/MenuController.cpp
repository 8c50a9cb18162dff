/*
 * Reworks the main window's menus after they are built and runs their About, Help and Feedback,
 * website and quit items. Each item is bound to a target object and an action name, both stored as
 * dynamic properties; perform dispatches on that pair, and the describe helpers turn it into log
 * text. Each request creates a new About window, centred on the window's screen and tracked by a
 * QPointer. Links go through a replaceable opener that defaults to QDesktopServices.
 */
#include "app/MenuController.h"

#include "app/AboutWindow.h"
#include "util/Branding.h"
#include "util/Log.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

namespace {

// Dynamic property names on each bound QAction; bindMenuItem writes them and the getters read them
// back.
constexpr auto targetProperty = "quenfoldMenuTarget";
constexpr auto actionProperty = "quenfoldMenuAction";

} // namespace

MenuController::MenuController(QObject *parent)
    : QObject(parent), m_urlOpener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{}

MenuController::~MenuController()
{
    // The About window has no parent, so it is deleted here; data() is null when the window is
    // already gone.
    delete m_aboutWindow.data();
}

QString MenuController::contactPageAddress()
{
    return QStringLiteral("https://vestrova.app/contact-us");
}

QString MenuController::websiteAddress()
{
    return QStringLiteral("https://vestrova.app/?utm_source=macos_app");
}

void MenuController::bindMenuItem(QAction *item, QObject *target, const QByteArray &action)
{
    item->setProperty(targetProperty, QVariant::fromValue(target));
    item->setProperty(actionProperty, action);
}

QObject *MenuController::menuItemTarget(const QAction *item)
{
    // An item that was never bound has no such property, so the conversion yields a null pointer.
    return item->property(targetProperty).value<QObject *>();
}

QByteArray MenuController::menuItemAction(const QAction *item)
{
    return item->property(actionProperty).toByteArray();
}

QString MenuController::describeTarget(const QAction *item)
{
    const QObject *target = menuItemTarget(item);
    if (!target)
        return QStringLiteral("nil");
    // The log names the menus' own target as it always has, whatever the class is called now.
    if (qobject_cast<const MenuController *>(target))
        return QStringLiteral("VestrovaAppDelegate");
    return QString::fromLatin1(target->metaObject()->className());
}

QString MenuController::describeAction(const QAction *item)
{
    const QByteArray action = menuItemAction(item);
    return action.isEmpty() ? QStringLiteral("nil") : QString::fromLatin1(action);
}

void MenuController::perform(QAction *item)
{
    QObject *target = menuItemTarget(item);
    const QByteArray action = menuItemAction(item);
    // Unknown action names for this target do nothing, and so does any other target and action
    // pair.
    if (target == this) {
        if (action == "showAbout")
            showAbout();
        else if (action == "openHelpAndFeedback")
            openHelpAndFeedback();
        else if (action == "openWebsite")
            openWebsite();
        else if (action == "closeAboutWindow")
            closeAboutWindow();
    } else if (target == QCoreApplication::instance() && action == "quit") {
        QCoreApplication::quit();
    }
}

QMenu *MenuController::applicationMenu(QMainWindow *window)
{
    if (!window || !window->menuBar())
        return nullptr;
    const QList<QAction *> items = window->menuBar()->actions();
    // The first menu-bar entry is taken as the application menu; an empty bar, or an entry without
    // a submenu, gives null.
    return items.isEmpty() ? nullptr : items.first()->menu();
}

void MenuController::installMenus(QMainWindow *window)
{
    logLine(QStringLiteral("DEBUG: ApplicationDidFinishLaunching called"));
    m_window = window;
    if (window)
        window->setWindowTitle(Branding::tagline());
    if (!window || !window->menuBar())
        return;

    if (QMenu *appMenu = applicationMenu(window)) {
        logLine(QStringLiteral("DEBUG: Found App menu: ") + appMenu->title());
        logLine(QStringLiteral("DEBUG: Current menu items in App menu:"));
        const QList<QAction *> items = appMenu->actions();
        for (qsizetype i = 0; i < items.size(); ++i) {
            logLine(QStringLiteral("  ") + QString::number(i) + QStringLiteral(": '") + items[i]->text() +
                    QStringLiteral("' - target: ") + describeTarget(items[i]) + QStringLiteral(", action: ") +
                    describeAction(items[i]));
        }

        // Only the first item whose text contains About is removed; deleteLater keeps it alive
        // until control returns to the event loop.
        for (QAction *item : items) {
            if (item->text().contains(QStringLiteral("About"))) {
                logLine(QStringLiteral("DEBUG: Removing existing About menu item: '") + item->text() +
                        QLatin1Char('\''));
                appMenu->removeAction(item);
                item->deleteLater();
                break;
            }
        }

        auto *about = new QAction(tr("About Vestrova"), appMenu);
        // NoRole keeps Qt from moving the item by its role on platforms that have an application
        // menu.
        about->setMenuRole(QAction::NoRole);
        bindMenuItem(about, this, "showAbout");
        connect(about, &QAction::triggered, this, [this, about] { perform(about); });
        const QList<QAction *> remaining = appMenu->actions();
        // Inserted before the current first item, or appended when the menu is empty, so About
        // comes first.
        appMenu->insertAction(remaining.isEmpty() ? nullptr : remaining.first(), about);
        logLine(QStringLiteral("DEBUG: Added new custom About menu item"));
        logLine(QStringLiteral("DEBUG: Verifying About menu item after addition:"));
        QAction *first = appMenu->actions().first();
        logLine(QStringLiteral("  First item: '") + first->text() + QStringLiteral("' - target: ") +
                describeTarget(first) + QStringLiteral(", action: ") + describeAction(first));
        // Only the properties are rewritten here; the triggered connection made above stays as it
        // is.
        if (menuItemTarget(first) != this || menuItemAction(first) != "showAbout") {
            logLine(QStringLiteral("  ERROR: About menu item does not have correct target/action!"));
            bindMenuItem(first, this, "showAbout");
            logLine(QStringLiteral("  Corrected About menu item target and action"));
        }
    }

    QMenu *helpMenu = nullptr;
    for (QAction *item : window->menuBar()->actions()) {
        if (item->menu() &&
            item->text().remove(QLatin1Char('&')) == QCoreApplication::translate("Application", "Help")) {
            helpMenu = item->menu();
            break;
        }
    }
    if (!helpMenu)
        return;
    const QList<QAction *> helpItems = helpMenu->actions();
    QAction *help = nullptr;
    if (!helpItems.isEmpty()) {
        // The first item keeps its shortcut; only its title and what it does change.
        help = helpItems.first();
        help->setText(tr("Help and Feedback"));
    } else {
        // Only a Help menu with no items gets a new item, with F1 as an application-wide shortcut.
        help = new QAction(tr("Help and Feedback"), helpMenu);
        help->setShortcut(QKeySequence(Qt::Key_F1));
        help->setShortcutContext(Qt::ApplicationShortcut);
        helpMenu->addAction(help);
    }
    bindMenuItem(help, this, "openHelpAndFeedback");
    connect(help, &QAction::triggered, this, [this, help] { perform(help); });
}

void MenuController::showAbout()
{
    logLine(QStringLiteral("DEBUG: Custom showAbout method called!"));
    // A repeated request replaces the open window instead of raising it.
    if (m_aboutWindow) {
        logLine(QStringLiteral("DEBUG: Closing existing about window"));
        m_aboutWindow->close();
        m_aboutWindow->deleteLater();
        m_aboutWindow = nullptr;
    }

    auto *about = new AboutWindow();
    logLine(QStringLiteral("DEBUG: Created about window with title: ") + about->windowTitle());
    logLine(QStringLiteral("DEBUG: Version string created: '") + about->versionLabel()->text() + QLatin1Char('\''));
    connect(about, &AboutWindow::linkActivated, this, &MenuController::openWebsite);
    connect(about, &AboutWindow::closeRequested, this, &MenuController::closeAboutWindow);

    QScreen *screen = m_window ? m_window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // Centres the window's current size in the available area. For example, a 500 by 400
        // window on a 1920 by 1040 area at the origin gets its top-left corner at 710, 320.
        QRect frame(QPoint(0, 0), about->size());
        frame.moveCenter(screen->availableGeometry().center());
        about->move(frame.topLeft());
    }
    m_aboutWindow = about;
    about->show();
    about->raise();
    about->activateWindow();
    about->closeButton()->setFocus();
}

void MenuController::closeAboutWindow()
{
    // Does nothing when no window is open; resetting the pointer makes the next showAbout build a
    // new window.
    if (!m_aboutWindow)
        return;
    m_aboutWindow->close();
    m_aboutWindow->deleteLater();
    m_aboutWindow = nullptr;
}

void MenuController::openHelpAndFeedback()
{
    openLink(contactPageAddress());
}

void MenuController::openWebsite()
{
    openLink(websiteAddress());
}

void MenuController::openLink(const QString &address)
{
    // StrictMode rejects malformed addresses, and a parsed URL without a scheme is dropped too, so
    // the opener never sees a relative one.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return;
    m_urlOpener(url);
}

AboutWindow *MenuController::aboutWindow() const
{
    return m_aboutWindow;
}

void MenuController::setUrlOpener(UrlOpener opener)
{
    // Every later openLink call goes through the replacement instead of the desktop opener.
    m_urlOpener = std::move(opener);
}

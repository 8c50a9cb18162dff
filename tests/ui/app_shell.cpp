// The application shell: command line, menus, the About window, the fixed window title and the clean
// quit on SIGTERM and SIGINT.

#include "LogCapture.h"
#include "ProfileTestEnvironment.h"
#include "app/AboutWindow.h"
#include "app/Application.h"
#include "app/CommandLineOptions.h"
#include "app/MainWindow.h"
#include "app/MenuController.h"
#include "app/UnixSignalWatcher.h"
#include "ui/window/WindowTitleManager.h"
#include "util/Branding.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

class AppShellTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Accessibility is turned on once for all tests; showAbout_buildsFixedLayout reads roles and
    // names through it.
    void initTestCase() { QAccessible::setActive(true); }

    void commandLine_readsOptions_data();
    void commandLine_readsOptions();
    void versionText_joinsVersionAndBuild();
    void launch_installsAboutAndHelpItems();
    void helpAndLink_openTheMakersPages();
    void showAbout_buildsFixedLayout();
    void showAbout_again_rebuildsWindow();
    void aboutWindow_closesWithButtonAndEscape();
    void mainWindow_keepsTagline();
    void unixSignal_isDeliveredToMainThread_data();
    void unixSignal_isDeliveredToMainThread();
};

void AppShellTest::commandLine_readsOptions_data()
{
    // The first argument of each row is the program name, as in argv.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("error");
    QTest::newRow("none") << QStringList{QStringLiteral("quenfold")} << false << false << false << false;
    QTest::newRow("help") << QStringList{QStringLiteral("quenfold"), QStringLiteral("--help")} << true << false << false
                          << false;
    QTest::newRow("short version") << QStringList{QStringLiteral("quenfold"), QStringLiteral("-v")} << false << true
                                   << false << false;
    QTest::newRow("demo") << QStringList{QStringLiteral("quenfold"), QStringLiteral("--demo")} << false << false << true
                          << false;
    // Qt's own option and its value must not count as an error, and the option that follows them
    // is still read.
    QTest::newRow("Qt's own option") << QStringList{QStringLiteral("quenfold"), QStringLiteral("-platform"),
                                                    QStringLiteral("offscreen"), QStringLiteral("--demo")}
                                     << false << false << true << false;
    // An unknown option and a stray positional argument each set only the error; help, version and
    // demo stay false.
    QTest::newRow("unknown option") << QStringList{QStringLiteral("quenfold"), QStringLiteral("--frobnicate")} << false
                                    << false << false << true;
    QTest::newRow("stray argument") << QStringList{QStringLiteral("quenfold"), QStringLiteral("file.txt")} << false
                                    << false << false << true;
}

void AppShellTest::commandLine_readsOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, help);
    QFETCH(bool, version);
    QFETCH(bool, demo);
    QFETCH(bool, error);
    const CommandLineOptions options = CommandLineOptions::parse(arguments);
    QCOMPARE(options.showHelp, help);
    QCOMPARE(options.showVersion, version);
    QCOMPARE(options.demo, demo);
    // The error is a message; only whether it is empty is compared.
    QCOMPARE(!options.error.isEmpty(), error);
}

void AppShellTest::versionText_joinsVersionAndBuild()
{
    // The version and build number come from the build macros, joined by a hyphen.
    QCOMPARE(CommandLineOptions::versionText(), QStringLiteral("Quenfold ") + QStringLiteral(QUENFOLD_VERSION) +
                                                    QLatin1Char('-') + QStringLiteral(QUENFOLD_BUILD_NUMBER));
    QVERIFY(CommandLineOptions::helpText().contains(QStringLiteral("--demo")));
}

void AppShellTest::launch_installsAboutAndHelpItems()
{
    ProfileTestEnvironment env;
    Application app(env.config());
    // The capture is created before start, so the launch messages are recorded.
    LogCapture log;
    app.start();

    // The list is compared from the launch message on, so lines logged earlier do not matter; the
    // order of the lines does.
    QCOMPARE(
        log.lines().mid(log.lines().indexOf(QStringLiteral("DEBUG: ApplicationDidFinishLaunching called"))),
        (QStringList{
            QStringLiteral("DEBUG: ApplicationDidFinishLaunching called"),
            QStringLiteral("DEBUG: Found App menu: Quenfold"), QStringLiteral("DEBUG: Current menu items in App menu:"),
            QStringLiteral("  0: 'Quit Quenfold' - target: QApplication, action: quit"),
            QStringLiteral("DEBUG: Added new custom About menu item"),
            QStringLiteral("DEBUG: Verifying About menu item after addition:"),
            QStringLiteral("  First item: 'About Vestrova' - target: VestrovaAppDelegate, action: showAbout")}));

    const QList<QAction *> menus = app.mainWindow().menuBar()->actions();
    // Exactly four menus, in this order: the application menu, File, View and Help.
    QCOMPARE(menus.size(), 4);
    QMenu *appMenu = menus[0]->menu();
    QCOMPARE(appMenu->title(), QStringLiteral("Quenfold"));
    QAction *about = appMenu->actions().first();
    QCOMPARE(about->text(), QStringLiteral("About Vestrova"));
    // The target and action are read through MenuController's static lookups, not from the
    // action's text.
    QCOMPARE(MenuController::menuItemTarget(about), &app.menuController());
    QCOMPARE(MenuController::menuItemAction(about), QByteArray("showAbout"));
    QCOMPARE(about->shortcut(), QKeySequence());

    // View holds the reload of what the pane shows, with both of its keys.
    QCOMPARE(menus[1]->menu()->title(), QStringLiteral("File"));
    QMenu *view = menus[2]->menu();
    QCOMPARE(view->title(), QStringLiteral("View"));
    QCOMPARE(view->actions().first()->text(), QStringLiteral("Refresh"));
    // The comparison is order-sensitive: F5 must be the first shortcut and Ctrl+R the second.
    QCOMPARE(view->actions().first()->shortcuts(),
             (QList<QKeySequence>{QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}));

    QMenu *help = menus[3]->menu();
    QCOMPARE(help->title(), QStringLiteral("Help"));
    QAction *feedback = help->actions().first();
    QCOMPARE(feedback->text(), QStringLiteral("Help and Feedback"));
    QCOMPARE(feedback->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(MenuController::menuItemAction(feedback), QByteArray("openHelpAndFeedback"));

    // Choosing the item opens the custom About window.
    log.clear();
    about->trigger();
    QVERIFY(app.menuController().aboutWindow());
    // After clear, the first new line must come from the custom About handler.
    QCOMPARE(log.lines().first(), QStringLiteral("DEBUG: Custom showAbout method called!"));
}

void AppShellTest::helpAndLink_openTheMakersPages()
{
    ProfileTestEnvironment env;
    Application app(env.config());
    QList<QUrl> opened;
    // The opener is set before start, so every link is collected in the list instead of being
    // opened.
    app.menuController().setUrlOpener([&opened](const QUrl &url) { opened.append(url); });
    app.start();

    // Index 3 is the Help menu; its first item is Help and Feedback.
    app.mainWindow().menuBar()->actions()[3]->menu()->actions().first()->trigger();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].path(), QStringLiteral("/contact-us"));

    app.menuController().showAbout();
    QTest::mouseClick(app.menuController().aboutWindow()->linkButton(), Qt::LeftButton);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened[1].path(), QStringLiteral("/"));
    // The link opens the site's root with that query, on the same host as the help page.
    QCOMPARE(opened[1].query(), QStringLiteral("utm_source=macos_app"));
    QCOMPARE(opened[1].host(), opened[0].host());
    // The address on the link is the site that opens.
    QVERIFY(opened[1].host().endsWith(app.menuController().aboutWindow()->linkButton()->text()));

    // An address that does not parse is ignored.
    app.menuController().openLink(QStringLiteral("http://exa mple.com/%zz"));
    // The count stays at 2: an address that does not parse reaches the opener not at all.
    QCOMPARE(opened.size(), 2);
}

void AppShellTest::showAbout_buildsFixedLayout()
{
    // A bare MenuController is enough for the About window; no Application is built.
    MenuController menus;
    LogCapture log;
    menus.showAbout();
    AboutWindow *about = menus.aboutWindow();
    QVERIFY(about);
    const QString version = QStringLiteral(QUENFOLD_VERSION) + QLatin1Char('-') + QStringLiteral(QUENFOLD_BUILD_NUMBER);
    // Exactly these three lines, in this order, are logged by one call.
    QCOMPARE(log.lines(),
             (QStringList{QStringLiteral("DEBUG: Custom showAbout method called!"),
                          QStringLiteral("DEBUG: Created about window with title: About Quenfold"),
                          QStringLiteral("DEBUG: Version string created: '") + version + QLatin1Char('\'')}));

    QCOMPARE(about->windowTitle(), QStringLiteral("About Quenfold"));
    QCOMPARE(about->size(), QSize(450, 420));
    // Equal minimum and maximum sizes keep the window at 450x420.
    QCOMPARE(about->minimumSize(), about->maximumSize());
    QVERIFY(about->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(about->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(about->isVisible());

    // The icon is centred: (450 − 100) / 2 = 175. The Close button below uses the same x for the
    // same width.
    QCOMPARE(about->iconLabel()->geometry(), QRect(175, 0, 100, 100));
    QVERIFY(!about->iconLabel()->pixmap().isNull());
    // The texts are stacked at y 110, 150, 175, 200, 225 and 250. Each spans the full 450 px
    // width; the name is 30 px tall and the others 20 px.
    QCOMPARE(about->nameLabel()->geometry(), QRect(0, 110, 450, 30));
    QCOMPARE(about->nameLabel()->text(), QStringLiteral("Quenfold"));
    QVERIFY(about->nameLabel()->font().bold());
    QCOMPARE(about->nameLabel()->font().pixelSize(), 22);
    QCOMPARE(about->creditLabel()->geometry(), QRect(0, 150, 450, 20));
    QVERIFY(about->creditLabel()->text().contains(QStringLiteral("Vestrova")));
    QCOMPARE(about->descriptionFirstLabel()->geometry(), QRect(0, 175, 450, 20));
    QCOMPARE(about->descriptionSecondLabel()->geometry(), QRect(0, 200, 450, 20));
    QCOMPARE(about->linkButton()->geometry(), QRect(0, 225, 450, 20));
    QVERIFY(about->linkButton()->font().underline());
    QCOMPARE(about->versionLabel()->geometry(), QRect(0, 250, 450, 20));
    QCOMPARE(about->versionLabel()->text(), version);
    // The Close button runs from y 348 to 380, leaving 40 px below it in the 420 px window.
    QCOMPARE(about->closeButton()->geometry(), QRect(175, 348, 100, 32));
    QCOMPARE(about->closeButton()->text(), QStringLiteral("Close"));
    for (QLabel *label : {about->nameLabel(), about->creditLabel(), about->versionLabel()})
        QCOMPARE(label->alignment(), Qt::AlignCenter);

    // The button is reached through accessibility by its Button role and its visible text.
    QAccessibleInterface *close = QAccessible::queryAccessibleInterface(about->closeButton());
    QCOMPARE(close->role(), QAccessible::Button);
    QCOMPARE(close->text(QAccessible::Name), QStringLiteral("Close"));
    QAccessibleInterface *link = QAccessible::queryAccessibleInterface(about->linkButton());
    // The link's accessible name is the same as its visible text.
    QCOMPARE(link->text(QAccessible::Name), about->linkButton()->text());
}

void AppShellTest::showAbout_again_rebuildsWindow()
{
    MenuController menus;
    menus.showAbout();
    // A QPointer lets the test see when the first window is deleted.
    QPointer<AboutWindow> first = menus.aboutWindow();
    LogCapture log;
    menus.showAbout();
    // Only the first three lines are checked: the new call closes the old window before building
    // the new one.
    QCOMPARE(log.lines().mid(0, 3),
             (QStringList{QStringLiteral("DEBUG: Custom showAbout method called!"),
                          QStringLiteral("DEBUG: Closing existing about window"),
                          QStringLiteral("DEBUG: Created about window with title: About Quenfold")}));
    QVERIFY(menus.aboutWindow());
    QVERIFY(menus.aboutWindow() != first.data());
    QVERIFY(menus.aboutWindow()->isVisible());
    // The old window may be deleted after showAbout returns, so the check polls.
    QTRY_VERIFY(first.isNull());
    // One window at a time.
    int shown = 0;
    // Counts visible About windows among all top-level widgets.
    for (QWidget *widget : QApplication::topLevelWidgets())
        shown += qobject_cast<AboutWindow *>(widget) && widget->isVisible() ? 1 : 0;
    QCOMPARE(shown, 1);

    // Closed with the title bar, it stays recorded until the next call closes it harmlessly.
    menus.aboutWindow()->close();
    // Closing through the window itself leaves the controller's pointer set.
    QVERIFY(menus.aboutWindow());
    log.clear();
    menus.showAbout();
    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: Closing existing about window")));
}

void AppShellTest::aboutWindow_closesWithButtonAndEscape()
{
    MenuController menus;
    menus.showAbout();
    QTest::mouseClick(menus.aboutWindow()->closeButton(), Qt::LeftButton);
    // The Close button clears the controller's pointer at once, not later.
    QVERIFY(!menus.aboutWindow());

    menus.showAbout();
    QPointer<AboutWindow> about = menus.aboutWindow();
    QTest::keyClick(about, Qt::Key_Escape);
    // Escape clears the pointer just as the button does.
    QVERIFY(!menus.aboutWindow());
    // The window itself goes away after the pointer is cleared, so this check polls.
    QTRY_VERIFY(about.isNull());
}

void AppShellTest::mainWindow_keepsTagline()
{
    ProfileTestEnvironment env;
    Application app(env.config());
    app.start();
    MainWindow &window = app.mainWindow();
    // The title is the branding tagline, not anything set by the window itself.
    QCOMPARE(window.windowTitle(), Branding::tagline());
    QVERIFY(Branding::tagline().startsWith(QStringLiteral("Vestrova")));

    window.setWindowTitle(QStringLiteral("Something else"));
    // Setting a title, resizing and going full screen each leave the tagline in place.
    QCOMPARE(window.windowTitle(), Branding::tagline());
    window.resize(900, 600);
    QCOMPARE(window.windowTitle(), Branding::tagline());
    window.showFullScreen();
    QCOMPARE(window.windowTitle(), Branding::tagline());

    // The spy is connected before updateTitle, so the one signal of this call is counted even
    // though the title does not change.
    QSignalSpy updated(&WindowTitleManager::instance(), &WindowTitleManager::currentTitleChanged);
    WindowTitleManager::instance().updateTitle();
    QCOMPARE(updated.size(), 1);
    QCOMPARE(WindowTitleManager::instance().currentTitle(), Branding::tagline());
    // The manager refers to the application's main window.
    QCOMPARE(WindowTitleManager::instance().window(), &window);
}

void AppShellTest::unixSignal_isDeliveredToMainThread_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void AppShellTest::unixSignal_isDeliveredToMainThread()
{
    QFETCH(int, signalNumber);
    // The watcher is created before the signal is raised and must report itself active.
    UnixSignalWatcher watcher;
    QVERIFY(watcher.isActive());
    QSignalSpy requested(&watcher, &UnixSignalWatcher::terminationRequested);
    // raise sends the signal to this process. The watcher must turn it into a Qt signal, which
    // spy.wait receives by running the event loop for up to 5 s.
    QVERIFY(::raise(signalNumber) == 0);
    QVERIFY(requested.wait(5000));
    // The signal carries the number of the Unix signal that was received.
    QCOMPARE(requested.first().first().toInt(), signalNumber);
}

QTEST_MAIN(AppShellTest)
#include "app_shell.moc"

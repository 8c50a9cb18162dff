// The bar the window shows at start-up when API keys could not be read: profiles restored without
// their keys, and a secret store that failed (no session bus at all, in a child process).

#include "ProfileTestEnvironment.h"
#include "app/MainWindow.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/common/MessageBar.h"
#include "ui/common/MessageBarStack.h"
#include "ui/window/MainContent.h"
#include "ui/window/ProfileEditor.h"
#include "ui/window/WindowTitleManager.h"
#include "viewmodel/ProfileStore.h"
#include "viewmodel/ViewModel.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Settings key for the keyless copy of the profile list; writing a list there before the ViewModel
// is built makes it restore those profiles without their keys.
const QString backupKey = QString::fromLatin1(ViewModel::userDefaultsProfilesKey);
// These variables hand the parent's settings path and secret service name to the child process. An
// empty settings path tells the child slot that it is running in the parent and must skip.
const char childSettingsVariable[] = "QUENFOLD_TEST_CHILD_SETTINGS";
const char childServiceVariable[] = "QUENFOLD_TEST_CHILD_SERVICE";

// The factory keeps a reference to vm, so vm has to outlive the MainContent built with it; each
// test declares vm before the view, so the view is destroyed first.
MainContent::FileViewFactory fileViewOf(ViewModel &vm)
{
    return [&vm](QWidget *parent) { return MainWindow::createFileView(vm, parent); };
}

// Lists the action buttons in order and then the dismiss button last, so a single list comparison
// checks labels, count and order together.
QStringList buttonTexts(const MessageBar *bar)
{
    QStringList texts;
    for (const QPushButton *button : bar->actionButtons())
        texts.append(button->text());
    texts.append(bar->dismissButton()->text());
    return texts;
}

// A profile with an empty API key and a local base URL.
ApiProfile keyless(const QString &name)
{
    return ApiProfile::create(name, {}, QStringLiteral("http://127.0.0.1:9"));
}

} // namespace

// QtTest runs the private slots in declaration order. When the binary is started with a slot name
// as its argument, as the child process is, only that slot runs.
class WindowStartupBarsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysRead_noBar();
    void profilesWithoutKeys_explainedWithEditProfile_data();
    void profilesWithoutKeys_explainedWithEditProfile();
    void withoutSecretService_saysKeysAreKeptForTheSession();
    // Runs only inside the child process started by the test above.
    void childWithoutSecretService();
};

// A profile added with its key, together with an available secret store, leaves nothing to report,
// so no bar is registered under "startup".
void WindowStartupBarsTest::keysRead_noBar()
{
    ProfileTestEnvironment env;
    ViewModel vm(env.config());
    vm.addProfile(QStringLiteral("Work"), QStringLiteral("sk-work"), QStringLiteral("http://127.0.0.1:9"));
    MainContent view(vm, WindowTitleManager::instance(), fileViewOf(vm));
    view.show();
    QVERIFY(vm.isSecretStoreAvailable());
    QVERIFY(!view.messageBars()->bar(QStringLiteral("startup")));
}

// One name gives the singular wording ("key", "it"); three names give the plural, with commas
// between the names and "and" before the last.
void WindowStartupBarsTest::profilesWithoutKeys_explainedWithEditProfile_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << QStringList{QStringLiteral("Work")}
                         << QStringLiteral("The API key of \"Work\" could not be read. Enter it again with Edit "
                                           "Profile\u2026");
    QTest::newRow("three") << QStringList{QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("Lab")}
                           << QStringLiteral("The API keys of \"Work\", \"Home\" and \"Lab\" could not be read. Enter "
                                             "them again with Edit Profile\u2026");
}

void WindowStartupBarsTest::profilesWithoutKeys_explainedWithEditProfile()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    ProfileTestEnvironment env;
    QList<ApiProfile> profiles;
    for (const QString &name : std::as_const(names))
        profiles.append(keyless(name));
    // The settings copy keeps no keys: a list restored from it has none.
    env.putSetting(backupKey, ProfileStore::backupText(profiles));
    // The ViewModel reads the settings when it is constructed, so the list must be in place first;
    // the size check shows every keyless profile was restored.
    ViewModel vm(env.config());
    QCOMPARE(vm.profiles().size(), names.size());
    // Another profile is selected when the window opens.
    vm.addProfile(QStringLiteral("Other"), QStringLiteral("sk-other"), QStringLiteral("http://127.0.0.1:9"));
    // Selecting the keyed profile shows that Edit Profile… picks the first keyless profile, not
    // the selected one.
    vm.setSelectedProfileId(vm.profiles().last().id);

    MainContent view(vm, WindowTitleManager::instance(), fileViewOf(vm));
    view.show();
    MessageBar *bar = view.messageBars()->bar(QStringLiteral("startup"));
    QVERIFY(bar);
    QCOMPARE(bar->text(), text);
    QCOMPARE(bar->kind(), MessageBar::Kind::Warning);
    QCOMPARE(bar->autoCloseInterval(), 0);
    QCOMPARE(buttonTexts(bar), (QStringList{QStringLiteral("Edit Profile\u2026"), QStringLiteral("Dismiss")}));

    // Edit Profile… opens the editor on the first profile without its key.
    QTest::mouseClick(bar->actionButtons().first(), Qt::LeftButton);
    // Cancelling closes the editor without changing the profile, so the bar must still be there
    // when the loop below starts.
    QVERIFY(view.profileEditor());
    QCOMPARE(view.profileEditor()->profileName(), names.first());
    view.profileEditor()->cancelButton()->click();

    // Once every key is there again, the bar has nothing left to say.
    for (const ApiProfile &profile : std::as_const(profiles)) {
        // This is checked before each update: while any key is still missing, the bar stays.
        QVERIFY(view.messageBars()->bar(QStringLiteral("startup")));
        vm.updateProfile(profile.id, profile.name, QStringLiteral("sk-again-") + profile.name, profile.baseUrl);
    }
    // QTRY_VERIFY keeps processing events until the condition holds or it times out, so the bar
    // may be removed after updateProfile returns.
    QTRY_VERIFY(!view.messageBars()->bar(QStringLiteral("startup")));
}

// Runs the child slot in a fresh process with no display and with a session bus address pointing
// at a socket path that does not exist in an empty temporary directory, so the secret store cannot
// connect.
void WindowStartupBarsTest::withoutSecretService_saysKeysAreKeptForTheSession()
{
    ProfileTestEnvironment env;
    env.putSetting(backupKey, ProfileStore::backupText({keyless(QStringLiteral("Work"))}));
    QTemporaryDir busDir;
    QVERIFY(busDir.isValid());

    // No session bus to reach: the secret store fails at once.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + busDir.filePath(QStringLiteral("no-bus")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QString::fromLatin1(childSettingsVariable), env.settingsPath());
    environment.insert(QString::fromLatin1(childServiceVariable), env.serviceName());

    QProcess child;
    child.setProcessEnvironment(environment);
    // Starts this same test binary with the child slot's name as argument, so only that slot runs
    // there.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childWithoutSecretService")});
    QVERIFY(child.waitForStarted());
    // No limit of our own: a hang is caught by the test's overall time-out.
    QVERIFY(child.waitForFinished(-1));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        qWarning().noquote() << output << QString::fromUtf8(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // A skipped child also exits with code 0, so the PASS line is what shows the child slot
    // actually ran its checks.
    QVERIFY(output.split(QLatin1Char('\n'))
                .contains(QStringLiteral("PASS   : WindowStartupBarsTest::childWithoutSecretService()")));
}

// Builds its ViewModel from the values handed down by the parent rather than from a
// ProfileTestEnvironment, so it reads the settings file the parent wrote.
void WindowStartupBarsTest::childWithoutSecretService()
{
    const QString settingsPath = qEnvironmentVariable(childSettingsVariable);
    if (settingsPath.isEmpty())
        QSKIP("runs only as the child process of withoutSecretService_saysKeysAreKeptForTheSession");
    ViewModelConfig config;
    config.settingsPath = settingsPath;
    config.secretServiceName = qEnvironmentVariable(childServiceVariable);
    config.useReachabilityMonitor = false;
    ViewModel vm(config);
    // The unreachable bus leaves the store unavailable, while the single keyless profile still
    // loads from the settings copy.
    QVERIFY(!vm.isSecretStoreAvailable());
    QCOMPARE(vm.profiles().size(), 1);

    MainContent view(vm, WindowTitleManager::instance(), fileViewOf(vm));
    view.show();
    MessageBar *bar = view.messageBars()->bar(QStringLiteral("startup"));
    QVERIFY(bar);
    // With the store unavailable, the text names the store as the cause and warns that keys
    // entered now last only for the session, unlike the wording used when only keys are missing.
    QCOMPARE(bar->text(), QStringLiteral("The secret store could not be read, so the API key of \"Work\" is missing. "
                                         "API keys entered now are kept for this session only."));
    QCOMPARE(buttonTexts(bar), (QStringList{QStringLiteral("Edit Profile\u2026"), QStringLiteral("Dismiss")}));

    // A key entered now is kept for the session, and the store is still unavailable: the bar stays.
    const ApiProfile work = vm.profiles().first();
    vm.updateProfile(work.id, work.name, QStringLiteral("sk-session"), work.baseUrl);
    QCOMPARE(vm.profiles().first().apiKey, QStringLiteral("sk-session"));
    QVERIFY(view.messageBars()->bar(QStringLiteral("startup")));
}

// QTEST_MAIN builds a full application object for the widgets and passes the command line to
// QtTest, which is how the slot name given to the child selects the single slot to run.
QTEST_MAIN(WindowStartupBarsTest)
#include "window_startupbars.moc"

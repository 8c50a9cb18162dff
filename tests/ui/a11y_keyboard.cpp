// Keyboard use of the main window, the profile editor and the About window: Tab walks the main
// window in the order it is laid out, and Escape and Return do what a person expects in each window.

#include "ServiceFixture.h"
#include "app/AboutWindow.h"
#include "app/MainWindow.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/common/LoadingOverlay.h"
#include "ui/window/MainContent.h"
#include "ui/window/ProfileEditor.h"
#include "ui/window/ProfileMenuButton.h"
#include "ui/window/ProfileSidebarView.h"
#include "ui/window/SidebarRow.h"
#include "ui/window/WindowTitleManager.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

// The one key of the seeded account; every profile these tests add uses it, so each reaches that
// account.
const QString kKey = QStringLiteral("sk-keyboard-main");

// One account with two files and two vector stores; the tab-order test waits for exactly two store
// rows and two profile files, so these counts must stay in step with it.
QJsonObject storeSeed()
{
    const QJsonArray files{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("file-kb-1")},
                    {QStringLiteral("filename"), QStringLiteral("first.txt")},
                    {QStringLiteral("bytes"), 10}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("file-kb-2")},
                    {QStringLiteral("filename"), QStringLiteral("second.txt")},
                    {QStringLiteral("bytes"), 20}},
    };
    const QJsonArray stores{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("vs_kb_a")},
                    {QStringLiteral("name"), QStringLiteral("Store A")},
                    {QStringLiteral("created_at"), 1796083300}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("vs_kb_b")},
                    {QStringLiteral("name"), QStringLiteral("Store B")},
                    {QStringLiteral("created_at"), 1796083400}},
    };
    return QJsonObject{
        {QStringLiteral("accounts"), QJsonArray{QJsonObject{{QStringLiteral("key"), kKey},
                                                            {QStringLiteral("files"), files},
                                                            {QStringLiteral("vector_stores"), stores}}}}};
}

// What a screen reader calls the widget: the name its accessible interface reports.
QString accessibleName(QWidget *widget)
{
    // A widget without an accessible interface gets an empty name, as does a null widget, which
    // also skips the class-name fallback below.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    const QString name = iface ? iface->text(QAccessible::Name) : QString();
    // An unnamed stop is shown by its class, so a failure says which widget it was.
    if (name.isEmpty() && widget)
        return QLatin1Char('<') + QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('>');
    return name;
}

// Presses a key where the keyboard is: on the focused widget of the active window.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Key events go to the focused widget when there is one, else to the active window itself, so
    // a window with no focused child still receives Escape.
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    // On failure this returns from the helper only; the failure is still recorded for the running
    // test.
    QVERIFY2(target, "no widget has the keyboard");
    QTest::keyClick(target, key, modifiers);
}

// The first profile whose name matches exactly, returned as a copy, or nullopt when none does.
std::optional<ApiProfile> profileNamed(const ViewModel &viewModel, const QString &name)
{
    for (const ApiProfile &profile : viewModel.profiles()) {
        if (profile.name == name)
            return profile;
    }
    return std::nullopt;
}

} // namespace

// QTEST_MAIN runs each private slot as a test; a slot ending in _data supplies the rows of the
// slot of the same name.
class A11yKeyboardTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aboutWindowEscapeAndReturn();
    void aboutWindowReturnOnLinkOpensIt();
    void profileEditorReturnSaves();
    void profileEditorEscapeCancels();
    void profileEditorReturnOnInvalidInputShowsAlert();
    void deleteConfirmationKeepsProfileOnKey_data();
    void deleteConfirmationKeepsProfileOnKey();
    void mainWindowTabOrderFollowsLayout();
};

void A11yKeyboardTest::aboutWindowEscapeAndReturn()
{
    AboutWindow about;
    QSignalSpy closing(&about, &AboutWindow::closeRequested);
    QSignalSpy link(&about, &AboutWindow::linkActivated);
    about.show();
    // Key clicks go to the focus widget of the active window, so the window must be active before
    // focus is set and keys are sent.
    QApplication::setActiveWindow(&about);
    QVERIFY(QTest::qWaitForWindowActive(&about));

    about.closeButton()->setFocus();
    // Focus may move only once events are delivered, hence the retrying check.
    QTRY_VERIFY(about.closeButton()->hasFocus());
    pressKey(Qt::Key_Return);
    // The spies count from the start of the test, so the Escape below brings closing to 2.
    QCOMPARE(closing.size(), 1);

    // Tab goes from the link to Close and back: the window's only two controls.
    about.linkButton()->setFocus();
    QTRY_VERIFY(about.linkButton()->hasFocus());
    pressKey(Qt::Key_Tab);
    QTRY_VERIFY(about.closeButton()->hasFocus());
    pressKey(Qt::Key_Tab);
    QTRY_VERIFY(about.linkButton()->hasFocus());

    // Escape closes whatever has the focus.
    pressKey(Qt::Key_Escape);
    // Escape while the link has focus closes the window without activating the link.
    QCOMPARE(closing.size(), 2);
    QCOMPARE(link.size(), 0);
}

void A11yKeyboardTest::aboutWindowReturnOnLinkOpensIt()
{
    AboutWindow about;
    QSignalSpy closing(&about, &AboutWindow::closeRequested);
    QSignalSpy link(&about, &AboutWindow::linkActivated);
    about.show();
    QApplication::setActiveWindow(&about);
    QVERIFY(QTest::qWaitForWindowActive(&about));
    // Same start as above, but Return is pressed on the link instead of Close.
    about.linkButton()->setFocus();
    QTRY_VERIFY(about.linkButton()->hasFocus());

    // Return acts on the focused control, as Space does; it does not close the window.
    pressKey(Qt::Key_Return);
    QCOMPARE(link.size(), 1);
    QCOMPARE(closing.size(), 0);
    pressKey(Qt::Key_Space);
    QCOMPARE(link.size(), 2);
    QCOMPARE(closing.size(), 0);
}

void A11yKeyboardTest::profileEditorReturnSaves()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    // The selected profile is the one the editor opens on, which is why its name field starts as
    // "Work".
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Work"), kKey);
    fixture.select(profile);
    QWidget host;
    host.resize(800, 600);
    host.show();

    // Heap-allocated and parented to host: WA_DeleteOnClose deletes it once it closes, and host
    // deletes it at the end of the test if it is still open.
    auto *editor = new ProfileEditor(*fixture.vm, false, &host);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy accepted(editor, &QDialog::accepted);
    // open() shows the dialog window-modal and returns at once, so the test can keep driving it
    // with keys.
    editor->open();
    QApplication::setActiveWindow(editor);
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QTRY_VERIFY(editor->profileNameField()->hasFocus());
    QCOMPARE(editor->profileNameField()->text(), QStringLiteral("Work"));

    // Selecting the whole name first makes the typed text replace it rather than extend it.
    editor->profileNameField()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Renamed"));
    pressKey(Qt::Key_Return);

    QCOMPARE(accepted.size(), 1);
    const std::optional<ApiProfile> renamed = profileNamed(*fixture.vm, QStringLiteral("Renamed"));
    QVERIFY(renamed);
    // Same id and key as before: the profile was renamed in place, not added anew.
    QCOMPARE(renamed->id, profile.id);
    QCOMPARE(renamed->apiKey, kKey);
    QVERIFY(!profileNamed(*fixture.vm, QStringLiteral("Work")));
}

void A11yKeyboardTest::profileEditorEscapeCancels()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Work"), kKey);
    fixture.select(profile);
    QWidget host;
    host.resize(800, 600);
    host.show();

    auto *editor = new ProfileEditor(*fixture.vm, false, &host);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy rejected(editor, &QDialog::rejected);
    QSignalSpy accepted(editor, &QDialog::accepted);
    editor->open();
    QApplication::setActiveWindow(editor);
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QTRY_VERIFY(editor->profileNameField()->hasFocus());

    // Typed into the name and, after Tab, into the key field; Escape drops both.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" changed"));
    pressKey(Qt::Key_Tab);
    QTRY_VERIFY(editor->apiKeyField()->hasFocus());
    // Tab selects the whole key; End keeps it and types after it.
    pressKey(Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("-typed"));
    // The key typed so far already shows in the view model while the editor is open; the check
    // after Escape proves cancelling puts it back.
    QCOMPARE(fixture.vm->apiKey(), kKey + QStringLiteral("-typed"));
    pressKey(Qt::Key_Escape);

    QCOMPARE(rejected.size(), 1);
    QCOMPARE(accepted.size(), 0);
    // After cancelling there is still one profile, under its old name and key.
    QCOMPARE(fixture.vm->profiles().size(), 1);
    QCOMPARE(fixture.vm->profiles().constFirst().name, QStringLiteral("Work"));
    QCOMPARE(fixture.vm->apiKey(), kKey);
}

void A11yKeyboardTest::profileEditorReturnOnInvalidInputShowsAlert()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    // No profile is added first, so nothing exists for the editor to start from.
    QWidget host;
    host.resize(800, 600);
    host.show();

    auto *editor = new ProfileEditor(*fixture.vm, true, &host);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy rejected(editor, &QDialog::rejected);
    QSignalSpy accepted(editor, &QDialog::accepted);
    editor->open();
    QApplication::setActiveWindow(editor);
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QTRY_VERIFY(editor->profileNameField()->hasFocus());

    // A new profile without a key: Return asks for the key instead of saving.
    pressKey(Qt::Key_Return);
    // The alert exists only once shown, so both its presence and its visibility are awaited.
    QTRY_VERIFY(editor->alert() && editor->alert()->isVisible());
    QCOMPARE(editor->alertTitle(), QStringLiteral("Input Error"));
    QCOMPARE(editor->alertMessage(), QStringLiteral("Please enter your OpenAI API Key."));
    QCOMPARE(accepted.size(), 0);

    // Return dismisses the alert and leaves the editor open.
    QPointer<QMessageBox> alert = editor->alert();
    QApplication::setActiveWindow(alert);
    QVERIFY(QTest::qWaitForWindowActive(alert));
    pressKey(Qt::Key_Return);
    QTRY_VERIFY(!alert || !alert->isVisible());
    QVERIFY(!editor->showingAlert());
    QVERIFY(editor->isVisible());
    // Dismissing the alert must not reject the editor behind it.
    QCOMPARE(rejected.size(), 0);

    // Escape then leaves the editor without adding anything.
    QApplication::setActiveWindow(editor);
    QVERIFY(QTest::qWaitForWindowActive(editor));
    pressKey(Qt::Key_Escape);
    QCOMPARE(rejected.size(), 1);
    QCOMPARE(accepted.size(), 0);
    // Escape after the alert leaves the profile list as empty as it started.
    QVERIFY(fixture.vm->profiles().isEmpty());
}

void A11yKeyboardTest::deleteConfirmationKeepsProfileOnKey_data()
{
    // Keys are stored as int and turned back into Qt::Key where the row is used.
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void A11yKeyboardTest::deleteConfirmationKeepsProfileOnKey()
{
    QFETCH(int, key);
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    // Deleting is offered only while another profile would remain.
    fixture.addProfile(QStringLiteral("Other"), kKey);
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Keep Me"), kKey);
    // The profile to delete is selected, so the editor opens on "Keep Me".
    fixture.select(profile);
    QWidget host;
    host.resize(800, 600);
    host.show();

    auto *editor = new ProfileEditor(*fixture.vm, false, &host);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy accepted(editor, &QDialog::accepted);
    editor->open();
    QApplication::setActiveWindow(editor);
    QVERIFY(QTest::qWaitForWindowActive(editor));

    // Reached from the keyboard: focus on Delete Profile, Space presses it.
    editor->deleteButton()->setFocus();
    QTRY_VERIFY(editor->deleteButton()->hasFocus());
    pressKey(Qt::Key_Space);
    // The confirmation box appears only after Space is handled, so it is awaited before being
    // activated.
    QTRY_VERIFY(editor->deleteConfirmation() && editor->deleteConfirmation()->isVisible());
    QPointer<QMessageBox> confirmation = editor->deleteConfirmation();
    QApplication::setActiveWindow(confirmation);
    QVERIFY(QTest::qWaitForWindowActive(confirmation));

    // Neither key deletes: deleting takes a deliberate choice of the Delete button.
    pressKey(Qt::Key(key));
    QTRY_VERIFY(!confirmation || !confirmation->isVisible());
    QVERIFY(!editor->showingDeleteConfirmation());
    // Both profiles are still there and the selection has not moved to "Other".
    QCOMPARE(fixture.vm->profiles().size(), 2);
    QVERIFY(profileNamed(*fixture.vm, QStringLiteral("Keep Me")));
    QCOMPARE(fixture.vm->selectedProfileId(), std::optional<QUuid>(profile.id));
    QCOMPARE(accepted.size(), 0);
    // Leaving the confirmation returns to the still-open editor without accepting it.
    QVERIFY(editor->isVisible());
}

void A11yKeyboardTest::mainWindowTabOrderFollowsLayout()
{
    ServiceFixture fixture(storeSeed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    // The profile menu button shows this name once the profile is loaded, which the wait below
    // relies on.
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Keyboard"), kKey);
    fixture.select(profile);

    MainWindow window(*fixture.vm, WindowTitleManager::instance());
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ProfileSidebarView *sidebar = window.mainContent()->sidebar();
    // Stores arrive from the test server after the window shows, so these counts are awaited
    // rather than read once.
    QTRY_COMPARE(sidebar->storeRows().size(), 2);
    QTRY_COMPARE(sidebar->profileMenuButton()->displayedText(), QStringLiteral("Keyboard"));

    // Return on "All Files" shows the account's files, so the table's controls join the Tab chain.
    sidebar->allFilesRow()->setFocus();
    QTRY_VERIFY(sidebar->allFilesRow()->hasFocus());
    pressKey(Qt::Key_Return);
    QTRY_COMPARE(window.mainContent()->detail(), MainContent::Detail::ProfileFiles);
    QTRY_VERIFY(window.mainContent()->fileView()->isVisible());
    // Loading overlays take the keyboard while they are up; the order is that of the settled window.
    QTRY_COMPARE(fixture.vm->profileFiles().size(), 2);
    QTRY_VERIFY(!fixture.vm->isLoadingStores() && !fixture.vm->isLoadingProfileFiles());
    QTRY_VERIFY(!sidebar->loadingOverlay()->isVisible());
    QTRY_VERIFY(!window.mainContent()->profileFilesOverlay()->isVisible());
    QTRY_VERIFY(!window.fileView()->loadingOverlay()->isVisible());
    QTRY_COMPARE(sidebar->storeRows().size(), 2);

    // Top to bottom in the sidebar (the store rows in the order they are shown), then left to right and
    // top to bottom in the detail pane.
    QList<SidebarRow *> rows = sidebar->storeRows();
    std::sort(rows.begin(), rows.end(), [&window](SidebarRow *a, SidebarRow *b) {
        return a->mapTo(&window, QPoint(0, 0)).y() < b->mapTo(&window, QPoint(0, 0)).y();
    });
    // The six fixed sidebar stops come before the store rows, in order: profile button, two
    // captions around the three file filters.
    QStringList expected{QStringLiteral("Keyboard"),        QStringLiteral("FILES"),
                         QStringLiteral("All Files"),       QStringLiteral("Not in Any Store"),
                         QStringLiteral("Failed to Index"), QStringLiteral("VECTOR STORES")};
    for (SidebarRow *row : rows)
        expected.append(row->title());
    // Detail-pane stops after the store rows, ending with the file view itself.
    expected += QStringList{QStringLiteral("Refresh"), QStringLiteral("Edit Profile"), QStringLiteral("Upload"),
                            QStringLiteral("Filter"),  QStringLiteral("NAME"),         QStringLiteral("PURPOSE"),
                            QStringLiteral("CREATED"), QStringLiteral("SIZE"),         QStringLiteral("Files")};
    // Slots 6 and 7 must hold exactly the two seeded store names, so a missing or extra row fails
    // here rather than as a puzzling order mismatch.
    QCOMPARE(QSet<QString>(expected.begin() + 6, expected.begin() + 8),
             (QSet<QString>{QStringLiteral("Store A"), QStringLiteral("Store B")}));

    sidebar->profileMenuButton()->setFocus();
    QTRY_VERIFY(sidebar->profileMenuButton()->hasFocus());
    // Starting on the profile button, expected.size() - 1 Tabs should visit every stop once; with
    // 17 names that is 16 presses.
    QStringList forward{accessibleName(QApplication::focusWidget())};
    for (qsizetype step = 1; step < expected.size(); ++step) {
        QWidget *before = QApplication::focusWidget();
        pressKey(Qt::Key_Tab);
        // Each press must move the focus; a stop that keeps it makes this wait time out at that
        // step.
        QTRY_VERIFY(QApplication::focusWidget() != before);
        forward.append(accessibleName(QApplication::focusWidget()));
    }
    QVERIFY2(forward == expected, qPrintable(QStringLiteral("Tab visits: ") + forward.join(QStringLiteral(" | "))));

    // Shift+Tab walks the same way back.
    QStringList backward{accessibleName(QApplication::focusWidget())};
    for (qsizetype step = 1; step < expected.size(); ++step) {
        QWidget *before = QApplication::focusWidget();
        // Qt reports Shift+Tab as Key_Backtab, sent here together with Shift.
        pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(QApplication::focusWidget() != before);
        backward.prepend(accessibleName(QApplication::focusWidget()));
    }
    QVERIFY2(backward == expected,
             qPrintable(QStringLiteral("Shift+Tab visits: ") + backward.join(QStringLiteral(" | "))));
}

QTEST_MAIN(A11yKeyboardTest)
#include "a11y_keyboard.moc"

// The main window's content: which detail the pane shows, its overlay, and the profile editor sheet
// presented and dismissed through the sidebar's controls.

#include "ServiceFixture.h"
#include "app/MainWindow.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/browser/FileViewToolbar.h"
#include "ui/common/LoadingOverlay.h"
#include "ui/window/MainContent.h"
#include "ui/window/ProfileEditor.h"
#include "ui/window/ProfileEditorState.h"
#include "ui/window/ProfileMenuButton.h"
#include "ui/window/ProfileSidebarView.h"
#include "ui/window/WindowTitleManager.h"
#include "util/Branding.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Tests the main window's content widget against a service fixture's view model. The pane picks
// its detail (empty, a store's files or the account's files) from the selection flags, and a
// loading overlay covers only the account's files. The shared WindowTitleManager resets the title
// on every detail change. The profile editor sheet opens from the sidebar's menu and edit button
// and counts its dismissals, and typing in the file filter must not move the sidebar's width. Each
// test builds its own fixture, adds and selects a profile "Work", then builds MainContent with the
// title manager singleton and a factory for the real file view, so the view model exists before
// the view and outlives it.
const QString key = QStringLiteral("sk-content");

// Ties the store to the profile by copying its id and name, which is all the selection needs to
// treat it as that profile's store.
VectorStore storeOf(const ApiProfile &profile, const QString &id, const QString &name)
{
    VectorStore store;
    store.id = id;
    store.name = name;
    store.profileId = profile.id;
    store.profileName = profile.name;
    return store;
}

// The table the main window puts into the pane.
MainContent::FileViewFactory fileViewOf(ViewModel &vm)
{
    // The lambda holds the view model by reference, so the view model must outlive every widget
    // the factory builds; each test declares the fixture before the view for that reason.
    return [&vm](QWidget *parent) { return MainWindow::createFileView(vm, parent); };
}

} // namespace

class WindowMainContentTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without an active accessibility layer, queryAccessibleInterface gives no interface to read
    // the overlay's name from.
    void initTestCase() { QAccessible::setActive(true); }

    void detailPane_chosenInOrder_data();
    void detailPane_chosenInOrder();
    void profileFilesOverlay_onlyWhileLoadingAccountFiles();
    void detailChanges_reapplyTagline();
    void editorSheet_opensInRequestedModeAndCountsDismissals();
    void editorClosing_refreshesSidebarName();
    void filterText_leavesSidebarWidth_data();
    void filterText_leavesSidebarWidth();
};

// Each row sets the two selection inputs and expects a detail and a pane title; the empty detail
// has an empty title, and a store's detail takes the store's name, here "Docs".
void WindowMainContentTest::detailPane_chosenInOrder_data()
{
    QTest::addColumn<bool>("profileFiles");
    QTest::addColumn<bool>("store");
    QTest::addColumn<int>("detail");
    QTest::addColumn<QString>("title");
    QTest::newRow("nothing selected") << false << false << int(MainContent::Detail::Empty) << QString();
    QTest::newRow("a store") << false << true << int(MainContent::Detail::StoreFiles) << QStringLiteral("Docs");
    QTest::newRow("account files") << true << false << int(MainContent::Detail::ProfileFiles)
                                   << QStringLiteral("Profile Files");
    // The account's files win over a store still held.
    QTest::newRow("account files and a store")
        << true << true << int(MainContent::Detail::ProfileFiles) << QStringLiteral("Profile Files");
}

// The store is set before the account flag, so in the last row the flag arrives while a store is
// still held and must take over the pane.
void WindowMainContentTest::detailPane_chosenInOrder()
{
    QFETCH(bool, profileFiles);
    QFETCH(bool, store);
    QFETCH(int, detail);
    QFETCH(QString, title);
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Work"), key);
    fixture.select(profile);
    MainContent view(*fixture.vm, WindowTitleManager::instance(), fileViewOf(*fixture.vm));
    view.resize(1000, 600);
    // The view is shown so that isVisible reports the pane's own choice; on an unshown widget it
    // would be false for both children.
    view.show();

    if (store)
        fixture.vm->setSelectedVectorStore(storeOf(profile, QStringLiteral("vs_1"), QStringLiteral("Docs")));
    fixture.vm->setIsProfileFilesSelected(profileFiles);
    QCOMPARE(int(view.detail()), detail);
    QCOMPARE(view.paneTitle(), title);
    // The empty state and the file view are exclusive: exactly one is visible for any detail.
    QCOMPARE(view.emptyState()->isVisible(), detail == int(MainContent::Detail::Empty));
    QCOMPARE(view.fileView()->isVisible(), detail != int(MainContent::Detail::Empty));
}

// The overlay needs both conditions: loading while another detail is shown keeps it hidden,
// selecting the account's files while loading shows it, and ending the load hides it.
void WindowMainContentTest::profileFilesOverlay_onlyWhileLoadingAccountFiles()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Work"), key);
    fixture.select(profile);
    MainContent view(*fixture.vm, WindowTitleManager::instance(), fileViewOf(*fixture.vm));
    view.resize(1000, 600);
    view.show();

    fixture.vm->setIsLoadingProfileFiles(true);
    QVERIFY(!view.profileFilesOverlay()->isVisible());
    fixture.vm->setIsProfileFilesSelected(true);
    QVERIFY(view.profileFilesOverlay()->isVisible());
    QCOMPARE(view.profileFilesOverlay()->caption(), QStringLiteral("Loading files..."));
    // The overlay's accessible name follows its caption, so screen readers announce the same text.
    QCOMPARE(QAccessible::queryAccessibleInterface(view.profileFilesOverlay())->text(QAccessible::Name),
             QStringLiteral("Loading files..."));
    fixture.vm->setIsLoadingProfileFiles(false);
    QVERIFY(!view.profileFilesOverlay()->isVisible());
}

// Every detail change, including one store replacing another, emits currentTitleChanged once and
// puts Branding::tagline() back over any title set directly on the window.
void WindowMainContentTest::detailChanges_reapplyTagline()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Work"), key);
    fixture.select(profile);
    QWidget window;
    // The manager only writes titles to a registered window; it is unregistered at the end because
    // the singleton would otherwise keep a pointer to this stack widget after it is destroyed.
    WindowTitleManager::instance().setWindow(&window);
    MainContent view(*fixture.vm, WindowTitleManager::instance(), fileViewOf(*fixture.vm), &window);
    // The spy starts after the view is built, so only the changes below are counted.
    QSignalSpy applied(&WindowTitleManager::instance(), &WindowTitleManager::currentTitleChanged);

    window.setWindowTitle(QStringLiteral("changed"));
    fixture.vm->setSelectedVectorStore(storeOf(profile, QStringLiteral("vs_1"), QStringLiteral("Docs")));
    QCOMPARE(window.windowTitle(), Branding::tagline());
    // Counts go one per change: the first store gives 1, the second store 2, the account's files
    // 3.
    QCOMPARE(applied.size(), 1);
    // Another store while a store is shown.
    fixture.vm->setSelectedVectorStore(storeOf(profile, QStringLiteral("vs_2"), QStringLiteral("Notes")));
    QCOMPARE(applied.size(), 2);
    QCOMPARE(view.paneTitle(), QStringLiteral("Notes"));
    fixture.vm->setIsProfileFilesSelected(true);
    QCOMPARE(applied.size(), 3);
    // With the account's files selected the pane already ignores the store, so clearing it changes
    // no detail; only dropping the flag moves to Empty, which is why the count reaches just 4
    // after both steps.
    fixture.vm->setSelectedVectorStore(std::nullopt);
    fixture.vm->setIsProfileFilesSelected(false);
    QCOMPARE(view.detail(), MainContent::Detail::Empty);
    QCOMPARE(applied.size(), 4);
    QCOMPARE(window.windowTitle(), Branding::tagline());
    WindowTitleManager::instance().setWindow(nullptr);
}

void WindowMainContentTest::editorSheet_opensInRequestedModeAndCountsDismissals()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    fixture.select(fixture.addProfile(QStringLiteral("Work"), key));
    MainContent view(*fixture.vm, WindowTitleManager::instance(), fileViewOf(*fixture.vm));
    view.show();
    // The sheet state belongs to the view; its flags and dismissal count are read after each step.
    ProfileEditorState &sheet = view.sheetState();

    // "Add Profile" from the menu opens a new-profile editor.
    for (QAction *action : view.sidebar()->profileMenu()->actions()) {
        // Actions are matched by their text; if none matches, nothing opens and the next check
        // fails.
        if (action->text() == QStringLiteral("Add Profile"))
            action->trigger();
    }
    QVERIFY(sheet.showingLoginSheet());
    QVERIFY(view.profileEditor());
    QVERIFY(view.profileEditor()->isCreatingNewProfile());
    // Window modality blocks input to the window the editor belongs to, not to the whole
    // application.
    QCOMPARE(view.profileEditor()->windowModality(), Qt::WindowModal);
    // The editor may only become visible once events are processed, hence the retrying check.
    QTRY_VERIFY(view.profileEditor()->isVisible());

    // Escape closes it: the dismiss step counts and returns to edit mode.
    QTest::keyClick(view.profileEditor(), Qt::Key_Escape);
    QVERIFY(!sheet.showingLoginSheet());
    QCOMPARE(sheet.sheetDismissCount(), 1);
    QVERIFY(!sheet.isCreatingNewProfile());
    // The view's pointer to the editor may clear only after pending events run, so this check
    // retries too.
    QTRY_VERIFY(!view.profileEditor());

    // The gear opens the editor on the selected profile.
    QTest::mouseClick(view.sidebar()->editButton(), Qt::LeftButton);
    QVERIFY(view.profileEditor());
    QVERIFY(!view.profileEditor()->isCreatingNewProfile());
    QCOMPARE(view.profileEditor()->profileName(), QStringLiteral("Work"));
    // Cancelling counts as a dismissal just as Escape does, taking the count from 1 to 2.
    view.profileEditor()->cancelButton()->click();
    QCOMPARE(sheet.sheetDismissCount(), 2);
}

void WindowMainContentTest::editorClosing_refreshesSidebarName()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Work"), key);
    fixture.select(profile);
    MainContent view(*fixture.vm, WindowTitleManager::instance(), fileViewOf(*fixture.vm));
    view.show();
    QCOMPARE(view.sidebar()->selectedProfile(), QStringLiteral("Work"));

    QTest::mouseClick(view.sidebar()->editButton(), Qt::LeftButton);
    ProfileEditor *editor = view.profileEditor();
    QVERIFY(editor);
    editor->profileNameField()->setText(QStringLiteral("Renamed"));
    // The primary button both saves the rename into the view model and dismisses the sheet, so the
    // count is 1 and the sidebar's menu button shows the new name without a reselection.
    editor->primaryButton()->click();
    QCOMPARE(view.sheetState().sheetDismissCount(), 1);
    QCOMPARE(fixture.vm->profiles().first().name, QStringLiteral("Renamed"));
    QCOMPARE(view.sidebar()->profileMenuButton()->displayedText(), QStringLiteral("Renamed"));
}

void WindowMainContentTest::filterText_leavesSidebarWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    // From as narrow as the window gets (500 is less) to wide enough for everything.
    for (const int width : {500, 880, 920, 960, 1000, 1200}) {
        QTest::addRow("%d, one letter", width) << width << QStringLiteral("e");
        QTest::addRow("%d, no match", width) << width << QStringLiteral("no such file at all");
    }
}

void WindowMainContentTest::filterText_leavesSidebarWidth()
{
    QFETCH(int, width);
    QFETCH(QString, text);
    QJsonArray files;
    // Many files with large byte counts and distinct creation times give the table long columns
    // and a count label with large numbers.
    for (int i = 0; i < 1200; ++i)
        files.append(QJsonObject{{"id", QStringLiteral("file-%1").arg(i)},
                                 {"filename", QStringLiteral("report-%1.pdf").arg(i)},
                                 {"bytes", 123456789},
                                 {"purpose", "assistants"},
                                 {"created_at", 1700000000 + i}});
    ServiceFixture fixture({{"accounts", QJsonArray{QJsonObject{{"key", key}, {"files", files}}}}});
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Work"), key);
    fixture.select(profile);
    MainContent view(*fixture.vm, WindowTitleManager::instance(), fileViewOf(*fixture.vm));
    view.resize(width, 600);
    view.show();
    // Layout only has real geometry once the window is exposed, so the widths are measured after
    // it.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    fixture.vm->setIsProfileFilesSelected(true);
    fixture.vm->fetchProfileFiles(profile.id, false);
    QTRY_VERIFY(!fixture.vm->isLoadingProfileFiles());
    auto *table = qobject_cast<ColumnFileView *>(view.fileView());
    QVERIFY(table);
    // The table fills after the load ends, so the test waits until its sorted ids are present
    // before measuring.
    QTRY_VERIFY(!table->sortedFileIds().isEmpty());
    const auto settle = [] {
        // Size changes travel up as posted layout requests, one level at a time.
        for (int i = 0; i < 8; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    settle();
    const int sidebarWidth = view.sidebar()->width();
    const int windowWidth = view.width();

    // Typing shows the toolbar's count label; its width must be absorbed inside the file view
    // rather than grow the window or squeeze the sidebar.
    QTest::keyClicks(table->toolbar()->filterField(), text);
    QTRY_VERIFY(table->toolbar()->countLabel()->isVisible());
    settle();
    QCOMPARE(view.width(), windowWidth);
    QCOMPARE(view.sidebar()->width(), sidebarWidth);

    // Clearing the filter hides the label again, and the sidebar must still keep its first width.
    table->toolbar()->filterField()->clear();
    QTRY_VERIFY(!table->toolbar()->countLabel()->isVisible());
    settle();
    QCOMPARE(view.sidebar()->width(), sidebarWidth);
}

QTEST_MAIN(WindowMainContentTest)
#include "window_maincontent.moc"

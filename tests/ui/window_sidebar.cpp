// The profile sidebar driven as a user would, against a real view model and quenfold-testserver.

#include "ServiceFixture.h"
#include "ui/common/LoadingOverlay.h"
#include "ui/window/ProfileEditorState.h"
#include "ui/window/ProfileMenuButton.h"
#include "ui/window/ProfileSidebarView.h"
#include "ui/window/SidebarRow.h"
#include "ui/window/SidebarSectionHeader.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Exercises ProfileSidebarView as a user would, through clicks, key presses, menu actions and
// accessibility queries, against a ServiceFixture whose view model talks to a test server. Each
// test builds its own fixture, checks that it is ready, adds profiles under one of the two keys
// below, and selects one before or after building the sidebar over fixture.vm and a
// ProfileEditorState. Store and file listings arrive asynchronously, so the tests wait with QTRY_*
// before reading rows. Where a test needs an exact list, it sets that list directly on the view
// model and reads the sidebar's reaction synchronously. The helpers in the anonymous namespace
// build server seeds, flatten menus to text and find actions by label.
const QString keyA = QStringLiteral("sk-sidebar-a");
const QString keyB = QStringLiteral("sk-sidebar-b");

// Seeds two accounts. The keyA account holds two stores: "vs_docs", which has the larger
// created_at, and "vs_unnamed", whose name is JSON null. The keyB account holds a single store.
// Tests that show the sidebar over keyA therefore expect two rows, with "Docs" first.
QJsonObject storesSeed()
{
    // The name is taken as a QJsonValue so that QJsonValue::Null can be passed for a store without
    // a name.
    const auto store = [](const QString &id, const QJsonValue &name, int createdAt) {
        return QJsonObject{
            {QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("created_at"), createdAt}};
    };
    return QJsonObject{
        {QStringLiteral("accounts"),
         QJsonArray{
             QJsonObject{{QStringLiteral("key"), keyA},
                         {QStringLiteral("vector_stores"),
                          QJsonArray{store(QStringLiteral("vs_docs"), QStringLiteral("Docs"), 1700000020),
                                     store(QStringLiteral("vs_unnamed"), QJsonValue::Null, 1700000010)}}},
             QJsonObject{{QStringLiteral("key"), keyB},
                         {QStringLiteral("vector_stores"),
                          QJsonArray{store(QStringLiteral("vs_other"), QStringLiteral("Other"), 1700000000)}}}}}};
}

// Separators become "---" so that an expected list can show where the menu's sections break, for
// example {"P1", "---", "Add Profile"}.
QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

// Returns the first action whose text matches exactly, or nullptr if none does. Several callers
// trigger the result directly, so the label they pass must exist in the menu.
QAction *menuAction(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The sidebar over a profile with `key` on the fixture's server, selected and shown.
struct ShownSidebar
{
    // The profile is added in the member initializer, so it exists before it is selected. The
    // sheet is default-constructed before the body runs, so the sidebar made here can be given a
    // reference to it.
    ShownSidebar(ServiceFixture &fixture, const QString &key) : profile(fixture.addProfile(QStringLiteral("A"), key))
    {
        fixture.select(profile);
        sidebar = std::make_unique<ProfileSidebarView>(*fixture.vm, sheet);
        sidebar->show();
    }

    ApiProfile profile;
    ProfileEditorState sheet;
    // Declared last, so it is destroyed first, while the sheet it refers to still exists. The
    // fixture whose view model it uses must also outlive this struct, which is why callers declare
    // the fixture first.
    std::unique_ptr<ProfileSidebarView> sidebar;
};

// `count` stores of `profile`, each named as its id: `prefix` and a five-digit number.
QList<VectorStore> numberedStores(const ApiProfile &profile, const QString &prefix, qsizetype count)
{
    QList<VectorStore> stores;
    for (qsizetype i = 0; i < count; ++i) {
        VectorStore store;
        // The number is zero-padded to five digits in base 10. With prefix "vs_" and i = 7, the id
        // is "vs_00007", and the name is set to the same string.
        store.id = prefix + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        store.name = store.id;
        store.profileId = profile.id;
        stores.append(store);
    }
    return stores;
}

} // namespace

// QTest runs each private slot as a test case in declaration order. A slot ending in _data
// supplies the table of rows for the slot of the same name without that suffix.
class WindowSidebarTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Turns Qt accessibility on before any test runs, because many tests read names, roles and
    // states through QAccessibleInterface.
    void initTestCase() { QAccessible::setActive(true); }
    void storeDisplayName_isCutAfter1024Characters();
    void storeTotals_countFilesAndSize_data();
    void storeTotals_countFilesAndSize();

    void profileMenu_listsProfilesThenActions_data();
    void profileMenu_listsProfilesThenActions();
    void noProfileState_followsSelectedProfileIdNotCount();
    void menuItem_selectsProfileAndRenamesButton();
    void menuButton_keepsDefaultForUnknownId();
    void deletingSelectedProfile_showsNewSelection();
    void shown_loadsStoresOfEveryProfileOnce();
    void allFilesThenStore_movesHighlight();
    void copyVectorStoreId_putsIdOnClipboard();
    void sectionHeader_collapsesEntriesAndReportsState();
    void editorRequests_setModeThenShow_data();
    void editorRequests_setModeThenShow();
    void refresh_listsStoresOfEveryProfile();
    void loadingStores_coversSidebarWithOverlay();
    void keyboard_arrowsMoveFocusAndReturnSelects();
    void longStoreName_isElidedButReadWhole();
    void changedStores_rebuildOnlyFromTheFirstChange_data();
    void changedStores_rebuildOnlyFromTheFirstChange();
    void manyStores_rowsStopAtTheLimitAndSaySo();
    void manyStores_listReplacedWhileRowsAreMade();
    void accountTotal_showsOnceEveryPageIsListed();
    void accountTotal_followsUploadsDeletionsAndFailures();
};

void WindowSidebarTest::storeTotals_countFilesAndSize_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");
    // The expected strings use decimal units: 3,100,000 bytes becomes "3.1 MB", and 1,234,000,000
    // bytes in the third row becomes "1.23 GB".
    QTest::newRow("counted") << qint64(24) << qint64(3'100'000) << QStringLiteral("24 files \u00b7 3.1 MB");
    // A size under a kilobyte is still shown as "1 KB" here, and the count takes the singular
    // "file".
    QTest::newRow("one file") << qint64(1) << qint64(512) << QStringLiteral("1 file \u00b7 1 KB");
    QTest::newRow("grouped count") << qint64(3400) << qint64(1'234'000'000)
                                   << QStringLiteral("3,400 files \u00b7 1.23 GB");
    // A count of -1 tells the test to leave fileCount unset. A store without a file count yields
    // an empty string rather than "0 files".
    QTest::newRow("not counted") << qint64(-1) << qint64(0) << QString();
}

void WindowSidebarTest::storeTotals_countFilesAndSize()
{
    QFETCH(qint64, count);
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    // The default locale is pinned to US English, so the thousands separator in "3,400" is a comma
    // and the result does not depend on the machine's locale.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    VectorStore store{QStringLiteral("vs_1"), QStringLiteral("Docs"), {}, QUuid::createUuid(), QStringLiteral("A")};
    store.usageBytes = bytes;
    if (count >= 0)
        store.fileCount = count;
    const QString totals = ProfileSidebarView::storeTotals(store);
    // The previous default is restored before QCOMPARE, because a failing QCOMPARE returns from
    // the function and would otherwise leave the English default in place for later tests.
    QLocale::setDefault(before);
    QCOMPARE(totals, expected);
}

void WindowSidebarTest::profileMenu_listsProfilesThenActions_data()
{
    QTest::addColumn<int>("profileCount");
    QTest::addColumn<QStringList>("expected");
    // With no profiles, the menu still starts with a separator, and "Edit Current Profile" and its
    // separator are left out.
    QTest::newRow("none") << 0 << QStringList{QStringLiteral("---"), QStringLiteral("Add Profile")};
    QTest::newRow("one") << 1
                         << QStringList{QStringLiteral("P1"), QStringLiteral("---"), QStringLiteral("Add Profile"),
                                        QStringLiteral("---"), QStringLiteral("Edit Current Profile")};
    QTest::newRow("three") << 3
                           << QStringList{QStringLiteral("P1"),
                                          QStringLiteral("P2"),
                                          QStringLiteral("P3"),
                                          QStringLiteral("---"),
                                          QStringLiteral("Add Profile"),
                                          QStringLiteral("---"),
                                          QStringLiteral("Edit Current Profile")};
}

void WindowSidebarTest::profileMenu_listsProfilesThenActions()
{
    QFETCH(int, profileCount);
    QFETCH(QStringList, expected);
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    QList<ApiProfile> profiles;
    for (int i = 1; i <= profileCount; ++i)
        profiles.append(fixture.addProfile(QStringLiteral("P") + QString::number(i), keyA));
    // The last profile added is selected, so it is the one the loop below expects to carry the
    // icon.
    if (profileCount > 0)
        fixture.select(profiles.last());
    ProfileEditorState sheet;
    ProfileSidebarView sidebar(*fixture.vm, sheet);

    QCOMPARE(menuTexts(sidebar.profileMenu()), expected);
    // Only the selected profile carries the checkmark.
    for (const ApiProfile &profile : profiles) {
        QAction *item = menuAction(sidebar.profileMenu(), profile.name);
        QVERIFY(item);
        // A checkmark is shown as an action icon. The icon must be present exactly for the
        // selected profile and absent for all others.
        QCOMPARE(!item->icon().isNull(), profile.id == profiles.last().id);
    }
}

void WindowSidebarTest::noProfileState_followsSelectedProfileIdNotCount()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Work"), keyA);
    // The profile is added first and the selection is then cleared. This checks that the empty
    // state depends on the selected id, not on whether any profile exists.
    fixture.vm->setSelectedProfileId(std::nullopt);
    ProfileEditorState sheet;
    ProfileSidebarView sidebar(*fixture.vm, sheet);

    // A profile exists, but none is selected: the sidebar still invites to add one.
    QVERIFY(sidebar.noProfileState()->isVisibleTo(&sidebar));
    QVERIFY(!sidebar.filesHeader()->isVisibleTo(&sidebar));
    QVERIFY(!sidebar.editButton()->isEnabled());

    // Selecting after construction must update the existing sidebar in place: the empty state
    // hides, and both section headers and the edit button come back.
    fixture.select(profile);
    QVERIFY(!sidebar.noProfileState()->isVisibleTo(&sidebar));
    QVERIFY(sidebar.filesHeader()->isVisibleTo(&sidebar));
    QVERIFY(sidebar.storesHeader()->isVisibleTo(&sidebar));
    QVERIFY(sidebar.editButton()->isEnabled());
}

void WindowSidebarTest::menuItem_selectsProfileAndRenamesButton()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile first = fixture.addProfile(QStringLiteral("First"), keyA);
    const ApiProfile second = fixture.addProfile(QStringLiteral("Second"), keyB);
    fixture.select(first);
    ProfileEditorState sheet;
    ProfileSidebarView sidebar(*fixture.vm, sheet);
    sidebar.show();
    QCOMPARE(sidebar.profileMenuButton()->displayedText(), QStringLiteral("First"));

    // The action is triggered directly rather than by opening the popup. This exercises the same
    // slot without a visible menu.
    menuAction(sidebar.profileMenu(), QStringLiteral("Second"))->trigger();
    QCOMPARE(fixture.vm->selectedProfileId(), std::optional<QUuid>(second.id));
    QCOMPARE(sidebar.selectedProfile(), QStringLiteral("Second"));
    QCOMPARE(sidebar.profileMenuButton()->displayedText(), QStringLiteral("Second"));
    QAccessibleInterface *button = accessible(sidebar.profileMenuButton());
    // The button reports itself as ButtonMenu, and its accessible name follows the selected
    // profile's name.
    QCOMPARE(button->role(), QAccessible::ButtonMenu);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Second"));
    // The checkmark moved with the selection.
    QVERIFY(menuAction(sidebar.profileMenu(), QStringLiteral("First"))->icon().isNull());
    QVERIFY(!menuAction(sidebar.profileMenu(), QStringLiteral("Second"))->icon().isNull());
}

void WindowSidebarTest::menuButton_keepsDefaultForUnknownId()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Work"), keyA);
    fixture.select(profile);
    ProfileEditorState sheet;
    ProfileSidebarView sidebar(*fixture.vm, sheet);
    // Not yet shown: the name has not been resolved.
    QCOMPARE(sidebar.profileMenuButton()->displayedText(), QStringLiteral("Default"));
    // A random UUID matches no profile, so the name falls back to "Default". Selecting the real
    // profile again restores its name.
    fixture.vm->setSelectedProfileId(QUuid::createUuid());
    QCOMPARE(sidebar.selectedProfile(), QStringLiteral("Default"));
    fixture.select(profile);
    QCOMPARE(sidebar.selectedProfile(), QStringLiteral("Work"));
}

void WindowSidebarTest::deletingSelectedProfile_showsNewSelection()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile first = fixture.addProfile(QStringLiteral("First"), keyA);
    const ApiProfile second = fixture.addProfile(QStringLiteral("Second"), keyB);
    const ApiProfile third = fixture.addProfile(QStringLiteral("Third"), keyB);
    fixture.select(second);
    ProfileEditorState sheet;
    ProfileSidebarView sidebar(*fixture.vm, sheet);
    sidebar.show();
    QCOMPARE(sidebar.selectedProfile(), QStringLiteral("Second"));
    QCOMPARE(sidebar.previousProfilesCount(), 3);

    // Deleting the selected profile through the view model moves the selection to "First". The
    // button, the count and the menu all follow without any other call.
    fixture.vm->deleteProfile(second.id);
    QCOMPARE(fixture.vm->selectedProfileId(), std::optional<QUuid>(first.id));
    QCOMPARE(sidebar.profileMenuButton()->displayedText(), QStringLiteral("First"));
    QCOMPARE(sidebar.previousProfilesCount(), 2);
    // The first two menu entries are the remaining profiles in the order they were added. The
    // deleted one is gone from between them.
    QCOMPARE(menuTexts(sidebar.profileMenu()).mid(0, 2),
             (QStringList{QStringLiteral("First"), QStringLiteral("Third")}));
    // "Third" is only needed so that a profile remains after the deleted one in the menu order.
    Q_UNUSED(third)
}

void WindowSidebarTest::shown_loadsStoresOfEveryProfileOnce()
{
    // Uses the two-account seed from storesSeed, so both profiles have stores on the server.
    ServiceFixture fixture(storesSeed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile a = fixture.addProfile(QStringLiteral("A"), keyA);
    const ApiProfile b = fixture.addProfile(QStringLiteral("B"), keyB);
    fixture.select(a);
    ProfileEditorState sheet;
    ProfileSidebarView sidebar(*fixture.vm, sheet);
    // The capture starts after construction but before show(), so it records only the lines that
    // showing produces.
    LogCapture log;

    sidebar.show();
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Initial loading")),
             QStringList{QStringLiteral("DEBUG: Initial loading of all profiles from ContentView")});
    // show() marks both profiles as loaded synchronously. The rows themselves arrive
    // asynchronously, so they are waited for with QTRY.
    QCOMPARE(sidebar.loadedProfiles(), (QSet<QUuid>{a.id, b.id}));
    QTRY_COMPARE(sidebar.storeRows().size(), 2);
    QTRY_VERIFY(!fixture.vm->isLoadingStores());

    // Only the selected profile's stores, in list order (the service lists newest first); an unnamed
    // store shows its id.
    const QList<SidebarRow *> rows = sidebar.storeRows();
    QStringList listed;
    // vectorStores() holds the stores of every loaded profile. Filtering by profile id recovers
    // A's list in the order the view model keeps it.
    for (const VectorStore &store : fixture.vm->vectorStores()) {
        if (store.profileId == a.id)
            listed.append(store.id);
    }
    QCOMPARE(listed, (QStringList{QStringLiteral("vs_docs"), QStringLiteral("vs_unnamed")}));
    QCOMPARE(rows[0]->title(), QStringLiteral("Docs"));
    // The second line counts the store's files and their size as the service reported them.
    const QString totals = QStringLiteral("0 files \u00b7 0 KB");
    QCOMPARE(rows[0]->subtitle(), totals);
    QCOMPARE(rows[1]->title(), QStringLiteral("vs_unnamed"));
    QVERIFY(!sidebar.noStoresLabel()->isVisibleTo(&sidebar));
    QAccessibleInterface *row = accessible(rows[0]);
    QCOMPARE(row->role(), QAccessible::Button);
    QCOMPARE(row->text(QAccessible::Name), QStringLiteral("Docs"));
    // The accessible description joins the store id and its totals with ", ".
    QCOMPARE(row->text(QAccessible::Description), QStringLiteral("vs_docs, ") + totals);

    // Hiding and showing again must neither log another initial load nor send any request. The
    // server's request count is taken here and compared afterwards.
    const int listings = static_cast<int>(fixture.requests().size());
    sidebar.hide();
    log.clear();
    sidebar.show();
    QVERIFY(log.linesStartingWith(QStringLiteral("DEBUG: Initial loading")).isEmpty());
    QCOMPARE(static_cast<int>(fixture.requests().size()), listings);

    // The other profile's stores appear when it is selected.
    fixture.select(b);
    // B's stores were already loaded when the sidebar was first shown, so selecting B rebuilds the
    // rows at once without waiting.
    QCOMPARE(sidebar.storeRows().size(), 1);
    QCOMPARE(sidebar.storeRows().first()->title(), QStringLiteral("Other"));
}

void WindowSidebarTest::allFilesThenStore_movesHighlight()
{
    ServiceFixture fixture(storesSeed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile a = fixture.addProfile(QStringLiteral("A"), keyA);
    fixture.select(a);
    ProfileEditorState sheet;
    ProfileSidebarView sidebar(*fixture.vm, sheet);
    sidebar.show();
    QTRY_COMPARE(sidebar.storeRows().size(), 2);
    SidebarRow *docs = sidebar.storeRow(QStringLiteral("vs_docs"));
    QVERIFY(docs);

    QTest::mouseClick(docs, Qt::LeftButton);
    // A click selects the store in the view model and clears the "All Files" selection. The
    // highlight and the accessible selected state follow.
    QCOMPARE(fixture.vm->selectedVectorStore()->id, QStringLiteral("vs_docs"));
    QVERIFY(!fixture.vm->isProfileFilesSelected());
    QVERIFY(docs->isHighlighted());
    QVERIFY(!sidebar.allFilesRow()->isHighlighted());
    QVERIFY(accessible(docs)->state().selected);

    // The server record is cleared so that the check below only sees requests made after "All
    // Files" is clicked.
    fixture.server.resetRecord();
    QTest::mouseClick(sidebar.allFilesRow(), Qt::LeftButton);
    QVERIFY(!fixture.vm->selectedVectorStore().has_value());
    QVERIFY(fixture.vm->isProfileFilesSelected());
    QVERIFY(sidebar.allFilesRow()->isHighlighted());
    QVERIFY(!docs->isHighlighted());
    // Choosing "All Files" lists the account's files.
    const auto listedAccountFiles = [&fixture] {
        const QList<TestServer::Request> sent = fixture.requests();
        return std::any_of(sent.cbegin(), sent.cend(), [](const TestServer::Request &r) {
            return r.method == QStringLiteral("GET") && r.path == QStringLiteral("/v1/files");
        });
    };
    QTRY_VERIFY(listedAccountFiles());

    // A store still held by the view model is not highlighted while "All Files" is.
    fixture.vm->setSelectedVectorStore(fixture.vm->vectorStores().first());
    fixture.vm->setIsProfileFilesSelected(true);
    QVERIFY(!docs->isHighlighted());
    QVERIFY(sidebar.allFilesRow()->isHighlighted());
}

void WindowSidebarTest::copyVectorStoreId_putsIdOnClipboard()
{
    ServiceFixture fixture(storesSeed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile a = fixture.addProfile(QStringLiteral("A"), keyA);
    fixture.select(a);
    ProfileEditorState sheet;
    ProfileSidebarView sidebar(*fixture.vm, sheet);
    sidebar.show();
    QTRY_COMPARE(sidebar.storeRows().size(), 2);
    // The clipboard is filled with other text first, so the comparison below proves that the
    // action wrote the id.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));

    // The menu for a store holds exactly one action, and triggering it copies that store's id.
    QMenu *menu = sidebar.createStoreMenu(fixture.vm->vectorStores().first());
    QCOMPARE(menuTexts(menu), QStringList{QStringLiteral("Copy Vector Store ID")});
    menu->actions().first()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), fixture.vm->vectorStores().first().id);
}

void WindowSidebarTest::sectionHeader_collapsesEntriesAndReportsState()
{
    ServiceFixture fixture(storesSeed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile a = fixture.addProfile(QStringLiteral("A"), keyA);
    fixture.select(a);
    ProfileEditorState sheet;
    ProfileSidebarView sidebar(*fixture.vm, sheet);
    sidebar.show();
    QTRY_COMPARE(sidebar.storeRows().size(), 2);

    QAccessibleInterface *files = accessible(sidebar.filesHeader());
    QCOMPARE(files->text(QAccessible::Name), QStringLiteral("FILES"));
    // Both section headers start open. Clicking the files header hides the rows under it, leaves
    // the header visible, and flips the accessible state from expanded to collapsed.
    QVERIFY(files->state().expanded);
    QTest::mouseClick(sidebar.filesHeader(), Qt::LeftButton);
    QVERIFY(!sidebar.filesOpen());
    QVERIFY(!sidebar.allFilesRow()->isVisible());
    QVERIFY(sidebar.filesHeader()->isVisible());
    QVERIFY(files->state().collapsed);
    QVERIFY(!files->state().expanded);

    QAccessibleInterface *stores = accessible(sidebar.storesHeader());
    QCOMPARE(stores->text(QAccessible::Name), QStringLiteral("VECTOR STORES"));
    // The accessible press action closes the stores section just as a click does, and a later
    // click opens it again.
    stores->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!sidebar.storesOpen());
    QVERIFY(!sidebar.storeRows().first()->isVisible());
    QTest::mouseClick(sidebar.storesHeader(), Qt::LeftButton);
    QVERIFY(sidebar.storeRows().first()->isVisible());
}

void WindowSidebarTest::editorRequests_setModeThenShow_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("creating");
    QTest::addColumn<QStringList>("lines");
    // Each row names the control to use, the mode the sheet must be in when shown, and the debug
    // lines it must log.
    QTest::newRow("menu add") << QStringLiteral("menu add") << true
                              << QStringList{QStringLiteral("DEBUG: Set isCreatingNewProfile = true for Add Profile")};
    QTest::newRow("menu edit") << QStringLiteral("menu edit") << false
                               << QStringList{
                                      QStringLiteral("DEBUG: Set isCreatingNewProfile = false for Edit Profile")};
    // The gear button opens the editor for the current profile without logging the mode line.
    QTest::newRow("gear") << QStringLiteral("gear") << false << QStringList{};
}

void WindowSidebarTest::editorRequests_setModeThenShow()
{
    QFETCH(QString, control);
    QFETCH(bool, creating);
    QFETCH(QStringList, lines);
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    fixture.select(fixture.addProfile(QStringLiteral("Work"), keyA));
    ProfileEditorState sheet;
    // The sheet starts in the opposite mode, so a control that failed to set the mode would show
    // up as a wrong value.
    sheet.setIsCreatingNewProfile(!creating);
    ProfileSidebarView sidebar(*fixture.vm, sheet);
    // The mode is set before the sheet is asked for.
    bool modeWhenShown = !creating;
    // Records the mode at the moment the sheet's visibility changes. This proves that the mode is
    // set before the sheet is shown, not after.
    connect(&sheet, &ProfileEditorState::showingLoginSheetChanged, this,
            [&] { modeWhenShown = sheet.isCreatingNewProfile(); });
    LogCapture log;

    if (control == QStringLiteral("menu add"))
        menuAction(sidebar.profileMenu(), QStringLiteral("Add Profile"))->trigger();
    else if (control == QStringLiteral("menu edit"))
        menuAction(sidebar.profileMenu(), QStringLiteral("Edit Current Profile"))->trigger();
    else
        QTest::mouseClick(sidebar.editButton(), Qt::LeftButton);

    QVERIFY(sheet.showingLoginSheet());
    QCOMPARE(modeWhenShown, creating);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Set isCreatingNewProfile")), lines);
}

void WindowSidebarTest::refresh_listsStoresOfEveryProfile()
{
    ServiceFixture fixture(storesSeed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    fixture.select(fixture.addProfile(QStringLiteral("A"), keyA));
    fixture.addProfile(QStringLiteral("B"), keyB);
    ProfileEditorState sheet;
    ProfileSidebarView sidebar(*fixture.vm, sheet);
    // Both toolbar buttons expose names through accessibility, and Refresh reports the Button
    // role.
    QCOMPARE(accessible(sidebar.refreshButton())->text(QAccessible::Name), QStringLiteral("Refresh"));
    QCOMPARE(accessible(sidebar.editButton())->text(QAccessible::Name), QStringLiteral("Edit Profile"));
    QCOMPARE(accessible(sidebar.refreshButton())->role(), QAccessible::Button);

    QTest::mouseClick(sidebar.refreshButton(), Qt::LeftButton);
    // A refresh marks both profiles as loaded synchronously. The three stores from the two seeded
    // accounts then arrive asynchronously.
    QCOMPARE(sidebar.loadedProfiles().size(), 2);
    QTRY_COMPARE(fixture.vm->vectorStores().size(), 3);
    QStringList keys;
    for (const TestServer::Request &request : fixture.requests()) {
        if (request.path == QStringLiteral("/v1/vector_stores"))
            keys.append(QString::fromLatin1(request.header("Authorization")));
    }
    // The order of the two listings is not fixed, so the Authorization values are sorted before
    // comparing. Each profile's key must have been sent once as a bearer token.
    keys.sort();
    QCOMPARE(keys, (QStringList{QStringLiteral("Bearer ") + keyA, QStringLiteral("Bearer ") + keyB}));
}

void WindowSidebarTest::loadingStores_coversSidebarWithOverlay()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    ProfileEditorState sheet;
    ProfileSidebarView sidebar(*fixture.vm, sheet);
    // A fixed size gives the overlay a known rectangle to compare against.
    sidebar.resize(260, 500);
    sidebar.show();
    QVERIFY(!sidebar.loadingOverlay()->isVisible());
    fixture.vm->setIsLoadingStores(true);
    QVERIFY(sidebar.loadingOverlay()->isVisible());
    // The overlay covers the whole sidebar and carries its own accessible name.
    QCOMPARE(sidebar.loadingOverlay()->geometry(), sidebar.rect());
    QCOMPARE(accessible(sidebar.loadingOverlay())->text(QAccessible::Name), QStringLiteral("Loading stores..."));
    // Nothing under the overlay can be clicked.
    QVERIFY(sidebar.loadingOverlay()->isAncestorOf(sidebar.childAt(sidebar.rect().center())) ||
            sidebar.childAt(sidebar.rect().center()) == sidebar.loadingOverlay());
    // Clearing the loading flag hides the overlay again without any other call.
    fixture.vm->setIsLoadingStores(false);
    QVERIFY(!sidebar.loadingOverlay()->isVisible());
}

void WindowSidebarTest::keyboard_arrowsMoveFocusAndReturnSelects()
{
    ServiceFixture fixture(storesSeed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    fixture.select(fixture.addProfile(QStringLiteral("A"), keyA));
    ProfileEditorState sheet;
    ProfileSidebarView sidebar(*fixture.vm, sheet);
    sidebar.show();
    // Key clicks and focus changes need an active window, so the test waits for activation first.
    QVERIFY(QTest::qWaitForWindowActive(&sidebar));
    QTRY_COMPARE(sidebar.storeRows().size(), 2);

    // The clean-up views follow "All Files" in the files section.
    sidebar.allFilesRow()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), sidebar.notInAnyStoreRow());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), sidebar.failedToIndexRow());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), sidebar.storesHeader());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), sidebar.storeRows().first());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(fixture.vm->selectedVectorStore()->id, QStringLiteral("vs_docs"));
    // Four presses of Up walk back from the first store row through the stores header, "Failed to
    // index" and "Not in any store" to "All Files".
    for (int step = 0; step < 4; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), sidebar.allFilesRow());
    // Space selects "All Files", just as Return selected the store above.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(fixture.vm->isProfileFilesSelected());
    // Left closes the section from its header.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), sidebar.filesHeader());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QVERIFY(!sidebar.filesOpen());
}

void WindowSidebarTest::longStoreName_isElidedButReadWhole()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile profile = fixture.addProfile(QStringLiteral("A"), keyA);
    fixture.select(profile);
    ProfileEditorState sheet;
    ProfileSidebarView sidebar(*fixture.vm, sheet);
    // A narrow width forces the long name below to be elided.
    sidebar.resize(240, 400);
    sidebar.show();
    QTRY_VERIFY(!fixture.vm->isLoadingStores());
    VectorStore store;
    store.id = QStringLiteral("vs_long");
    store.name = QStringLiteral("Quarterly reports of every regional office since the company began");
    store.profileId = profile.id;
    // The list is set directly on the view model after loading finishes, so the single row is
    // built synchronously.
    fixture.vm->setVectorStores({store});
    QCOMPARE(sidebar.storeRows().size(), 1);
    SidebarRow *row = sidebar.storeRows().first();

    const QList<QLabel *> labels = row->findChildren<QLabel *>();
    // The shown label is found by its prefix, because its text is elided but still begins with the
    // name.
    const auto shown = std::find_if(labels.cbegin(), labels.cend(), [](const QLabel *label) {
        return label->text().startsWith(QStringLiteral("Quarterly"));
    });
    QVERIFY(shown != labels.cend());
    // Once laid out in the sidebar's width, the name ends in an ellipsis.
    QTRY_VERIFY((*shown)->text().endsWith(QChar(0x2026)));
    // The elided text fits the label's width. title() and the accessible name still carry the full
    // name.
    QVERIFY((*shown)->fontMetrics().horizontalAdvance((*shown)->text()) <= (*shown)->width());
    QCOMPARE(row->title(), store.name);
    QCOMPARE(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name), store.name);
}

void WindowSidebarTest::changedStores_rebuildOnlyFromTheFirstChange_data()
{
    // Each list replaces a, b, c; `keptRows` rows keep their widgets (and the focus on "a").
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("keptRows");
    // keptRows is the length of the common prefix of the old list a, b, c and the new list. The
    // rows in that prefix keep their widgets, and every row after it is made anew.
    QTest::newRow("grown by a page") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                    QStringLiteral("d"), QStringLiteral("e")}
                                     << 3;
    QTest::newRow("same") << QStringList{"a", "b", "c"} << 3;
    QTest::newRow("last gone") << QStringList{"a", "b"} << 2;
    // "B" keeps the id vs_b but changes the name, so the prefix stops after "a" and only one row
    // is kept.
    QTest::newRow("middle renamed") << QStringList{"a", "B", "c"} << 1;
    QTest::newRow("all new") << QStringList{"x", "y"} << 0;
    // An empty list keeps nothing and leaves no rows.
    QTest::newRow("emptied") << QStringList{} << 0;
}

void WindowSidebarTest::changedStores_rebuildOnlyFromTheFirstChange()
{
    QFETCH(QStringList, after);
    QFETCH(int, keptRows);
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile profile = fixture.addProfile(QStringLiteral("A"), keyA);
    fixture.select(profile);
    ProfileEditorState sheet;
    ProfileSidebarView sidebar(*fixture.vm, sheet);
    sidebar.show();
    QVERIFY(QTest::qWaitForWindowActive(&sidebar));
    QTRY_VERIFY(!fixture.vm->isLoadingStores());
    // Stores named like their ids, except a renamed one, which keeps the id of the name it replaces.
    const auto storesNamed = [&profile](const QStringList &names) {
        QList<VectorStore> stores;
        for (const QString &name : names) {
            VectorStore store;
            // The id is the lowercased name, so "B" gets the same id as "b". For example, "B"
            // yields id "vs_b" and name "B".
            store.id = QStringLiteral("vs_") + name.toLower();
            store.name = name;
            store.profileId = profile.id;
            stores.append(store);
        }
        return stores;
    };
    // The sidebar is first given a, b, c, and the focus is put on "a" so that the test can check
    // whether focus survives the change.
    fixture.vm->setVectorStores(storesNamed({"a", "b", "c"}));
    const QList<SidebarRow *> before = sidebar.storeRows();
    QCOMPARE(before.size(), 3);
    before.first()->setFocus();
    QTRY_VERIFY(before.first()->hasFocus());
    // QPointer clears itself when its row is deleted. A raw pointer could equal a new row made at
    // the same address.
    QList<QPointer<SidebarRow>> watched(before.cbegin(), before.cend());

    fixture.vm->setVectorStores(storesNamed(after));

    const QList<SidebarRow *> rows = sidebar.storeRows();
    QCOMPARE(rows.size(), after.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i]->title(), after[i]);
        // Through the guarded pointers: a new row may be made where a deleted one was.
        const bool kept = i < watched.size() && !watched[i].isNull() && rows[i] == watched[i].data();
        // A row counts as kept only if its old widget is still alive and sits at the same index.
        QCOMPARE(kept, i < keptRows);
    }
    // Rows that are not kept are gone, not left behind in the layout.
    for (qsizetype i = keptRows; i < watched.size(); ++i)
        QVERIFY(watched[i].isNull());
    // The focused first row survives whenever it is among the kept rows.
    if (keptRows > 0)
        QVERIFY(rows.first()->hasFocus());
    // Down walks the rows as they are now, and Tab reaches the last one before Refresh.
    if (!rows.isEmpty()) {
        rows.last()->setFocus();
        QTRY_VERIFY(rows.last()->hasFocus());
        // Tab from the last row reaches the Refresh button, and Backtab returns to that row. This
        // shows the tab order follows the rebuilt rows.
        QTest::keyClick(rows.last(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Refresh"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), rows.last());
    }
}

void WindowSidebarTest::manyStores_rowsStopAtTheLimitAndSaySo()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ShownSidebar shown(fixture, keyA);
    ProfileSidebarView &sidebar = *shown.sidebar;
    QTRY_VERIFY(!fixture.vm->isLoadingStores());
    // Rows are made in slices of storeRowsPerSlice up to maxStoreRows. Here the stores number five
    // more than that limit.
    const qsizetype limit = ProfileSidebarView::maxStoreRows;
    const QList<VectorStore> stores = numberedStores(shown.profile, QStringLiteral("vs_"), limit + 5);
    // The first rows come at once, the others in later turns of the event loop.
    fixture.vm->setVectorStores(stores.mid(0, limit));
    // Only the first slice exists right after the call. The rest are added in later event-loop
    // turns, which the QTRY below waits for.
    QCOMPARE(sidebar.storeRows().size(), ProfileSidebarView::storeRowsPerSlice);
    QVERIFY(!sidebar.moreStoresLabel()->isVisible());
    QTRY_COMPARE(sidebar.storeRows().size(), limit);
    QVERIFY(!sidebar.moreStoresLabel()->isVisible());
    for (qsizetype i = 0; i < limit; ++i)
        QCOMPARE(sidebar.storeRows().at(i)->title(), stores.at(i).name);
    SidebarRow *last = sidebar.storeRows().last();

    // Growing the list past the limit keeps every existing row, including the same last widget,
    // and only shows the note.
    fixture.vm->setVectorStores(stores);
    QCOMPARE(sidebar.storeRows().size(), limit);
    QCOMPARE(sidebar.storeRows().last(), last);
    QVERIFY(sidebar.moreStoresLabel()->isVisible());
    // The note formats both counts with the current locale, the number shown and the full count.
    QCOMPARE(sidebar.moreStoresLabel()->text(), QStringLiteral("Showing the first %1 of %2 vector stores")
                                                    .arg(QLocale().toString(limit), QLocale().toString(limit + 5)));

    // Closing the section hides the note with the rows; a shorter list takes it away.
    sidebar.storesHeader()->click();
    QVERIFY(!sidebar.moreStoresLabel()->isVisible());
    sidebar.storesHeader()->click();
    QVERIFY(sidebar.moreStoresLabel()->isVisible());
    // A list of three is under the limit, so the note hides and only three rows remain.
    fixture.vm->setVectorStores(stores.mid(0, 3));
    QCOMPARE(sidebar.storeRows().size(), 3);
    QVERIFY(!sidebar.moreStoresLabel()->isVisible());
}

void WindowSidebarTest::manyStores_listReplacedWhileRowsAreMade()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ShownSidebar shown(fixture, keyA);
    ProfileSidebarView &sidebar = *shown.sidebar;
    QTRY_VERIFY(!fixture.vm->isLoadingStores());
    const auto makeStores = [&shown](const QString &prefix, qsizetype count) {
        return numberedStores(shown.profile, prefix, count);
    };
    const qsizetype slice = ProfileSidebarView::storeRowsPerSlice;
    // The first list needs eight slices and the second three slices plus seven rows, so the second
    // is replaced while rows are still being made.
    const QList<VectorStore> first = makeStores(QStringLiteral("vs_old_"), 8 * slice);
    const QList<VectorStore> second = makeStores(QStringLiteral("vs_new_"), 3 * slice + 7);

    // The first list is still being given rows when the second replaces it; the store chosen in the
    // second list lies in a slice made later, and is highlighted when its row comes.
    fixture.vm->setVectorStores(first);
    // After the call only part of the first list has rows, which proves that it is still being
    // built when it is replaced.
    QVERIFY(sidebar.storeRows().size() < first.size());
    fixture.vm->setVectorStores(second);
    // Index 2 * slice + 3 lies in the third slice of the second list, whose row is made after this
    // call returns.
    const VectorStore chosen = second.at(2 * slice + 3);
    fixture.vm->setSelectedVectorStore(chosen);
    fixture.vm->setIsProfileFilesSelected(false);
    QTRY_COMPARE(sidebar.storeRows().size(), second.size());
    // Nothing more is added afterwards.
    QTest::qWait(50);
    QCOMPARE(sidebar.storeRows().size(), second.size());
    for (qsizetype i = 0; i < second.size(); ++i) {
        QCOMPARE(sidebar.storeRows().at(i)->title(), second.at(i).name);
        // Only the chosen store's row is highlighted, even though its row was made after the
        // selection was set.
        QCOMPARE(sidebar.storeRows().at(i)->isHighlighted(), second.at(i).id == chosen.id);
    }
    QVERIFY(!sidebar.moreStoresLabel()->isVisible());

    // A list that keeps the first stores (ending inside a group of rows) and changes the rest keeps
    // those rows as they are and makes the others anew.
    const qsizetype keep = slice + slice / 2;
    const QList<SidebarRow *> before = sidebar.storeRows();
    const QList<VectorStore> third = second.mid(0, keep) + makeStores(QStringLiteral("vs_third_"), 2 * slice);
    fixture.vm->setVectorStores(third);
    QTRY_COMPARE(sidebar.storeRows().size(), third.size());
    // The first keep rows are the same widgets as before. The stores after them are new and get
    // new rows.
    QCOMPARE(sidebar.storeRows().mid(0, keep), before.mid(0, keep));
    for (qsizetype i = 0; i < third.size(); ++i) {
        SidebarRow *row = sidebar.storeRows().at(i);
        QCOMPARE(row->title(), third.at(i).name);
        QVERIFY(row->isVisible());
        // Each row lies below the one before it.
        if (i > 0) {
            SidebarRow *previous = sidebar.storeRows().at(i - 1);
            // Each row's top lies at or below the previous row's bottom in sidebar coordinates, so
            // no new row overlaps a kept one.
            QVERIFY(row->mapTo(&sidebar, QPoint()).y() >= previous->mapTo(&sidebar, QPoint()).y() + previous->height());
        }
    }
}

void WindowSidebarTest::accountTotal_showsOnceEveryPageIsListed()
{
    // One file more than a page of the account listing holds.
    const QJsonObject seed{
        {QStringLiteral("accounts"),
         QJsonArray{QJsonObject{{QStringLiteral("key"), keyA},
                                {QStringLiteral("generate"), QJsonObject{{QStringLiteral("files"), 10001},
                                                                         {QStringLiteral("vector_stores"), 0}}}}}}};
    // The server generates 10001 files and no stores for keyA.
    ServiceFixture fixture(seed);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    qint64 bytes = 0;
    // The expected size is the sum of the bytes fields the server reports for every generated
    // file.
    for (const QJsonValue &file : fixture.server.accountState(keyA).value(QStringLiteral("files")).toArray())
        bytes += file.toObject().value(QStringLiteral("bytes")).toInteger();
    const ShownSidebar shown(fixture, keyA);
    QLabel *total = shown.sidebar->accountTotalLabel();

    // Listing the profile's files starts asynchronously, and the total stays hidden while it runs.
    fixture.vm->fetchProfileFiles(shown.profile.id, false);
    QVERIFY(!total->isVisible());
    // The long timeout allows for listing ten thousand files.
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.vm->isLoadingProfileFiles(), 20000);
    // The first page holds 10000 files, and hasMoreProfileFiles reports that one more remains.
    QCOMPARE(fixture.vm->profileFiles().size(), 10000);
    QVERIFY(fixture.vm->hasMoreProfileFiles());
    // A first page is no total of the account.
    QVERIFY(!total->isVisible());
    QVERIFY(total->text().isEmpty());

    // Loading the next page sets the load-more flag at once, and the total stays hidden until no
    // pages remain.
    fixture.vm->loadMoreProfileFiles();
    QVERIFY(fixture.vm->isLoadingMoreProfileFiles());
    QVERIFY(!total->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.vm->isLoadingMoreProfileFiles(), 20000);
    QVERIFY(!fixture.vm->hasMoreProfileFiles());
    QVERIFY(total->isVisible());
    // filesTotal builds the expected text from the count of 10001 and the summed bytes.
    QCOMPARE(total->text(), ProfileSidebarView::filesTotal(10001, bytes));
    // The header holds it, not the "All Files" row.
    QVERIFY(shown.sidebar->allFilesRow()->subtitle().isEmpty());
}

void WindowSidebarTest::accountTotal_followsUploadsDeletionsAndFailures()
{
    // Each file's created_at grows with its size, so the three seeded files get distinct values.
    const auto file = [](const QString &id, int bytes) {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("filename"), id + QStringLiteral(".txt")},
                           {QStringLiteral("bytes"), bytes},
                           {QStringLiteral("purpose"), QStringLiteral("assistants")},
                           {QStringLiteral("created_at"), 1700000000 + bytes}};
    };
    const QJsonObject seed{
        {QStringLiteral("accounts"),
         QJsonArray{QJsonObject{{QStringLiteral("key"), keyA},
                                {QStringLiteral("files"),
                                 QJsonArray{file(QStringLiteral("file-a"), 100), file(QStringLiteral("file-b"), 200),
                                            file(QStringLiteral("file-c"), 300)}}}}}};
    ServiceFixture fixture(seed);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ShownSidebar shown(fixture, keyA);
    QLabel *total = shown.sidebar->accountTotalLabel();
    fixture.vm->fetchProfileFiles(shown.profile.id, false);
    // The seed holds files of 100, 200 and 300 bytes, so the total reads 3 files and 600 bytes.
    QTRY_COMPARE(total->text(), ProfileSidebarView::filesTotal(3, 600));
    QVERIFY(total->isVisible());

    // An upload lists the account again; the new file counts.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile upload(dir.filePath(QStringLiteral("new.txt")));
    QVERIFY(upload.open(QIODevice::WriteOnly));
    upload.write(QByteArray(50, 'x'));
    upload.close();
    bool uploaded = false;
    // The upload callback gets true on success. After the account is listed again, the total
    // becomes 4 files and 600 + 50 = 650 bytes.
    fixture.vm->uploadProfileFile(upload.fileName(), QStringLiteral("assistants"),
                                  [&uploaded](bool ok) { uploaded = ok; });
    QTRY_VERIFY(uploaded);
    QTRY_COMPARE(total->text(), ProfileSidebarView::filesTotal(4, 650));

    // The delete flow drops the files it deleted from the list in place, without a new listing.
    bool deleted = false;
    fixture.vm->deleteProfileFile({QStringLiteral("file-b")}, [&deleted](bool ok) { deleted = ok; });
    QTRY_VERIFY(deleted);
    // The test removes file-b itself and sets the shorter list, the way the delete flow updates
    // the list in place.
    QList<ProfileFile> kept = fixture.vm->profileFiles();
    kept.removeIf([](const ProfileFile &f) { return f.id == QLatin1String("file-b"); });
    fixture.vm->setProfileFiles(kept);
    // The total is recomputed synchronously from the new list: 650 - 200 = 450 bytes over 3 files.
    QCOMPARE(total->text(), ProfileSidebarView::filesTotal(3, 450));

    // A failed listing leaves files on screen but no total that could be out of date.
    QVERIFY(fixture.server.setFaults(QJsonObject{
        {QStringLiteral("rules"), QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                                                         {QStringLiteral("path"), QStringLiteral("/v1/files")},
                                                         {QStringLiteral("fault"), QStringLiteral("status")},
                                                         {QStringLiteral("status"), 400}}}}}));
    // The fault rule makes every GET of /v1/files answer with status 400, and the view model
    // reports this through listingFailed.
    QSignalSpy failed(fixture.vm.get(), &ViewModel::listingFailed);
    fixture.vm->fetchProfileFiles(shown.profile.id, true);
    QVERIFY(failed.wait(10000));
    QVERIFY(!fixture.vm->isLoadingProfileFiles());
    QCOMPARE(fixture.vm->profileFiles().size(), 3);
    // The three files stay on screen, but the total is hidden and cleared because it could no
    // longer be confirmed.
    QVERIFY(!total->isVisible());
    QVERIFY(total->text().isEmpty());

    // Listed again, it is back.
    QVERIFY(fixture.server.setFaults(QJsonObject{}));
    // With the fault rules cleared, a fresh listing brings the same 3 files and 450 bytes back.
    fixture.vm->fetchProfileFiles(shown.profile.id, false);
    QTRY_COMPARE(total->text(), ProfileSidebarView::filesTotal(3, 450));
    QVERIFY(total->isVisible());
}

void WindowSidebarTest::storeDisplayName_isCutAfter1024Characters()
{
    VectorStore store;
    store.id = QStringLiteral("vs_long");
    store.name = QString(3000, QLatin1Char('s'));
    // A 3000-character name is cut to its first 1024 characters followed by an ellipsis.
    QCOMPARE(ProfileSidebarView::storeDisplayName(store), QString(1024, QLatin1Char('s')) + QChar(0x2026));
    store.name.clear();
    // An empty name falls back to the store's id.
    QCOMPARE(ProfileSidebarView::storeDisplayName(store), QStringLiteral("vs_long"));
}

// Creates the application object QTest needs for widgets, clipboard and accessibility, then runs
// every private slot of WindowSidebarTest.
QTEST_MAIN(WindowSidebarTest)
#include "window_sidebar.moc"

// The store actions of the main window driven as a user would: New Vector Store, Rename, Delete
// Vector Store with its confirmation, Show Contents, Save a Copy and the Search This Store panel.

#include "ServiceFixture.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/StoreActions.h"
#include "app/Translations.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/common/MessageBar.h"
#include "ui/common/MessageBarStack.h"
#include "ui/common/MessageBox.h"
#include "ui/window/MainContent.h"
#include "ui/window/NewStoreDialog.h"
#include "ui/window/ProfileSidebarView.h"
#include "ui/window/StoreContentDialog.h"
#include "ui/window/StoreSearchPanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFile>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {

// The account key the seeded service knows: the profile is created with it, and accountState(kKey)
// reads back what the service holds for that same account.
const QString kKey = QStringLiteral("sk-store-actions");

// Builds one seeded file entry; the purpose matters later, since the save-copy test expects
// file-c, the only "assistants" file, to be refused for download.
QJsonObject textFile(const QString &id, const QString &name, const QString &content, const QString &purpose)
{
    return {{"id", id}, {"filename", name}, {"purpose", purpose}, {"content", content}};
}

// vs_main holds a (apple x2), b (apple) and c (shared with vs_keep); an account file d is attached nowhere.
QJsonObject seed()
{
    // The contents are chosen for the search test: "apple" appears twice in alpha.txt, once in
    // beta.txt and not at all in gamma.txt, so a search ranks alpha first and beta second and
    // leaves gamma out.
    const QJsonArray files{textFile("file-a", "alpha.txt", "apple apple pie", "user_data"),
                           textFile("file-b", "beta.txt", "one apple", "user_data"),
                           textFile("file-c", "gamma.txt", "nothing\n\nto see", "assistants"),
                           textFile("file-d", "delta.txt", "delta text", "user_data")};
    // Links a file to a store as completed, with an attribute n that the search filter compares;
    // in vs_main file-a has n=1, file-b n=2 and file-c n=3, so the filter n gt 1 keeps b and c,
    // and only b also contains apple.
    auto attach = [](const QString &id, int n) {
        return QJsonObject{{"file_id", id}, {"status", "completed"}, {"attributes", QJsonObject{{"n", n}}}};
    };
    // vs_keep is listed before vs_main, so vs_main sits at index 1 of the service's array, which
    // the rename test reads with at(1); vs_keep also holds file-c, which keeps that file alive
    // when vs_main is deleted with its files.
    const QJsonArray stores{
        QJsonObject{
            {"id", "vs_keep"}, {"name", "Keep"}, {"created_at", 100}, {"files", QJsonArray{attach("file-c", 1)}}},
        QJsonObject{{"id", "vs_main"},
                    {"name", "Main"},
                    {"created_at", 200},
                    {"files", QJsonArray{attach("file-a", 1), attach("file-b", 2), attach("file-c", 3)}}}};
    // A single account whose key matches kKey, carrying both the four files and the two stores.
    return {{"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"files", files}, {"vector_stores", stores}}}}};
}

// Sorts the collected ids so comparisons do not depend on the order the service returns; an object
// without an id contributes an empty string rather than being skipped.
QStringList idsIn(const QJsonArray &objects)
{
    QStringList ids;
    for (const QJsonValue &object : objects)
        ids.append(object.toObject().value("id").toString());
    ids.sort();
    return ids;
}

// Matches on the store id, not its name, and returns a copy from the view model's current list, so
// each call sees the latest state; nullopt means the store is not listed, which the delete tests
// use to mean gone.
std::optional<VectorStore> storeNamed(const ViewModel &vm, const QString &id)
{
    for (const VectorStore &store : vm.vectorStores()) {
        if (store.id == id)
            return store;
    }
    return std::nullopt;
}

// Returns the first visible top-level message box, or nullptr while none is shown, so it can sit
// inside QTRY_VERIFY and wait for a box that opens later.
QMessageBox *openMessageBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// The same search for any dialog type via qobject_cast; hidden dialogs of that type are skipped,
// so a previously closed one is not returned.
template <typename T> T *openDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<T *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The application with the profile selected and the stores listed.
struct Bench
{
    // The fixture is declared before app, so it is constructed first and its environment is ready
    // when the application reads its config, and it is destroyed after the application. The
    // profile points at the fixture's server and is set and selected before start().
    Bench() : fixture(seed()), app(fixture.env.config())
    {
        ViewModel &vm = app.viewModel();
        profile = ApiProfile::create(QStringLiteral("Work"), kKey, fixture.server.baseUrlText());
        vm.setProfiles({profile});
        vm.setSelectedProfileId(profile.id);
        app.start();
    }

    // Starts the store fetch and waits only for the window; the fetch finishes asynchronously,
    // which is why each test still waits with QTRY for vs_main to appear.
    bool ready()
    {
        ViewModel &vm = app.viewModel();
        vm.fetchVectorStores(profile.id);
        return QTest::qWaitForWindowExposed(&app.mainWindow());
    }

    // Passes nullopt when the id is not yet listed, so call it only after the stores are loaded;
    // it also leaves the account-files view so the store's own files are shown.
    void showStore(const QString &id)
    {
        ViewModel &vm = app.viewModel();
        vm.setSelectedVectorStore(storeNamed(vm, id));
        vm.setIsProfileFilesSelected(false);
    }

    // Both accessors dereference pointers from the main window, so they are used only after the
    // window has been built by start().
    StoreActions &actions() { return *app.mainWindow().storeActions(); }
    MessageBarStack &bars() { return *app.mainWindow().mainContent()->messageBars(); }

    ServiceFixture fixture;
    Application app;
    ApiProfile profile;
};

} // namespace

class AppStoreActionsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // As the application starts: the catalogue for the locale, or the English one with its plural forms.
    void initTestCase() { QVERIFY(Translations::install(*QCoreApplication::instance())); }
    // Clears any answer queued with setNextAnswer, so a leftover answer cannot silently confirm or
    // cancel a box in the next test.
    void cleanup() { MessageBox::clearNextAnswer(); }

    void storeMenu_offersTheStoreItems()
    {
        Bench bench;
        QVERIFY(bench.ready());
        QTRY_VERIFY(storeNamed(bench.app.viewModel(), "vs_main"));
        QMenu *menu = bench.app.mainWindow().mainContent()->sidebar()->createStoreMenu(
            *storeNamed(bench.app.viewModel(), "vs_main"));
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts.append(action->text());
        for (const char *item :
             {"Search This Store", "Rename\u2026", "Delete Vector Store\u2026", "New Vector Store\u2026"})
            QVERIFY2(texts.contains(item), qPrintable(texts.join(", ")));
        // The three shortcuts are checked on the shared actions, the same ones the menu offers.
        QCOMPARE(bench.actions().newStoreAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
        QCOMPARE(bench.actions().searchAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
        QCOMPARE(bench.actions().renameAction()->shortcut(), QKeySequence(Qt::Key_F2));
    }

    void newStore_withSelectedFilesAndExpiry_appearsSelected()
    {
        Bench bench;
        QVERIFY(bench.ready());
        ViewModel &vm = bench.app.viewModel();
        // Switching to the account files puts the table in profile mode, where the selected file
        // ids are what the new-store dialog offers to attach.
        vm.setIsProfileFilesSelected(true);
        vm.fetchProfileFiles(bench.profile.id, false);
        QTRY_COMPARE(vm.profileFiles().size(), 4);
        ColumnFileView *table = bench.app.mainWindow().fileView();
        QTRY_VERIFY(table->isProfileMode());
        table->setSelectedFileIds({"file-a", "file-d"});

        bench.actions().newStoreAction()->trigger();
        NewStoreDialog *dialog = bench.actions().newStoreDialog();
        QVERIFY(dialog);
        // The attach box starts checked because two files are selected in the table.
        QVERIFY(dialog->attachBox()->isChecked());
        QVERIFY(!dialog->buttons()->buttons().isEmpty());
        // The padded name comes back trimmed, as "Fresh store", both in the view model and on the
        // service.
        dialog->nameField()->setText("  Fresh store ");
        dialog->expiryBox()->setChecked(true);
        dialog->expiryDaysField()->setValue(9);
        dialog->accept();

        QTRY_VERIFY(vm.selectedVectorStore() && vm.selectedVectorStore()->name == QLatin1String("Fresh store"));
        QVERIFY(!vm.isProfileFilesSelected());
        // The view model lists the new store first, while the service appended it last, which is
        // why the service side reads stores.last().
        QCOMPARE(vm.vectorStores().first().name, QStringLiteral("Fresh store"));
        const QJsonArray stores = bench.fixture.server.accountState(kKey).value("vector_stores").toArray();
        const QJsonObject fresh = stores.last().toObject();
        QCOMPARE(fresh.value("name").toString(), QStringLiteral("Fresh store"));
        // Only the two selected files are attached, and the expiry of 9 days reaches the request.
        QCOMPARE(idsIn(fresh.value("files").toArray()), (QStringList{"file-a", "file-d"}));
        QCOMPARE(fresh.value("expires_after").toObject().value("days").toInt(), 9);
    }

    void rename_isShownAtOnceAndRevertedWhenRefused_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("confirmed") << false;
        QTest::newRow("refused") << true;
    }

    void rename_isShownAtOnceAndRevertedWhenRefused()
    {
        QFETCH(bool, refused);
        Bench bench;
        QVERIFY(bench.ready());
        ViewModel &vm = bench.app.viewModel();
        QTRY_VERIFY(storeNamed(vm, "vs_main"));
        bench.showStore("vs_main");
        // The answer is held a moment, so the name can be seen before it comes.
        QJsonObject rule{{"method", "POST"}, {"path", "/v1/vector_stores/vs_main"}, {"latency_ms", 300}};
        // A refusal adds a 403 status to the same rule, so both rows keep the 300 ms delay.
        if (refused) {
            rule.insert("fault", "status");
            rule.insert("status", 403);
        }
        QVERIFY(bench.fixture.server.setFaults({{"rules", QJsonArray{rule}}}));
        bench.actions().renameAction()->trigger();
        QInputDialog *dialog = openDialog<QInputDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->textValue(), QStringLiteral("Main"));
        dialog->setTextValue("Renamed");
        dialog->accept();
        // Checked at once, without QTRY, while the held answer is still pending: the new name is
        // shown before the service replies.
        QCOMPARE(storeNamed(vm, "vs_main")->name, QStringLiteral("Renamed"));
        if (refused) {
            // On the 403 the name returns to "Main" and an error bar keyed "store" explains it.
            QTRY_COMPARE(storeNamed(vm, "vs_main")->name, QStringLiteral("Main"));
            QVERIFY(bench.bars().bar("store"));
            QCOMPARE(bench.bars().bar("store")->kind(), MessageBar::Kind::Error);
            QVERIFY(bench.bars().bar("store")->text().contains("could not be renamed"));
        } else {
            // Index 1 is vs_main by the seed's order; a successful rename leaves no "store" bar.
            QTRY_COMPARE(
                bench.fixture.server.accountState(kKey).value("vector_stores").toArray().at(1).toObject().value("name"),
                QJsonValue("Renamed"));
            QCOMPARE(storeNamed(vm, "vs_main")->name, QStringLiteral("Renamed"));
            QVERIFY(!bench.bars().bar("store"));
        }
    }

    void deleteStore_confirmationTellsWhatIsKept_andDeletesWithFiles()
    {
        Bench bench;
        QVERIFY(bench.ready());
        ViewModel &vm = bench.app.viewModel();
        QTRY_VERIFY(storeNamed(vm, "vs_main"));
        // The account files are loaded first so the list can be checked after the delete removes
        // files from it.
        vm.fetchProfileFiles(bench.profile.id, false);
        QTRY_COMPARE(vm.profileFiles().size(), 4);
        bench.showStore("vs_main");
        bench.actions().deleteAction()->trigger();
        QMessageBox *box = nullptr;
        // The double parentheses allow the assignment inside QTRY_VERIFY while it waits for the
        // box to open.
        QTRY_VERIFY((box = openMessageBox()));
        QVERIFY2(box->text().contains(QStringLiteral("\u201cMain\u201d")), qPrintable(box->text()));
        // vs_main holds three files: a, b and c.
        QVERIFY2(box->text().contains(QStringLiteral("3 files")), qPrintable(box->text()));
        // Each count in its own plural form, from the English catalogue.
        QVERIFY2(
            box->informativeText().contains(QStringLiteral("2 files are deleted from the account.")) &&
                box->informativeText().contains(QStringLiteral("1 file stays because other stores still hold it")) &&
                box->informativeText().contains(QStringLiteral("Keep")),
            qPrintable(box->informativeText()));
        // Checking the box requests the files' deletion too; the destructive button then confirms.
        QVERIFY(box->checkBox());
        QCOMPARE(box->checkBox()->text(), QStringLiteral("Also delete its files from the account"));
        box->checkBox()->setChecked(true);
        MessageBox::button(box, QMessageBox::DestructiveRole)->click();

        QTRY_VERIFY(!storeNamed(vm, "vs_main"));
        // Waits for the delete to finish before reading the service, since removing the store from
        // the list can happen earlier.
        QTRY_VERIFY(!bench.actions().isDeleting());
        const QJsonObject state = bench.fixture.server.accountState(kKey);
        QCOMPARE(idsIn(state.value("vector_stores").toArray()), QStringList{"vs_keep"});
        // file-a and file-b are gone; file-c stays because vs_keep holds it, and file-d was never
        // attached to a store.
        QCOMPARE(idsIn(state.value("files").toArray()), (QStringList{"file-c", "file-d"}));
        // The account's list shown no longer holds the deleted files.
        QStringList listed;
        for (const ProfileFile &file : vm.profileFiles())
            listed.append(file.id);
        listed.sort();
        QCOMPARE(listed, (QStringList{"file-c", "file-d"}));
        QVERIFY(bench.bars().bar("store"));
        QCOMPARE(bench.bars().bar("store")->kind(), MessageBar::Kind::Success);
    }

    void deleteStore_cancelledOrRefused_leavesTheStore_data()
    {
        // The cancelled row answers Reject and sends nothing; the refused row confirms and meets
        // the 403 fault.
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancelled") << false;
        QTest::newRow("refused") << true;
    }

    void deleteStore_cancelledOrRefused_leavesTheStore()
    {
        QFETCH(bool, confirm);
        Bench bench;
        QVERIFY(bench.ready());
        ViewModel &vm = bench.app.viewModel();
        QTRY_VERIFY(storeNamed(vm, "vs_main"));
        bench.showStore("vs_main");
        QVERIFY(bench.fixture.server.setFaults({{"rules", QJsonArray{QJsonObject{{"method", "DELETE"},
                                                                                 {"path", "/v1/vector_stores/vs_main"},
                                                                                 {"fault", "status"},
                                                                                 {"status", 403}}}}}));
        // The preset answer replaces the shown box, so the delete goes ahead without any click.
        MessageBox::setNextAnswer(confirm ? QMessageBox::DestructiveRole : QMessageBox::RejectRole);
        bench.actions().deleteAction()->trigger();
        QTRY_VERIFY(!bench.actions().isDeleting());
        QVERIFY(storeNamed(vm, "vs_main"));
        // Both rows leave the service as seeded: two stores and four files.
        QCOMPARE(bench.fixture.server.accountState(kKey).value("vector_stores").toArray().size(), 2);
        QCOMPARE(bench.fixture.server.accountState(kKey).value("files").toArray().size(), 4);
        if (confirm) {
            QTRY_VERIFY(bench.bars().bar("store"));
            QCOMPARE(bench.bars().bar("store")->kind(), MessageBar::Kind::Error);
            QVERIFY(bench.bars().bar("store")->text().contains(QStringLiteral("was not deleted")));
        } else {
            // Cancelling reports nothing, so no "store" bar appears.
            QVERIFY(!bench.bars().bar("store"));
        }
    }

    void showContents_showsTheIndexedTextSelectable()
    {
        Bench bench;
        QVERIFY(bench.ready());
        ViewModel &vm = bench.app.viewModel();
        QTRY_VERIFY(storeNamed(vm, "vs_main"));
        bench.showStore("vs_main");
        // file-c is in vs_main; its blank line must survive into the read-only view unchanged.
        bench.actions().showContents("file-c");
        StoreContentDialog *dialog = bench.actions().contentDialog();
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->textView()->toPlainText(), QStringLiteral("nothing\n\nto see"));
        QVERIFY(dialog->textView()->isReadOnly());
        QVERIFY(dialog->textView()->textInteractionFlags() & Qt::TextSelectableByMouse);

        // file-d is attached to no store, so reading it through vs_main ends in the dialog's
        // "could not be read" status.
        bench.actions().showContents("file-d");
        QTRY_VERIFY(bench.actions().contentDialog()->statusLabel()->text().contains("could not be read"));
    }

    void saveCopy_writesTheFileOrShowsTheRefusal_data()
    {
        QTest::addColumn<QString>("fileId");
        QTest::addColumn<QString>("expected");
        // file-a has purpose user_data and saves its content; file-c has purpose assistants and is
        // refused, and its empty expected value marks the refused row.
        QTest::newRow("saved") << "file-a"
                               << "apple apple pie";
        QTest::newRow("refused") << "file-c" << QString();
    }

    void saveCopy_writesTheFileOrShowsTheRefusal()
    {
        QFETCH(QString, fileId);
        QFETCH(QString, expected);
        Bench bench;
        QVERIFY(bench.ready());
        QTemporaryDir dir;
        const QString path = dir.filePath("copy.txt");
        // Presets the destination so saveCopy writes there without asking for a path.
        StoreActions::setNextSavePath(path);
        bench.actions().saveCopy(fileId);
        // Waits past the Information bar to the final result, either success or error.
        QTRY_VERIFY(bench.bars().bar("copy") && bench.bars().bar("copy")->kind() != MessageBar::Kind::Information);
        if (expected.isEmpty()) {
            QCOMPARE(bench.bars().bar("copy")->kind(), MessageBar::Kind::Error);
            QVERIFY2(bench.bars().bar("copy")->text().contains("Not allowed to download files of purpose: assistants"),
                     qPrintable(bench.bars().bar("copy")->text()));
            // A refused download writes no file at all, not even an empty one.
            QVERIFY(!QFile::exists(path));
        } else {
            QCOMPARE(bench.bars().bar("copy")->kind(), MessageBar::Kind::Success);
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), expected.toUtf8());
        }
    }

    void searchPanel_searchesWithOptionsAndSelectsTheFile()
    {
        Bench bench;
        QVERIFY(bench.ready());
        ViewModel &vm = bench.app.viewModel();
        QTRY_VERIFY(storeNamed(vm, "vs_main"));
        vm.fetchProfileFiles(bench.profile.id, false);
        QTRY_COMPARE(vm.profileFiles().size(), 4);
        bench.showStore("vs_main");
        // vs_main lists its three files a, b and c.
        QTRY_COMPARE(vm.files().size(), 3);

        // The shortcut, as the keyboard sends it to the active main window.
        MainWindow &window = bench.app.mainWindow();
        // The shortcut goes to the active window only, so the window is activated and the wait
        // confirms it before the key is sent.
        QApplication::setActiveWindow(&window);
        QTRY_VERIFY(window.isActiveWindow());
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QDockWidget *dock = bench.actions().searchDock();
        QTRY_VERIFY(dock->isVisible());
        QCOMPARE(dock->accessibleName(), QStringLiteral("Search This Store"));
        StoreSearchPanel *panel = bench.actions().searchPanel();
        // Defaults to 10 results in a range of 1 to 50; the search button stays disabled while the
        // query is empty.
        QCOMPARE(panel->maxResultsField()->value(), 10);
        QCOMPARE(panel->maxResultsField()->minimum(), 1);
        QCOMPARE(panel->maxResultsField()->maximum(), 50);
        QVERIFY(!panel->searchButton()->isEnabled());
        // The capitalised query still finds the lowercase "apple" in two files, alpha.txt first
        // with two hits.
        panel->queryField()->setText("Apple");
        panel->searchButton()->click();
        QTRY_COMPARE(panel->resultList()->count(), 2);
        // Names from the account listing, best first.
        QVERIFY(panel->resultList()->item(0)->text().startsWith("alpha.txt"));
        QVERIFY(panel->resultList()->item(1)->text().startsWith("beta.txt"));
        // The top result selects file-a in the file view, and its chunk is shown highlighted.
        QTRY_VERIFY(bench.app.mainWindow().fileView()->selectedFileIds() == QSet<QString>{"file-a"});
        QVERIFY(panel->chunkView()->toHtml().contains("background-color"));
        QCOMPARE(panel->chunkView()->toPlainText().trimmed(), QStringLiteral("apple apple pie"));

        // Moving to the second result moves the file selection to file-b.
        panel->resultList()->setCurrentRow(1);
        QTRY_VERIFY(bench.app.mainWindow().fileView()->selectedFileIds() == QSet<QString>{"file-b"});

        // The filter n gt 1, 5 results and query rewriting all reach the request body, which is
        // read from the service's last request.
        panel->filterKeyField()->setText("n");
        panel->comparisonField()->setCurrentIndex(panel->comparisonField()->findData("gt"));
        panel->filterValueField()->setText("1");
        panel->maxResultsField()->setValue(5);
        panel->rewriteBox()->setChecked(true);
        panel->searchButton()->click();
        QTRY_COMPARE(panel->resultList()->count(), 1);
        QVERIFY(panel->resultList()->item(0)->text().startsWith("beta.txt"));
        const QJsonObject body = QJsonDocument::fromJson(bench.fixture.server.requests().last().body).object();
        QCOMPARE(body.value("max_num_results").toInt(), 5);
        QCOMPARE(body.value("rewrite_query").toBool(), true);
        QCOMPARE(body.value("filters").toObject().value("type").toString(), QStringLiteral("gt"));

        // The filter key is cleared, and the wildcard rule answers 404 for any store's search.
        panel->filterKeyField()->clear();
        QVERIFY(bench.fixture.server.setFaults(
            {{"rules",
              QJsonArray{QJsonObject{{"path", "/v1/vector_stores/*/search"}, {"fault", "status"}, {"status", 404}}}}}));
        panel->searchButton()->click();
        QTRY_VERIFY(panel->statusLabel()->text().contains("The search failed"));
        // A failed search also clears the old results.
        QCOMPARE(panel->resultList()->count(), 0);
    }

    void highlighted_marksWholeWordsAndEscapes()
    {
        // The matching ignores case and whole words only: "Apple" and "apple" get spans,
        // "pineapple" does not, so there are two spans, and the tags in the text come out escaped.
        const QString html = StoreSearchPanel::highlighted("Apple <b>pineapple</b> apple", {"apple"}, Qt::yellow);
        QCOMPARE(html.count("<span"), 2);
        QVERIFY(html.contains("&lt;b&gt;pineapple&lt;/b&gt;"));
    }
};

// QTEST_MAIN creates the QApplication that the widgets and the top-level window lookups need.
QTEST_MAIN(AppStoreActionsTest)
#include "app_storeactions.moc"

/*
 * Tests the toolbar's filter field and what a ColumnFileView does while a filter is set: which
 * rows show, how the count and total labels read, how the selection is trimmed, how the text
 * survives paging, sorting and view switches, and what keyboard shortcuts, the context menu and
 * the delete flow act on. init puts the table in a real top-level widget, which owns it, and lists
 * five account files of one profile with distinct creation times, so the newest-first order is
 * file-1 to file-5. Tests type through QTest key events, driving the field the way a user does,
 * and the focus tests show and activate the window first.
 */
#include "ProfileTestEnvironment.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/browser/FileListView.h"
#include "ui/browser/FileTableModel.h"
#include "ui/browser/FileViewToolbar.h"
#include "ui/browser/flows/BatchDeleteFlow.h"
#include "ui/browser/flows/FileBrowserFlows.h"
#include "viewmodel/ViewModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Profile whose files are listed; profileB is used only to switch away and back.
const QUuid profileA = QUuid::fromString(QStringLiteral("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));
const QUuid profileB = QUuid::fromString(QStringLiteral("{6f1c2a10-8d2e-4b7a-9a51-3c2d1e0f4b88}"));

// Every file defaults to 1000 bytes, which is why five rows total "5 KB" and three total "3 KB";
// created is in seconds since the epoch and sets the row order.
ProfileFile profileFile(const QString &id, const QString &name, const QString &purpose, qint64 created,
                        qint64 bytes = 1000)
{
    return ProfileFile{id,    name,    purpose, QStringLiteral("file"), QDateTime::fromSecsSinceEpoch(created, Qt::UTC),
                       bytes, profileA};
}

VectorFile vectorFile(const QString &id, const QString &status, qint64 created)
{
    // Store files of "vs_1", all 10 bytes, differing only in id, status and creation time.
    return VectorFile{id, id, {}, QStringLiteral("vs_1"), QDateTime::fromSecsSinceEpoch(created, Qt::UTC), status, 10};
}

QList<ProfileFile> firstPage()
{
    // Creation times 60, 50 and 40; file-1 and file-3 hold "report" in different case.
    return {profileFile("file-1", "report-a.pdf", "assistants", 60), profileFile("file-2", "notes.txt", "batch", 50),
            profileFile("file-3", "Report-b.pdf", "batch", 40)};
}

QList<ProfileFile> secondPage()
{
    // Creation times 30 and 20, so this page sorts after the first; file-5 holds "REPORT" in
    // capitals.
    return {profileFile("file-4", "summary.md", "assistants", 30),
            profileFile("file-5", "old REPORT.txt", "vision", 20)};
}

QSet<QString> setOf(const QStringList &ids)
{
    // Selections are compared as sets, so their order does not matter.
    return QSet<QString>(ids.cbegin(), ids.cend());
}

} // namespace

// The filter field and what the table does with a filter: which rows show, what a selection may hold,
// what the actions reach, and how the keys behave.
class BrowserFilter final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void typing_narrowsRowsAndCounts();
    void kindMenu_narrowsByPurposeAndStatus_data();
    void kindMenu_narrowsByPurposeAndStatus();
    void filter_prunesHiddenSelection();
    void nextPage_keepsFilter();
    void filter_keptPerViewClearedOnProfileSwitch();
    void ctrlF_focusesField_escapeClearsAndFocusesTable();
    void backspaceInField_editsTextNotSelection();
    void actions_reachShownRowsOnly();

private:
    void showWindow();
    void typeFilter(const QString &text);

    std::unique_ptr<ProfileTestEnvironment> m_environment;
    std::unique_ptr<ViewModel> m_viewModel;
    std::unique_ptr<QWidget> m_window;
    // Raw pointer, because the window is the table's parent and deletes it.
    ColumnFileView *m_table = nullptr;
};

void BrowserFilter::init()
{
    m_environment = std::make_unique<ProfileTestEnvironment>();
    m_viewModel = std::make_unique<ViewModel>(m_environment->config());
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_table = new ColumnFileView(*m_viewModel, m_window.get());
    layout->addWidget(m_table);
    m_window->resize(900, 500);
    m_viewModel->setIsProfileFilesSelected(true);
    m_viewModel->setSelectedProfileId(profileA);
    // Both pages are handed over as one listing, so all five rows show without paging.
    m_viewModel->setProfileFiles(firstPage() + secondPage());
}

void BrowserFilter::cleanup()
{
    // Destroying the window deletes the table first, while the view model it was built on still
    // exists.
    m_window.reset();
    m_viewModel.reset();
    m_environment.reset();
}

void BrowserFilter::showWindow()
{
    m_window->show();
    m_window->activateWindow();
    // Key events and focus only reach widgets of an active window, so the focus tests wait for it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void BrowserFilter::typeFilter(const QString &text)
{
    QLineEdit *field = m_table->toolbar()->filterField();
    // Clearing first makes each call replace the text instead of appending to it.
    field->clear();
    // Typed key by key, so the field's text-change handling runs for each character.
    QTest::keyClicks(field, text);
}

void BrowserFilter::typing_narrowsRowsAndCounts()
{
    FileViewToolbar *toolbar = m_table->toolbar();
    QLineEdit *field = toolbar->filterField();
    QCOMPARE(field->accessibleName(), QStringLiteral("Filter"));
    QCOMPARE(field->placeholderText(), QStringLiteral("Filter by name or ID"));
    // With no filter the count label is hidden and the total covers every row.
    QVERIFY(toolbar->countLabel()->isHidden());
    QCOMPARE(toolbar->totalLabel()->text(), QStringLiteral("5 KB"));

    // Newest first: file-1, file-3 and file-5 hold "report" in any case.
    typeFilter(QStringLiteral("rEpOrT"));
    // The match ignores case, so "rEpOrT" finds report-a.pdf, Report-b.pdf and old REPORT.txt.
    QCOMPARE(m_table->sortedFileIds(), (QStringList{"file-1", "file-3", "file-5"}));
    QVERIFY(!toolbar->countLabel()->isHidden());
    // The count reads as shown rows "of" all listed rows.
    QCOMPARE(toolbar->countLabel()->text(), QStringLiteral("3 of 5"));
    // The total follows the shown rows: 3 × 1000 bytes.
    QCOMPARE(toolbar->totalLabel()->text(), QStringLiteral("3 KB"));

    // One more letter narrows; an id matches too.
    QTest::keyClicks(field, QStringLiteral("-b"));
    QCOMPARE(m_table->sortedFileIds(), QStringList{"file-3"});
    // No name contains "file-4", so the id alone makes the match, again ignoring case.
    typeFilter(QStringLiteral("FILE-4"));
    QCOMPARE(m_table->sortedFileIds(), QStringList{"file-4"});
    QCOMPARE(toolbar->countLabel()->text(), QStringLiteral("1 of 5"));

    field->clear();
    QCOMPARE(m_table->sortedFileIds().size(), 5);
    // An empty field turns the filter off, so the count label hides again.
    QVERIFY(toolbar->countLabel()->isHidden());
}

void BrowserFilter::kindMenu_narrowsByPurposeAndStatus_data()
{
    QTest::addColumn<bool>("storeMode");
    // offered is the list of checkable entries in menu order, chosen the entries ticked in turn,
    // and expected the rows shown afterwards.
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("one purpose") << false << QStringList{"assistants", "batch", "vision"} << QStringList{"batch"}
                                 << QStringList{"file-2", "file-3"};
    // Two purposes show the files of either: vision file-5 and assistants file-1 and file-4,
    // newest first.
    QTest::newRow("two purposes") << false << QStringList{"assistants", "batch", "vision"}
                                  << QStringList{"vision", "assistants"} << QStringList{"file-1", "file-4", "file-5"};
    // In the store view the menu lists statuses instead, and only v2 failed.
    QTest::newRow("one status") << true << QStringList{"completed", "failed", "in_progress"} << QStringList{"failed"}
                                << QStringList{"v2"};
}

void BrowserFilter::kindMenu_narrowsByPurposeAndStatus()
{
    QFETCH(bool, storeMode);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, expected);
    if (storeMode) {
        // Switches to the store view before listing, so the menu reflects the store files.
        m_viewModel->setIsProfileFilesSelected(false);
        m_viewModel->setFiles(
            {vectorFile("v1", "completed", 3), vectorFile("v2", "failed", 2), vectorFile("v3", "in_progress", 1)});
    }
    QMenu *menu = m_table->toolbar()->kindMenu();
    for (const QString &kind : chosen) {
        // Emitted by hand before each read, as a real popup would emit it, without opening the
        // menu.
        Q_EMIT menu->aboutToShow();
        QStringList titles;
        QAction *toggle = nullptr;
        for (QAction *action : menu->actions()) {
            // Entries that cannot be checked are not kinds and are skipped.
            if (!action->isCheckable())
                continue;
            titles.append(action->text());
            if (action->text() == kind)
                toggle = action;
        }
        QCOMPARE(titles, offered);
        QVERIFY(toggle);
        // Each kind starts unchecked, so trigger ticks it instead of clearing it.
        QVERIFY(!toggle->isChecked());
        toggle->trigger();
    }
    QCOMPARE(m_table->sortedFileIds(), expected);
    // Read again after filtering, the menu ticks exactly the chosen kinds.
    Q_EMIT menu->aboutToShow();
    for (QAction *action : menu->actions()) {
        if (action->isCheckable())
            QCOMPARE(action->isChecked(), chosen.contains(action->text()));
    }
}

void BrowserFilter::filter_prunesHiddenSelection()
{
    m_table->selectAllFiles();
    // All five rows are selected before any filter is set.
    QCOMPARE(m_table->selectedFileIds().size(), 5);
    typeFilter(QStringLiteral("report"));
    // Hiding rows drops them from the selection: notes.txt and summary.md leave it.
    QCOMPARE(m_table->selectedFileIds(), setOf({"file-1", "file-3", "file-5"}));
    // Widening the filter again does not bring the hidden rows back into the selection.
    m_table->toolbar()->filterField()->clear();
    QCOMPARE(m_table->selectedFileIds(), setOf({"file-1", "file-3", "file-5"}));

    // A selection handed in from outside keeps only what is shown.
    typeFilter(QStringLiteral("notes"));
    // "notes" shows file-2 alone, which was not in the selection, so the selection empties.
    QVERIFY(m_table->selectedFileIds().isEmpty());
    m_table->setSelectedFileIds(setOf({"file-1", "file-2"}));
    // file-1 is hidden by "notes", so only file-2 is kept.
    QCOMPARE(m_table->selectedFileIds(), setOf({"file-2"}));

    // A shift-click range runs over the shown rows only.
    typeFilter(QStringLiteral("report"));
    m_table->handleSelection(QStringLiteral("file-1"), Qt::NoModifier);
    // The shown order is file-1, file-3, file-5, so the range skips file-2 and file-4, which lie
    // between them when unfiltered.
    m_table->handleSelection(QStringLiteral("file-5"), Qt::ShiftModifier);
    QCOMPARE(m_table->selectedFileIds(), setOf({"file-1", "file-3", "file-5"}));
}

void BrowserFilter::nextPage_keepsFilter()
{
    // With more to come, the table keeps a load-more row after the file rows.
    m_viewModel->setHasMoreProfileFiles(true);
    m_viewModel->setProfileFiles(firstPage());
    typeFilter(QStringLiteral("report"));
    // Only the first page is listed, so two of its three rows match.
    QCOMPARE(m_table->sortedFileIds(), (QStringList{"file-1", "file-3"}));
    // The load-more row stays so that more matches can be found.
    QVERIFY(m_table->model()->hasLoadMoreRow());
    QCOMPARE(m_table->toolbar()->countLabel()->text(), QStringLiteral("2 of 3"));

    m_viewModel->setHasMoreProfileFiles(false);
    // The second page arrives with nothing more to load; the text stays and now also finds file-5.
    m_viewModel->setProfileFiles(firstPage() + secondPage());
    QCOMPARE(m_table->sortedFileIds(), (QStringList{"file-1", "file-3", "file-5"}));
    QCOMPARE(m_table->toolbar()->filterField()->text(), QStringLiteral("report"));
    QCOMPARE(m_table->toolbar()->countLabel()->text(), QStringLiteral("3 of 5"));

    // Sorting keeps it too.
    m_table->sortBy(SortField::name);
    // Names compare by code point, so "Report-b.pdf" with its capital R comes first, then "old
    // REPORT.txt", then "report-a.pdf".
    QCOMPARE(m_table->sortedFileIds(), (QStringList{"file-3", "file-5", "file-1"}));
}

void BrowserFilter::filter_keptPerViewClearedOnProfileSwitch()
{
    VectorStore store{QStringLiteral("vs_1"), QStringLiteral("Docs"), {}, profileA, QStringLiteral("A")};
    // The store is listed but not selected yet, so the account view is still showing.
    m_viewModel->setVectorStores({store});
    typeFilter(QStringLiteral("notes"));
    QCOMPARE(m_table->sortedFileIds(), QStringList{"file-2"});

    m_viewModel->setSelectedVectorStore(store);
    m_viewModel->setIsProfileFilesSelected(false);
    m_viewModel->setFiles({vectorFile("v1", "completed", 3), vectorFile("v2", "failed", 2)});
    // The store view has its own filter, empty on the first visit.
    QVERIFY(m_table->toolbar()->filterField()->text().isEmpty());
    QCOMPARE(m_table->sortedFileIds(), (QStringList{"v1", "v2"}));
    typeFilter(QStringLiteral("v2"));
    QCOMPARE(m_table->sortedFileIds(), QStringList{"v2"});

    m_viewModel->setIsProfileFilesSelected(true);
    // Back in the account view, its own text returns and applies at once.
    QCOMPARE(m_table->toolbar()->filterField()->text(), QStringLiteral("notes"));
    QCOMPARE(m_table->sortedFileIds(), QStringList{"file-2"});
    m_viewModel->setIsProfileFilesSelected(false);
    // The store view kept "v2" in the same way.
    QCOMPARE(m_table->toolbar()->filterField()->text(), QStringLiteral("v2"));

    m_viewModel->setIsProfileFilesSelected(true);
    m_viewModel->setSelectedProfileId(profileB);
    // Switching the profile away and back clears the filter, even in the view it was typed in.
    m_viewModel->setSelectedProfileId(profileA);
    QVERIFY(m_table->toolbar()->filterField()->text().isEmpty());
    // The filter is inactive, not just shown with empty text.
    QVERIFY(!m_table->filter().isActive());
    QCOMPARE(m_table->sortedFileIds().size(), 5);
}

void BrowserFilter::ctrlF_focusesField_escapeClearsAndFocusesTable()
{
    showWindow();
    QLineEdit *field = m_table->toolbar()->filterField();
    // QTRY_VERIFY polls, because focus moves through events that arrive after the call returns.
    m_table->listView()->setFocus();
    QTRY_VERIFY(m_table->listView()->hasFocus());
    // A row is selected first so the test can show that Escape leaves it alone.
    m_table->handleSelection(QStringLiteral("file-1"), Qt::NoModifier);

    // Ctrl+F is sent to the list view, not to the field, and moves the focus to the field.
    QTest::keyClick(m_table->listView(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("report"));
    // "report" shows three of the five rows.
    QCOMPARE(m_table->sortedFileIds().size(), 3);

    // Escape clears the text, not the selection, and the table takes the focus.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(field->text().isEmpty());
    QCOMPARE(m_table->sortedFileIds().size(), 5);
    QCOMPARE(m_table->selectedFileIds(), setOf({"file-1"}));
    QTRY_VERIFY(m_table->listView()->hasFocus());
    // The field's clear button goes with the text.
    QAction *clear = field->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction"));
    QVERIFY(clear);
    QWidget *clearButton = nullptr;
    for (QObject *object : clear->associatedObjects()) {
        if (auto *widget = qobject_cast<QWidget *>(object); widget && widget != field)
            clearButton = widget;
    }
    QVERIFY(clearButton);
    // Polled, because the button may not hide at the moment the text empties.
    QTRY_VERIFY(!clearButton->isVisible());
}

void BrowserFilter::backspaceInField_editsTextNotSelection()
{
    showWindow();
    QLineEdit *field = m_table->toolbar()->filterField();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // "repor" already matches file-1, file-3 and file-5.
    QTest::keyClicks(field, QStringLiteral("repor"));
    // Selecting all now selects only the three shown rows.
    m_table->selectAllFiles();
    QSignalSpy deletes(m_table, &ColumnFileView::deleteRequested);
    QTest::keyClick(field, Qt::Key_T);
    // Backspace in the field removes the T and must not reach the table's delete handling.
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), QStringLiteral("repor"));
    QCOMPARE(deletes.count(), 0);
    // No delete confirmation was opened either.
    QVERIFY(!m_table->showDeleteConfirmation());
    // The selection made before typing is unchanged.
    QCOMPARE(m_table->selectedFileIds(), setOf({"file-1", "file-3", "file-5"}));
}

void BrowserFilter::actions_reachShownRowsOnly()
{
    showWindow();
    typeFilter(QStringLiteral("report"));
    m_table->listView()->setFocus();
    QTRY_VERIFY(m_table->listView()->hasFocus());

    // Ctrl+A selects the shown rows, copying their ids gives those, and Delete asks about those.
    QTest::keyClick(m_table->listView(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(m_table->selectedFileIds(), setOf({"file-1", "file-3", "file-5"}));
    QCOMPARE(m_table->toolbar()->countLabel()->text(), QStringLiteral("3 of 5"));

    // file-3 is part of the selection, so the menu's first entry acts on all three selected ids.
    QMenu *menu = m_table->createContextMenu(QStringLiteral("file-3"));
    QAction *copy = menu->actions().constFirst();
    QCOMPARE(copy->text(), QStringLiteral("Copy 3 File IDs"));
    copy->trigger();
    // The ids are joined by newlines in shown order.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("file-1\nfile-3\nfile-5"));
    menu->deleteLater();

    // Delete on the list view starts the batch delete flow, which opens its confirmation.
    QTest::keyClick(m_table->listView(), Qt::Key_Delete);
    QMessageBox *box = m_table->flows().batchDelete().confirmationDialog();
    QVERIFY(box);
    QVERIFY(box->text().contains(QStringLiteral("3 selected files")));
    const QString names = box->informativeText();
    // The names of the selected, shown files are listed in the informative text.
    for (const QString shown : {"report-a.pdf", "Report-b.pdf", "old REPORT.txt"})
        QVERIFY2(names.contains(shown), qPrintable(names));
    // The hidden files, never part of this selection, are not listed.
    for (const QString hidden : {"notes.txt", "summary.md"})
        QVERIFY2(!names.contains(hidden), qPrintable(names));
    box->reject();
    // Rejecting closes the dialog; the check polls until the flow no longer holds it.
    QTRY_VERIFY(!m_table->flows().batchDelete().confirmationDialog());
}

// The Q_OBJECT class is declared in this .cpp, so its moc output is included here.
QTEST_MAIN(BrowserFilter)
#include "browser_filter.moc"

/*
 * Widget tests for ColumnFileView covering header sorting, mouse and keyboard selection, toolbar
 * states, empty and loading states, the load-more row, context menus, delete confirmations, cell
 * formatting, accessibility, file drops and column widths. init builds a fresh ViewModel over a
 * ProfileTestEnvironment, plus a window that holds a line edit above the table, so key tests can
 * check which widget acts on a key. setProfileFiles and setStoreFiles switch the view model's mode
 * and hand it rows directly. Tests that open a delete confirmation finish with closeConfirmation,
 * so no dialog outlives its test.
 */
#include "ContrastRatio.h"
#include "LogCapture.h"
#include "ProfileTestEnvironment.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/browser/ColumnHeadersView.h"
#include "ui/browser/DropTargetOverlay.h"
#include "ui/browser/EmptyFilesView.h"
#include "ui/browser/FileListView.h"
#include "ui/browser/FileTableModel.h"
#include "ui/browser/FileViewToolbar.h"
#include "ui/browser/LoadMoreView.h"
#include "ui/browser/flows/BatchDeleteFlow.h"
#include "ui/browser/flows/FileBrowserFlows.h"
#include "ui/common/LoadingOverlay.h"
#include "viewmodel/ViewModel.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Two profile ids. While profileA is selected, rows owned by profileB are filtered out of the
// listing.
const QUuid profileA = QUuid::fromString(QStringLiteral("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));
const QUuid profileB = QUuid::fromString(QStringLiteral("{6f1c2a10-8d2e-4b7a-9a51-3c2d1e0f4b88}"));

// Created time is in seconds since the epoch. The owning profile defaults to profileA, the profile
// that setProfileFiles selects.
ProfileFile profileFile(const QString &id, const QString &name, const QString &purpose, qint64 created, qint64 bytes,
                        const QUuid &profile = profileA)
{
    return ProfileFile{id,    name,   purpose, QStringLiteral("file"), QDateTime::fromSecsSinceEpoch(created),
                       bytes, profile};
}

// The id doubles as the file name, and every such file belongs to "vs_1".
VectorFile vectorFile(const QString &id, const QString &status, qint64 created, qint64 bytes)
{
    return VectorFile{id, id, {}, QStringLiteral("vs_1"), QDateTime::fromSecsSinceEpoch(created), status, bytes};
}

// selectedFileIds is a set, so expected ids are turned into a set and compared without regard to
// order.
QSet<QString> setOf(const QStringList &ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// Writes separators as "-" so a whole menu layout can be compared as one list.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

class BrowserTable final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void freshTable_startsNewestFirst();
    void headerClicks_changeFieldAndOrder();
    void headerTitles_followMode_data();
    void headerTitles_followMode();
    void mouseClicks_withModifiers_select();
    void keys_withFocusedTextField();
    void deleteKeys_withoutSelection_passOn();
    void keys_restWhileDialogOpen();
    void arrowKeys_moveAndExtendSelection();
    void toolbar_showsThreeStates();
    void emptyList_showsEmptyStateUnderLoadingVeil();
    void loadingVeil_takesClicks();
    void otherProfilesFiles_showRowsAreaWithoutEmptyState();
    void noProfile_listsNothingAndLogsNothing();
    void displayingLine_printedOnRebuildOnly();
    void shortList_withMorePages_triggersLoadMore();
    void loadMoreRow_followsFlags();
    void contextMenu_entriesPerMode();
    void copyFileId_putsIdOnClipboard();
    void deleteFromMenu_onUnselectedRow_selectsItAlone();
    void viewChange_clearsSelectionAndAnchor();
    void rows_showFormattedCells();
    void accessibility_exposesRowsAndHeaders();
    void dragOverList_showsDropOverlay();
    void inProgressRow_spinnerTurns();
    void typeAhead_selectsTheTypedRowAlone();
    void moveKeys_keepTheHighlightSelected_data();
    void moveKeys_keepTheHighlightSelected();
    void escapeKey_clearsTheSelection();
    void contextMenu_namesTheCountOfASelection();
    void confirmation_namesWhatGoes_data();
    void confirmation_namesWhatGoes();
    void narrowWindow_keepsTheNameColumnReadable();
    void scrollBarThumb_standsOutFromItsGroove();

private:
    void showWindow();
    // Closes the delete confirmation the table opened, and gives the main window its focus back.
    void closeConfirmation();
    void setProfileFiles(const QList<ProfileFile> &files);
    void setStoreFiles(const QList<VectorFile> &files);
    QPoint rowCentre(int row) const;

    std::unique_ptr<ProfileTestEnvironment> m_environment;
    std::unique_ptr<ViewModel> m_viewModel;
    std::unique_ptr<QWidget> m_window;
    // Both widgets are children of m_window and are deleted with it.
    QLineEdit *m_field = nullptr;
    ColumnFileView *m_table = nullptr;
};

void BrowserTable::init()
{
    m_environment = std::make_unique<ProfileTestEnvironment>();
    m_viewModel = std::make_unique<ViewModel>(m_environment->config());
    m_window = std::make_unique<QWidget>();
    // The field is added before the table, so it sits above it in the window.
    auto *layout = new QVBoxLayout(m_window.get());
    m_field = new QLineEdit(m_window.get());
    layout->addWidget(m_field);
    m_table = new ColumnFileView(*m_viewModel, m_window.get());
    layout->addWidget(m_table);
    // The wide size. The narrow-window test shrinks the window and then returns it to this size.
    m_window->resize(900, 500);
}

void BrowserTable::cleanup()
{
    // The window, and the table inside it, are destroyed before the view model the table refers
    // to, and the environment is destroyed last.
    m_window.reset();
    m_viewModel.reset();
    m_environment.reset();
}

void BrowserTable::showWindow()
{
    m_window->show();
    m_window->activateWindow();
    // Key and mouse events are only useful once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void BrowserTable::closeConfirmation()
{
    // The open confirmation is owned by the table's batch-delete flow. It is null when no
    // confirmation is open.
    QMessageBox *box = m_table->flows().batchDelete().confirmationDialog();
    QVERIFY(box);
    box->reject();
    // The flow may not drop the dialog at once, so the check polls until it is gone. After that,
    // the table must no longer report a pending confirmation.
    QTRY_VERIFY(!m_table->flows().batchDelete().confirmationDialog());
    QVERIFY(!m_table->showDeleteConfirmation());
    // The dialog took activation away from the window, and later keyboard steps need the window
    // active again.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void BrowserTable::setProfileFiles(const QList<ProfileFile> &files)
{
    // The mode and the profile are set before the rows, so the rows are filtered against profileA.
    m_viewModel->setIsProfileFilesSelected(true);
    m_viewModel->setSelectedProfileId(profileA);
    m_viewModel->setProfileFiles(files);
}

void BrowserTable::setStoreFiles(const QList<VectorFile> &files)
{
    m_viewModel->setIsProfileFilesSelected(false);
    // No store is selected here; the rows are shown in store mode as given.
    m_viewModel->setFiles(files);
}

QPoint BrowserTable::rowCentre(int row) const
{
    // The point is in the list viewport's coordinates, which is where mouse clicks are sent.
    return m_table->listView()->rowRect(row).center();
}

void BrowserTable::freshTable_startsNewestFirst()
{
    // Newest first by creation time: f2 (300), then f3 (200), then f1 (100). In profile mode the
    // CREATED header is column 2.
    setProfileFiles({profileFile("f1", "a", "assistants", 100, 1), profileFile("f2", "b", "batch", 300, 2),
                     profileFile("f3", "c", "vision", 200, 3)});
    QCOMPARE(m_table->sortField(), SortField::createdAt);
    QVERIFY(!m_table->sortAscending());
    QCOMPARE(m_table->sortedFileIds(), QStringList({"f2", "f3", "f1"}));
    QCOMPARE(m_table->headers()->chevronColumn(), 2);
}

void BrowserTable::headerClicks_changeFieldAndOrder()
{
    setProfileFiles({profileFile("f1", "a", "vision", 100, 30), profileFile("f2", "b", "assistants", 300, 10),
                     profileFile("f3", "c", "batch", 200, 20)});
    showWindow();
    ColumnHeadersView *headers = m_table->headers();

    // CREATED on a fresh table keeps the field and turns the order ascending.
    QTest::mouseClick(headers->button(2), Qt::LeftButton);
    QCOMPARE(m_table->sortField(), SortField::createdAt);
    QVERIFY(m_table->sortAscending());
    QCOMPARE(m_table->sortedFileIds(), QStringList({"f1", "f3", "f2"}));
    QCOMPARE(headers->button(2)->accessibleDescription(), QStringLiteral("Sorted ascending"));

    // SIZE makes size the field, ascending; a second click flips it.
    QTest::mouseClick(headers->button(3), Qt::LeftButton);
    QCOMPARE(m_table->sortField(), SortField::size);
    QVERIFY(m_table->sortAscending());
    QCOMPARE(m_table->sortedFileIds(), QStringList({"f2", "f3", "f1"}));
    QCOMPARE(headers->chevronColumn(), 3);
    // Only the sorted column carries the chevron icon.
    QVERIFY(headers->button(2)->icon().isNull());
    QVERIFY(!headers->button(3)->icon().isNull());
    QTest::mouseClick(headers->button(3), Qt::LeftButton);
    QVERIFY(!m_table->sortAscending());
    QCOMPARE(m_table->sortedFileIds(), QStringList({"f1", "f3", "f2"}));
    QCOMPARE(headers->button(3)->accessibleDescription(), QStringLiteral("Sorted descending"));

    // PURPOSE sorts by purpose and carries the chevron.
    QTest::mouseClick(headers->button(1), Qt::LeftButton);
    QCOMPARE(m_table->sortField(), SortField::status);
    QCOMPARE(headers->chevronColumn(), 1);
    QCOMPARE(m_table->sortedFileIds(), QStringList({"f2", "f3", "f1"}));
}

void BrowserTable::headerTitles_followMode_data()
{
    // Each row gives the mode, the four expected header titles, and the column that sorts by
    // status: PURPOSE at 1 in profile mode, STATUS at 2 in store mode.
    QTest::addColumn<bool>("profileMode");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("statusColumn");
    QTest::newRow("profile") << true << QStringList{"NAME", "PURPOSE", "CREATED", "SIZE"} << 1;
    QTest::newRow("store") << false << QStringList{"NAME", "CREATED", "STATUS", "SIZE"} << 2;
}

void BrowserTable::headerTitles_followMode()
{
    QFETCH(bool, profileMode);
    QFETCH(QStringList, titles);
    QFETCH(int, statusColumn);
    m_viewModel->setIsProfileFilesSelected(profileMode);
    QStringList shown;
    for (int column = 0; column < 4; ++column)
        shown.append(m_table->headers()->button(column)->text());
    QCOMPARE(shown, titles);
    // One header click must emit sortChanged exactly once.
    QSignalSpy sorted(m_table, &ColumnFileView::sortChanged);
    m_table->headers()->button(statusColumn)->click();
    QCOMPARE(sorted.count(), 1);
    QCOMPARE(m_table->sortField(), SortField::status);
}

void BrowserTable::mouseClicks_withModifiers_select()
{
    // Store rows sorted newest first put v1 (500) on row 0 and v5 (100) on row 4.
    setStoreFiles({vectorFile("v1", "completed", 500, 1), vectorFile("v2", "failed", 400, 1),
                   vectorFile("v3", "completed", 300, 1), vectorFile("v4", "pending", 200, 1),
                   vectorFile("v5", "completed", 100, 1)});
    showWindow();
    QWidget *viewport = m_table->listView()->viewport();
    LogCapture log;

    // A plain click selects v2 alone and makes it the range anchor.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCentre(1));
    QCOMPARE(m_table->selectedFileIds(), setOf({"v2"}));
    // Shift-click on row 3 selects from the anchor v2 to v4 inclusive, three files, and logs the
    // range once.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, rowCentre(3));
    QCOMPARE(m_table->selectedFileIds(), setOf({"v2", "v3", "v4"}));
    QCOMPARE(log.lines(), QStringList{QStringLiteral("DEBUG: Selected range from v2 to v4 (3 files)")});
    // Ctrl-click adds v1 without dropping the earlier range.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, rowCentre(0));
    QCOMPARE(m_table->selectedFileIds(), setOf({"v1", "v2", "v3", "v4"}));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, rowCentre(2));
    QCOMPARE(m_table->selectedFileIds(), setOf({"v4"}));
    QCOMPARE(m_table->toolbar()->selectionLabel()->text(), QStringLiteral("1 selected"));
    // The list view's own selection model mirrors the table's id set.
    QVERIFY(m_table->listView()->selectionModel()->isRowSelected(3, {}));
    QVERIFY(!m_table->listView()->selectionModel()->isRowSelected(0, {}));
}

void BrowserTable::keys_withFocusedTextField()
{
    setStoreFiles({vectorFile("v1", "completed", 3, 1), vectorFile("v2", "completed", 2, 1)});
    showWindow();
    m_field->setText(QStringLiteral("abc"));
    m_field->setFocus();
    QTRY_VERIFY(m_field->hasFocus());
    QSignalSpy deletes(m_table, &ColumnFileView::deleteRequested);
    LogCapture log;

    // With the line edit focused, Ctrl+A still selects every file and leaves the field's text
    // unselected.
    QTest::keyClick(m_field, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(m_table->selectedFileIds(), setOf({"v1", "v2"}));
    QCOMPARE(log.lines(), QStringList{QStringLiteral("DEBUG: Selected all files. Count: 2")});
    QVERIFY(!m_field->hasSelectedText());

    // With files selected, Backspace asks for deletion instead of editing the field, so "abc"
    // stays whole.
    QTest::keyClick(m_field, Qt::Key_Backspace);
    QCOMPARE(deletes.count(), 1);
    QVERIFY(m_table->showDeleteConfirmation());
    QCOMPARE(m_field->text(), QStringLiteral("abc"));
    closeConfirmation();
    // Focus goes back to the field so the next shortcuts start from it.
    m_field->setFocus();

    // Ctrl+Shift+A is not select-all: the selection stays as it is after Ctrl+D.
    QTest::keyClick(m_field, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(m_table->selectedFileIds().isEmpty());
    QTest::keyClick(m_field, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(m_table->selectedFileIds().isEmpty());
}

// With nothing selected, Backspace and Delete reach the field as plain editing. Backspace at the
// end turns "abc" into "ab", Delete at the start turns that into "b", and no deletion is
// requested.
void BrowserTable::deleteKeys_withoutSelection_passOn()
{
    setStoreFiles({vectorFile("v1", "completed", 3, 1)});
    showWindow();
    m_field->setText(QStringLiteral("abc"));
    m_field->setFocus();
    m_field->setCursorPosition(3);
    QSignalSpy deletes(m_table, &ColumnFileView::deleteRequested);
    QTest::keyClick(m_field, Qt::Key_Backspace);
    QCOMPARE(m_field->text(), QStringLiteral("ab"));
    m_field->setCursorPosition(0);
    QTest::keyClick(m_field, Qt::Key_Delete);
    QCOMPARE(m_field->text(), QStringLiteral("b"));
    QCOMPARE(deletes.count(), 0);
}

// While a window-modal dialog is open, keys belong to the dialog: its field is edited, Ctrl+A
// selects the field's text "xy", and the table's selection of v1 stays as it was.
void BrowserTable::keys_restWhileDialogOpen()
{
    setStoreFiles({vectorFile("v1", "completed", 3, 1), vectorFile("v2", "completed", 2, 1)});
    showWindow();
    m_table->setSelectedFileIds({QStringLiteral("v1")});
    auto *dialog = new QDialog(m_window.get());
    // Closing the dialog at the end also deletes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto *dialogField = new QLineEdit(QStringLiteral("xyz"), dialog);
    dialog->open();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    dialogField->setFocus();
    dialogField->setCursorPosition(3);
    QSignalSpy deletes(m_table, &ColumnFileView::deleteRequested);

    QTest::keyClick(dialogField, Qt::Key_Backspace);
    QCOMPARE(dialogField->text(), QStringLiteral("xy"));
    QTest::keyClick(dialogField, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(dialogField->selectedText(), QStringLiteral("xy"));
    QCOMPARE(deletes.count(), 0);
    QCOMPARE(m_table->selectedFileIds(), setOf({"v1"}));
    dialog->close();
}

void BrowserTable::arrowKeys_moveAndExtendSelection()
{
    setStoreFiles({vectorFile("v1", "completed", 5, 1), vectorFile("v2", "completed", 4, 1),
                   vectorFile("v3", "completed", 3, 1), vectorFile("v4", "completed", 2, 1)});
    showWindow();
    FileListView *list = m_table->listView();
    list->setFocus();
    // The keys below need the list focused, so the test waits until it is.
    QTRY_VERIFY(list->hasFocus());

    // Focus puts the focus row on the first file; Space selects it as a click would.
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(m_table->selectedFileIds(), setOf({"v1"}));
    // Two Shift+Down presses extend from v1 to v3. Shift+Up then shrinks the range back to v1 and
    // v2.
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(m_table->selectedFileIds(), setOf({"v1", "v2", "v3"}));
    QTest::keyClick(list, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(m_table->selectedFileIds(), setOf({"v1", "v2"}));

    // Ctrl+arrows move the selection like plain arrows (a highlight off the selection would make
    // Delete act elsewhere); Ctrl+Space toggles the row like a Ctrl-click.
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(m_table->selectedFileIds(), setOf({"v4"}));
    // The first Ctrl+Space deselects v4; the second selects it again.
    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(m_table->selectedFileIds().isEmpty());
    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(m_table->selectedFileIds(), setOf({"v4"}));
    // Return leaves the selection as it is.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(m_table->selectedFileIds(), setOf({"v4"}));

    // The Menu key opens the context menu as a popup. With one file selected, its first entry is
    // the single-file copy.
    QTest::keyClick(list, Qt::Key_Menu);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(actionTexts(menu).first(), QStringLiteral("Copy File ID"));
    menu->close();
}

void BrowserTable::toolbar_showsThreeStates()
{
    setStoreFiles({vectorFile("v1", "completed", 3, 1), vectorFile("v2", "completed", 2, 1)});
    showWindow();
    FileViewToolbar *toolbar = m_table->toolbar();
    // Idle is the state with no selection and no upload in progress; in that state only the upload
    // button is shown.
    QCOMPARE(toolbar->state(), FileViewToolbar::State::idle);
    QVERIFY(toolbar->uploadButton()->isVisible());
    QSignalSpy uploads(m_table, &ColumnFileView::uploadRequested);
    QTest::mouseClick(toolbar->uploadButton(), Qt::LeftButton);
    QCOMPARE(uploads.count(), 1);

    // "gone" is not a listed file, yet the label counts all three ids it was given.
    m_table->setSelectedFileIds({QStringLiteral("v1"), QStringLiteral("v2"), QStringLiteral("gone")});
    QCOMPARE(toolbar->state(), FileViewToolbar::State::selection);
    QCOMPARE(toolbar->selectionLabel()->text(), QStringLiteral("3 selected"));
    QVERIFY(toolbar->deleteButton()->isVisible());
    QVERIFY(!toolbar->uploadButton()->isVisible());
    QSignalSpy deletes(m_table, &ColumnFileView::deleteRequested);
    QTest::mouseClick(toolbar->deleteButton(), Qt::LeftButton);
    QCOMPARE(deletes.count(), 1);
    QVERIFY(m_table->showDeleteConfirmation());
    closeConfirmation();

    // Uploading hides both the delete and upload buttons. Ending the upload goes back to the
    // selection state, since the selection is unchanged.
    m_table->setIsUploading(true);
    QCOMPARE(toolbar->state(), FileViewToolbar::State::uploading);
    QVERIFY(!toolbar->deleteButton()->isVisible());
    QVERIFY(!toolbar->uploadButton()->isVisible());
    m_table->setIsUploading(false);
    QCOMPARE(toolbar->state(), FileViewToolbar::State::selection);

    // The clear button empties the selection, which returns the toolbar to idle.
    QTest::mouseClick(toolbar->clearButton(), Qt::LeftButton);
    QVERIFY(m_table->selectedFileIds().isEmpty());
    QCOMPARE(toolbar->state(), FileViewToolbar::State::idle);
}

void BrowserTable::emptyList_showsEmptyStateUnderLoadingVeil()
{
    // Profile mode with no rows, so the empty state is shown instead of the list.
    m_viewModel->setIsProfileFilesSelected(true);
    m_viewModel->setSelectedProfileId(profileA);
    showWindow();
    QVERIFY(m_table->emptyView()->isVisible());
    // No column titles over the empty state.
    QVERIFY(!m_table->headers()->isVisible());
    QVERIFY(!m_table->loadingOverlay()->isVisible());
    m_viewModel->setIsLoadingProfileFiles(true);
    QVERIFY(m_table->emptyView()->isVisible());
    QVERIFY(m_table->loadingOverlay()->isVisible());
    // The loading veil sits exactly over the empty state.
    QCOMPARE(m_table->loadingOverlay()->geometry(), m_table->emptyView()->geometry());
    // The other mode's flag does not veil this one.
    m_viewModel->setIsLoadingProfileFiles(false);
    m_viewModel->setIsLoadingFiles(true);
    QVERIFY(!m_table->loadingOverlay()->isVisible());
}

// While files load, the veil sits above the rows. The widget at a row's centre is the veil, and a
// click there selects nothing.
void BrowserTable::loadingVeil_takesClicks()
{
    setStoreFiles({vectorFile("v1", "completed", 3, 1), vectorFile("v2", "completed", 2, 1)});
    showWindow();
    m_viewModel->setIsLoadingFiles(true);
    QVERIFY(m_table->loadingOverlay()->isVisible());
    QWidget *viewport = m_table->listView()->viewport();
    // A screen point over row 0, used both for the hit test and for the click on the veil.
    const QPoint global = viewport->mapToGlobal(rowCentre(0));
    QCOMPARE(QApplication::widgetAt(global), static_cast<QWidget *>(m_table->loadingOverlay()));
    QWidget *target = m_table->loadingOverlay();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFromGlobal(global));
    QVERIFY(m_table->selectedFileIds().isEmpty());
}

// The only row belongs to profileB, so nothing is listed. The rows area and headers are still
// shown instead of the empty state, and the log names the selected profile.
void BrowserTable::otherProfilesFiles_showRowsAreaWithoutEmptyState()
{
    LogCapture log;
    setProfileFiles({profileFile("f1", "a", "assistants", 1, 1, profileB)});
    showWindow();
    QCOMPARE(m_table->model()->fileCount(), 0);
    QVERIFY(m_table->listView()->isVisible());
    QVERIFY(!m_table->emptyView()->isVisible());
    QVERIFY(m_table->headers()->isVisible());
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Displaying")).last(),
             QStringLiteral("DEBUG: Displaying 0 files for selected profile ID: 1B4E28BA-2FA1-11D2-883F-0016D3CCA427"));
}

// With no profile selected, nothing is listed and no "Displaying" line is logged.
void BrowserTable::noProfile_listsNothingAndLogsNothing()
{
    LogCapture log;
    m_viewModel->setIsProfileFilesSelected(true);
    m_viewModel->setSelectedProfileId(std::nullopt);
    m_viewModel->setProfileFiles({profileFile("f1", "a", "assistants", 1, 1)});
    QCOMPARE(m_table->model()->fileCount(), 0);
    QVERIFY(log.linesStartingWith(QStringLiteral("DEBUG: Displaying")).isEmpty());
}

void BrowserTable::displayingLine_printedOnRebuildOnly()
{
    setProfileFiles({profileFile("f1", "a", "assistants", 1, 1), profileFile("f2", "b", "assistants", 2, 1)});
    showWindow();
    // The capture starts after setup, so only the steps below are counted.
    LogCapture log;
    // Repainting and scrolling do not rebuild the rows, so they log nothing. A new sort does
    // rebuild them and logs exactly one line.
    m_table->listView()->viewport()->repaint();
    m_table->listView()->scrollToBottom();
    QVERIFY(log.linesStartingWith(QStringLiteral("DEBUG: Displaying")).isEmpty());
    m_table->sortBy(SortField::name);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Displaying")),
             QStringList{QStringLiteral("DEBUG: Displaying 2 files for selected profile ID: "
                                        "1B4E28BA-2FA1-11D2-883F-0016D3CCA427")});
}

void BrowserTable::shortList_withMorePages_triggersLoadMore()
{
    // The spy is attached before any rows exist, and nothing fires until the window is shown.
    QSignalSpy triggered(m_table, &ColumnFileView::loadMoreTriggered);
    m_viewModel->setHasMoreProfileFiles(true);
    setProfileFiles({profileFile("f1", "a", "assistants", 1, 1), profileFile("f2", "b", "assistants", 2, 1)});
    QCOMPARE(triggered.count(), 0);
    showWindow();
    // The first layout pass reports the bottom edge, which is well within reach on a short list.
    QTRY_VERIFY(triggered.count() >= 1);
}

// When more pages exist, the model adds one extra row for the load-more control: one file gives
// two rows, and clearing the flag gives one again.
void BrowserTable::loadMoreRow_followsFlags()
{
    setStoreFiles({vectorFile("v1", "completed", 3, 1)});
    showWindow();
    QCOMPARE(m_table->model()->rowCount(), 1);
    m_viewModel->setHasMoreVectorFiles(true);
    QCOMPARE(m_table->model()->rowCount(), 2);
    LoadMoreView *loadMore = m_table->listView()->loadMoreView();
    QVERIFY(loadMore);
    QVERIFY(!loadMore->isLoading());
    QCOMPARE(loadMore->button()->accessibleName(), QStringLiteral("Load More Files"));
    QSignalSpy triggered(m_table, &ColumnFileView::loadMoreTriggered);
    loadMore->button()->click();
    QVERIFY(triggered.count() >= 1);
    // The loading-more flag switches that row's control into its loading look.
    m_viewModel->setIsLoadingMoreVectorFiles(true);
    QVERIFY(m_table->listView()->loadMoreView()->isLoading());
    m_viewModel->setHasMoreVectorFiles(false);
    QCOMPARE(m_table->model()->rowCount(), 1);
}

void BrowserTable::contextMenu_entriesPerMode()
{
    setProfileFiles({profileFile("f1", "a", "assistants", 1, 1)});
    std::unique_ptr<QMenu> profileMenu(m_table->createContextMenu(QStringLiteral("f1")));
    // Profile-mode menu for a single row, with the entries in order and separators written as "-".
    QCOMPARE(actionTexts(profileMenu.get()), QStringList({"Copy File ID", "Add to Vector Store", "Save a Copy…", "-",
                                                          "Delete File", "-", "Select All"}));
    setStoreFiles({vectorFile("v1", "completed", 1, 1)});
    std::unique_ptr<QMenu> storeMenu(m_table->createContextMenu(QStringLiteral("v1")));
    // Store-mode menu for a single row: it offers showing the contents, removing from the store,
    // and deleting from the account.
    QCOMPARE(actionTexts(storeMenu.get()), QStringList({"Copy File ID", "Show Contents", "-", "Remove from Store",
                                                        "Delete from Account…", "-", "Select All"}));

    LogCapture log;
    // The last entry, Select All, selects every listed file and logs the count.
    storeMenu->actions().last()->trigger();
    QCOMPARE(m_table->selectedFileIds(), setOf({"v1"}));
    QCOMPARE(log.lines(), QStringList{QStringLiteral("DEBUG: Selected all files. Count: 1")});
}

void BrowserTable::copyFileId_putsIdOnClipboard()
{
    setProfileFiles({profileFile("file-abc123", "a", "assistants", 1, 1)});
    // Primes the clipboard with other text, so the check below shows the copy really happened.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    std::unique_ptr<QMenu> menu(m_table->createContextMenu(QStringLiteral("file-abc123")));
    QSignalSpy adds(m_table, &ColumnFileView::addToVectorStoreRequested);
    // Copy File ID and then Add to Vector Store act on the clicked row without selecting it. The
    // add request carries the file id as its first argument.
    menu->actions().at(0)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("file-abc123"));
    QVERIFY(m_table->selectedFileIds().isEmpty());
    menu->actions().at(1)->trigger();
    QCOMPARE(adds.count(), 1);
    QCOMPARE(adds.at(0).at(0).toString(), QStringLiteral("file-abc123"));
    QVERIFY(m_table->selectedFileIds().isEmpty());
}

void BrowserTable::deleteFromMenu_onUnselectedRow_selectsItAlone()
{
    setProfileFiles({profileFile("f1", "a", "assistants", 1, 1), profileFile("f2", "b", "assistants", 2, 1),
                     profileFile("f3", "c", "assistants", 3, 1), profileFile("f4", "d", "assistants", 4, 1)});
    showWindow();
    m_table->setSelectedFileIds({QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("f3")});
    QSignalSpy deletes(m_table, &ColumnFileView::deleteRequested);
    std::unique_ptr<QMenu> outside(m_table->createContextMenu(QStringLiteral("f4")));
    // The menu for f4 is a single-file menu, where entry 4 is Delete File. Because f4 is outside
    // the selection, it replaces the selection and the confirmation counts one file.
    outside->actions().at(4)->trigger();
    QCOMPARE(m_table->selectedFileIds(), setOf({"f4"}));
    QVERIFY(m_table->showDeleteConfirmation());
    QCOMPARE(m_table->flows().batchDelete().confirmationDialog()->text(), BatchDeleteFlow::confirmationText(1));
    closeConfirmation();

    m_table->setSelectedFileIds({QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("f3")});
    std::unique_ptr<QMenu> inside(m_table->createContextMenu(QStringLiteral("f2")));
    // The menu for f2 is a multi-file menu, where entry 3 is "Delete 3 Files". f2 is inside the
    // selection, so all three are kept and counted.
    inside->actions().at(3)->trigger();
    QCOMPARE(m_table->selectedFileIds(), setOf({"f1", "f2", "f3"}));
    QCOMPARE(m_table->flows().batchDelete().confirmationDialog()->text(), BatchDeleteFlow::confirmationText(3));
    // One delete request was made by each menu.
    QCOMPARE(deletes.count(), 2);
    closeConfirmation();
}

void BrowserTable::viewChange_clearsSelectionAndAnchor()
{
    setProfileFiles({profileFile("f1", "a", "assistants", 1, 1)});
    m_table->handleSelection(QStringLiteral("f1"), Qt::NoModifier);
    // Re-assigning the same values changes nothing that is listed.
    m_viewModel->setIsProfileFilesSelected(true);
    m_viewModel->setSelectedProfileId(profileA);
    QCOMPARE(m_table->selectedFileIds(), setOf({"f1"}));

    // Switching to another profile clears both the selection and the anchor.
    m_viewModel->setSelectedProfileId(profileB);
    QVERIFY(m_table->selectedFileIds().isEmpty());
    QVERIFY(!m_table->lastSelectedFileId().has_value());

    // The store rows are set before the mode switch, so v1 exists when it is selected.
    m_viewModel->setFiles({vectorFile("v1", "completed", 1, 1)});
    m_viewModel->setIsProfileFilesSelected(false);
    m_table->handleSelection(QStringLiteral("v1"), Qt::NoModifier);
    // Choosing another store also clears the selection and the anchor.
    m_viewModel->setSelectedVectorStore(VectorStore{QStringLiteral("vs_2"), QStringLiteral("Two"), {}, profileB, {}});
    QVERIFY(m_table->selectedFileIds().isEmpty());
    QVERIFY(!m_table->lastSelectedFileId().has_value());

    m_table->handleSelection(QStringLiteral("v1"), Qt::NoModifier);
    // Switching modes clears the selection too.
    m_viewModel->setIsProfileFilesSelected(true);
    QVERIFY(m_table->selectedFileIds().isEmpty());
}

void BrowserTable::rows_showFormattedCells()
{
    // A mixed-case in-progress status is shown as given and still gets the spinner. Zero bytes
    // display as "0 KB" but sort by the raw value 0.
    setStoreFiles({vectorFile("v1", "In_Progress", 1'700'000'000, 0)});
    FileTableModel *model = m_table->model();
    QCOMPARE(model->data(model->index(0, 0)).toString(), QStringLiteral("v1"));
    QCOMPARE(model->data(model->index(0, 2)).toString(), QStringLiteral("In_Progress"));
    QVERIFY(model->data(model->index(0, 2), FileTableModel::SpinnerRole).toBool());
    QCOMPARE(model->data(model->index(0, 3)).toString(), QStringLiteral("0 KB"));
    // The CREATED cell shows only the date, in the default locale's short format.
    QCOMPARE(model->data(model->index(0, 1)).toString(),
             QLocale().toString(QDateTime::fromSecsSinceEpoch(1'700'000'000).date(), QLocale::ShortFormat));
    QCOMPARE(model->data(model->index(0, 3), FileTableModel::SortRole).toLongLong(), 0);

    // An empty name shows as "Unnamed File", and 2,500,000 bytes show as "2.5 MB". The PURPOSE
    // cell carries no spinner.
    setProfileFiles({profileFile("f1", "", "assistants", 1, 2'500'000)});
    QCOMPARE(model->data(model->index(0, 0)).toString(), QStringLiteral("Unnamed File"));
    QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("assistants"));
    QCOMPARE(model->data(model->index(0, 3)).toString(), QStringLiteral("2.5 MB"));
    QVERIFY(!model->data(model->index(0, 1), FileTableModel::SpinnerRole).toBool());

    // A name of a megabyte is shown cut but sorted by in full.
    const QString longName = QString(1024 * 1024, QLatin1Char('z'));
    setProfileFiles({profileFile("f2", longName, "assistants", 1, 1)});
    // The display keeps the first 1024 characters followed by an ellipsis, U+2026, while the sort
    // role keeps all 1,048,576.
    QCOMPARE(model->data(model->index(0, 0)).toString(), QString(1024, QLatin1Char('z')) + QChar(0x2026));
    QCOMPARE(model->data(model->index(0, 0), FileTableModel::SortRole).toString(), longName);
}

void BrowserTable::accessibility_exposesRowsAndHeaders()
{
    setProfileFiles({profileFile("f1", "report.pdf", "assistants", 1, 1000)});
    showWindow();
    m_table->handleSelection(QStringLiteral("f1"), Qt::NoModifier);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(m_table->listView());
    QVERIFY(table);
    // The list is exposed as a table, and each cell's accessible name matches its displayed text,
    // including "1 KB" for 1000 bytes.
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface *tableInterface = table->tableInterface();
    QVERIFY(tableInterface);
    QCOMPARE(tableInterface->rowCount(), 1);
    QAccessibleInterface *nameCell = tableInterface->cellAt(0, 0);
    QVERIFY(nameCell);
    QCOMPARE(nameCell->text(QAccessible::Name), QStringLiteral("report.pdf"));
    QVERIFY(nameCell->state().selected);
    QCOMPARE(tableInterface->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("assistants"));
    QCOMPARE(tableInterface->cellAt(0, 3)->text(QAccessible::Name), QStringLiteral("1 KB"));

    // The CREATED header is announced as a button, and its description gives the sort order of a
    // fresh table.
    QAccessibleInterface *header = QAccessible::queryAccessibleInterface(m_table->headers()->button(2));
    QCOMPARE(header->role(), QAccessible::Button);
    QCOMPARE(header->text(QAccessible::Name), QStringLiteral("CREATED"));
    QCOMPARE(header->text(QAccessible::Description), QStringLiteral("Sorted descending"));
    QAccessibleInterface *upload = QAccessible::queryAccessibleInterface(m_table->toolbar()->deleteButton());
    QCOMPARE(upload->text(QAccessible::Name), QStringLiteral("Delete"));
}

void BrowserTable::dragOverList_showsDropOverlay()
{
    setStoreFiles({vectorFile("v1", "completed", 1, 1)});
    showWindow();
    // The drop overlay covers its parent, the list area, which is where the drag events are sent.
    QWidget *listArea = m_table->dropOverlay()->parentWidget();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    // A drag that carries a local file URL is accepted, and the overlay shows over the whole list
    // area until the drag leaves.
    QDragEnterEvent enter(listArea->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(listArea, &enter);
    QVERIFY(enter.isAccepted());
    QVERIFY(m_table->isDropTargetActive());
    QVERIFY(m_table->dropOverlay()->isVisible());
    QCOMPARE(m_table->dropOverlay()->geometry(), listArea->rect());
    QDragLeaveEvent leave;
    QApplication::sendEvent(listArea, &leave);
    QVERIFY(!m_table->isDropTargetActive());
    QVERIFY(!m_table->dropOverlay()->isVisible());

    // A drag without files is not a drop target.
    QMimeData text;
    text.setText(QStringLiteral("plain"));
    QDragEnterEvent textEnter(listArea->rect().center(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // The event starts unaccepted, so only the table's handler could accept it.
    textEnter.ignore();
    QApplication::sendEvent(listArea, &textEnter);
    QVERIFY(!m_table->isDropTargetActive());
}

void BrowserTable::inProgressRow_spinnerTurns()
{
    // chunks_queued counts as in progress for the spinner, so its angle must change over time.
    setStoreFiles({vectorFile("v1", "completed", 2, 1), vectorFile("v2", "chunks_queued", 1, 1)});
    showWindow();
    const int start = m_table->listView()->spinnerAngle();
    QTRY_VERIFY(m_table->listView()->spinnerAngle() != start);
}

namespace {

// Ids run file-1 to file-N, with names padded to five digits, such as report-00007.txt. Creation
// time is 1000 - i, so file-1 is the newest and comes first in the default order, and size is i
// bytes.
QList<ProfileFile> reportFiles(int count)
{
    QList<ProfileFile> files;
    for (int i = 1; i <= count; ++i)
        files.append(profileFile(QStringLiteral("file-%1").arg(i),
                                 QStringLiteral("report-%1.txt").arg(i, 5, 10, QLatin1Char('0')), "assistants",
                                 1000 - i, i));
    return files;
}

} // namespace

// Typing a name selects that row exactly as a click would, so Delete acts on the row the user sees.
void BrowserTable::typeAhead_selectsTheTypedRowAlone()
{
    setProfileFiles(reportFiles(12));
    showWindow();
    FileListView *list = m_table->listView();
    QWidget *viewport = list->viewport();
    // Newest first: report-00001 is the top row.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCentre(0));
    QCOMPARE(m_table->selectedFileIds(), setOf({"file-1"}));
    QTRY_VERIFY(list->hasFocus());

    // The typed name selects file-7 alone and moves both the anchor and the current index to it.
    QTest::keyClicks(list, QStringLiteral("report-00007"));
    QCOMPARE(m_table->selectedFileIds(), setOf({"file-7"}));
    QCOMPARE(m_table->lastSelectedFileId(), std::optional<QString>(QStringLiteral("file-7")));
    QCOMPARE(m_table->sortedFileIds().at(list->currentIndex().row()), QStringLiteral("file-7"));
    QCOMPARE(m_table->toolbar()->selectionLabel()->text(), QStringLiteral("1 selected"));

    // The anchor moved too: Shift+Down ranges from the typed row.
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(m_table->selectedFileIds(), setOf({"file-7", "file-8"}));

    // Delete now asks about the typed file, by name. (An empty search ends the typed word, as a
    // pause between keys does.)
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCentre(0));
    // Clears the typed prefix, so the next keys start a new search from the beginning.
    list->keyboardSearch(QString());
    QTest::keyClicks(list, QStringLiteral("report-00007"));
    QTest::keyClick(list, Qt::Key_Delete);
    // The confirmation names the single typed file in its informative text.
    QMessageBox *box = m_table->flows().batchDelete().confirmationDialog();
    QVERIFY(box);
    QCOMPARE(box->text(),
             QStringLiteral("Are you sure you want to delete 1 selected file? This action cannot be undone."));
    QCOMPARE(box->informativeText(), QStringLiteral("report-00007.txt"));
    closeConfirmation();

    // Text that names no row leaves the selection alone.
    list->keyboardSearch(QString());
    // No row matches, so file-7 stays the only selection.
    QTest::keyClicks(list, QStringLiteral("zzz"));
    QCOMPARE(m_table->selectedFileIds(), setOf({"file-7"}));
}

void BrowserTable::moveKeys_keepTheHighlightSelected_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("selected");
    // Each row starts from a click on row 2, file-3, of six rows. Plain and Ctrl moves select one
    // row; Shift extends from file-3. Shift+End, for example, covers file-3 to file-6.
    QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << QStringList{"file-4"};
    QTest::newRow("Up") << int(Qt::Key_Up) << int(Qt::NoModifier) << QStringList{"file-2"};
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << int(Qt::ControlModifier) << QStringList{"file-4"};
    QTest::newRow("Shift+Down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << QStringList{"file-3", "file-4"};
    QTest::newRow("Shift+Up") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << QStringList{"file-2", "file-3"};
    QTest::newRow("Home") << int(Qt::Key_Home) << int(Qt::NoModifier) << QStringList{"file-1"};
    QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << QStringList{"file-6"};
    QTest::newRow("Shift+End") << int(Qt::Key_End) << int(Qt::ShiftModifier)
                               << QStringList{"file-3", "file-4", "file-5", "file-6"};
}

void BrowserTable::moveKeys_keepTheHighlightSelected()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, selected);
    setProfileFiles(reportFiles(6));
    showWindow();
    FileListView *list = m_table->listView();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(2));
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_table->selectedFileIds(), QSet<QString>(selected.cbegin(), selected.cend()));
    // Maps the current index to its file id. That highlighted file must be part of the selection.
    const QString highlighted = m_table->sortedFileIds().at(list->currentIndex().row());
    QVERIFY2(m_table->selectedFileIds().contains(highlighted), qPrintable(highlighted));
}

void BrowserTable::escapeKey_clearsTheSelection()
{
    setProfileFiles(reportFiles(3));
    showWindow();
    m_table->selectAllFiles();
    QCOMPARE(m_table->selectedFileIds().size(), 3);
    // Escape empties the selection and returns the toolbar to idle.
    QTest::keyClick(m_table->listView(), Qt::Key_Escape);
    QVERIFY(m_table->selectedFileIds().isEmpty());
    QCOMPARE(m_table->toolbar()->state(), FileViewToolbar::State::idle);
}

void BrowserTable::contextMenu_namesTheCountOfASelection()
{
    setProfileFiles(reportFiles(4));
    m_table->setSelectedFileIds(setOf({"file-3", "file-1", "file-2"}));
    std::unique_ptr<QMenu> menu(m_table->createContextMenu(QStringLiteral("file-2")));
    // With three files selected and the menu opened on one of them, the entries name the count and
    // there is no Save a Copy entry.
    QCOMPARE(actionTexts(menu.get()),
             QStringList({"Copy 3 File IDs", "Add to Vector Store", "-", "Delete 3 Files", "-", "Select All"}));
    menu->actions().first()->trigger();
    // The copied ids come one per line as file-1, file-2, file-3, even though setSelectedFileIds
    // got them in another order.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("file-1\nfile-2\nfile-3"));
    // A row outside the selection acts alone and says so.
    std::unique_ptr<QMenu> single(m_table->createContextMenu(QStringLiteral("file-4")));
    QCOMPARE(actionTexts(single.get()).first(), QStringLiteral("Copy File ID"));

    setStoreFiles({vectorFile("v1", "completed", 3, 1), vectorFile("v2", "completed", 2, 1)});
    m_table->setSelectedFileIds(setOf({"v1", "v2"}));
    std::unique_ptr<QMenu> store(m_table->createContextMenu(QStringLiteral("v1")));
    // The multi-file store menu has no Show Contents entry, and its removal entry names the count.
    QCOMPARE(actionTexts(store.get()), QStringList({"Copy 2 File IDs", "-", "Remove 2 Files from Store",
                                                    "Delete from Account…", "-", "Select All"}));
}

// Each row gives the mode, whether the delete comes from the account entry of the store menu, how
// many files are selected, and the expected title, text, names and confirm button.
void BrowserTable::confirmation_namesWhatGoes_data()
{
    QTest::addColumn<bool>("storeMode");
    QTest::addColumn<bool>("fromAccount");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("button");

    const QString deleteTitle = QStringLiteral("Delete Selected Files");
    QTest::newRow("account, one") << false << false << 1 << deleteTitle
                                  << QStringLiteral("Are you sure you want to delete 1 selected file? This action "
                                                    "cannot be undone.")
                                  << QStringLiteral("report-00001.txt") << QStringLiteral("Delete");
    QTest::newRow("account, five") << false << false << 5 << deleteTitle
                                   << QStringLiteral("Are you sure you want to delete 5 selected files? This action "
                                                     "cannot be undone.")
                                   << QStringLiteral("report-00001.txt\nreport-00002.txt\nreport-00003.txt\n"
                                                     "report-00004.txt\nreport-00005.txt")
                                   << QStringLiteral("Delete");
    // At most five names are listed. The rest are summed up, so seven files show five names and
    // "and 2 more".
    QTest::newRow("account, seven") << false << false << 7 << deleteTitle
                                    << QStringLiteral("Are you sure you want to delete 7 selected files? This "
                                                      "action cannot be undone.")
                                    << QStringLiteral("report-00001.txt\nreport-00002.txt\nreport-00003.txt\n"
                                                      "report-00004.txt\nreport-00005.txt\nand 2 more")
                                    << QStringLiteral("Delete");
    // Removal from a store quotes the store's name and says that the files stay in the account.
    QTest::newRow("store, one") << true << false << 1 << QStringLiteral("Remove Files from Store")
                                << QStringLiteral("Remove 1 selected file from \"Docs\"? The file stays in your "
                                                  "account.")
                                << QStringLiteral("v1") << QStringLiteral("Remove");
    QTest::newRow("store, two") << true << false << 2 << QStringLiteral("Remove Files from Store")
                                << QStringLiteral("Remove 2 selected files from \"Docs\"? The files stay in your "
                                                  "account.")
                                << QStringLiteral("v1\nv2") << QStringLiteral("Remove");
    QTest::newRow("store, delete from account")
        << true << true << 2 << deleteTitle
        << QStringLiteral("Are you sure you want to delete 2 selected files? This action cannot be undone.")
        << QStringLiteral("v1\nv2") << QStringLiteral("Delete");
}

void BrowserTable::confirmation_namesWhatGoes()
{
    QFETCH(bool, storeMode);
    QFETCH(bool, fromAccount);
    QFETCH(int, count);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, names);
    QFETCH(QString, button);

    if (storeMode) {
        m_viewModel->setSelectedProfileId(profileA);
        // The store named "Docs" is what the removal text quotes.
        m_viewModel->setSelectedVectorStore(
            VectorStore{QStringLiteral("vs_1"), QStringLiteral("Docs"), {}, profileA, QStringLiteral("A")});
        setStoreFiles({vectorFile("v1", "completed", 9, 1), vectorFile("v2", "completed", 8, 1),
                       vectorFile("v3", "completed", 7, 1)});
        // One file means v1 alone; any other count selects v1 and v2.
        m_table->setSelectedFileIds(count == 1 ? setOf({"v1"}) : setOf({"v1", "v2"}));
    } else {
        setProfileFiles(reportFiles(8));
        QStringList ids;
        for (int i = 1; i <= count; ++i)
            ids.append(QStringLiteral("file-%1").arg(i));
        // Selects the first count files out of eight.
        m_table->setSelectedFileIds(setOf(ids));
    }
    showWindow();
    if (fromAccount) {
        // v1 is in the selection, so the account entry acts on the whole selection.
        std::unique_ptr<QMenu> menu(m_table->createContextMenu(QStringLiteral("v1")));
        const QList<QAction *> actions = menu->actions();
        const auto item = std::find_if(actions.cbegin(), actions.cend(), [](const QAction *action) {
            return action->text() == QStringLiteral("Delete from Account…");
        });
        QVERIFY(item != actions.cend());
        (*item)->trigger();
    } else {
        // The Delete key is sent straight to the list.
        QTest::keyClick(m_table->listView(), Qt::Key_Delete);
    }
    QMessageBox *box = m_table->flows().batchDelete().confirmationDialog();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), title);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->informativeText(), names);
    QStringList buttons;
    for (QAbstractButton *b : box->buttons())
        buttons.append(b->text());
    // The confirm button is looked up among all of the box's buttons. On failure, the message
    // lists their texts.
    QVERIFY2(buttons.contains(button), qPrintable(buttons.join(QLatin1Char(','))));
    // Only a removal in store mode is store-scoped; every other delete is account-scoped.
    QCOMPARE(m_table->flows().batchDelete().scope(),
             storeMode && !fromAccount ? BatchDeleteFlow::Scope::store : BatchDeleteFlow::Scope::account);
    closeConfirmation();
}

void BrowserTable::narrowWindow_keepsTheNameColumnReadable()
{
    setProfileFiles(reportFiles(3));
    showWindow();
    QHeaderView *header = m_table->listView()->horizontalHeader();
    // Wide: the fixed columns keep their full widths.
    const int wideStatus = header->sectionSize(1);
    m_window->resize(560, 460);
    // Layout follows the resize events, so the widths are polled rather than read at once.
    QTRY_VERIFY(header->sectionSize(0) >= 180);
    QVERIFY(header->sectionSize(1) <= wideStatus);
    // The name column is the one that keeps its minimum; the others gave way.
    const int others = header->sectionSize(1) + header->sectionSize(2) + header->sectionSize(3);
    // Together, the three other columns must come to less than 394 and at least 84 + 96 + 68 =
    // 248.
    QVERIFY(others < 394);
    QVERIFY(others >= 84 + 96 + 68);
    m_window->resize(900, 500);
    // Back at the wide size, the status column returns to its earlier width.
    QTRY_COMPARE(header->sectionSize(1), wideStatus);
}

void BrowserTable::scrollBarThumb_standsOutFromItsGroove()
{
    QScrollBar *bar = m_table->listView()->verticalScrollBar();
    const QPalette palette = bar->palette();
    // The scroll bar palette's Button colour, used for the thumb, and its Window colour, used for
    // the groove, must have a contrast ratio of at least 1.8. On failure, the actual ratio is
    // printed.
    QVERIFY2(
        contrastRatio(palette.color(QPalette::Button), palette.color(QPalette::Window)) >= 1.8,
        qPrintable(QString::number(contrastRatio(palette.color(QPalette::Button), palette.color(QPalette::Window)))));
}

// Creates the application and runs each private slot as a test, with init and cleanup around each,
// and each _data slot feeding its test's rows.
QTEST_MAIN(BrowserTable)
#include "browser_table.moc"

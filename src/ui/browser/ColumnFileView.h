#pragma once

#include "model/VectorStore.h"
#include "ui/browser/FileSelection.h"
#include "ui/browser/SortField.h"
#include "viewmodel/CleanupView.h"
#include "viewmodel/FileFilter.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class ColumnHeadersView;
class DropTargetOverlay;
struct FileRow;
class EmptyFilesView;
class FileBrowserFlows;
class FileDetailsPane;
class FileListView;
class FileTableModel;
class FileViewToolbar;
class KeyEventModifier;
class LoadingOverlay;
class QMenu;
class QStackedLayout;
class QTimer;
class QVBoxLayout;
class UploadProgressPanel;
class ViewModel;

// The detail pane's file table: toolbar, column headers, rows, paging, selection, keys and overlays.
// Profile mode lists the selected profile's account files, store mode the selected store's files,
// as the view model's isProfileFilesSelected says.
//
// The work flows (uploads, add to store, batch delete) are created with the table (flows()) and
// wired in connectFlows():
//   uploadRequested()                   the toolbar's Upload button -> the upload flow's file picker.
//   deleteRequested()                   the toolbar's Delete button, Backspace/Delete with a selection,
//                                       "Delete File" in a row menu (the selection is already
//                                       adjusted to the row) -> the delete confirmation.
//   addToVectorStoreRequested(row, sel) "Add to Vector Store" in an account row's menu; the
//                                       selection is not changed -> the store picker.
//   drops on the list                   -> the upload flow's handleFileDrop (which says if taken).
//   setIsUploading(bool)                the toolbar shows "Uploading..." and hides Upload meanwhile.
//   selectedFileIds()/setSelectedFileIds(), selectedFileIdsChanged(), isProfileMode(),
//   sortedFileIds() (the rows as shown).
class ColumnFileView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColumnFileView)

public:
    using DropHandler = std::function<bool(const QList<QUrl> &)>;

    explicit ColumnFileView(ViewModel &viewModel, QWidget *parent = nullptr);
    ~ColumnFileView() override;

    ViewModel &viewModel() const;
    bool isProfileMode() const;

    // Selection.
    const QSet<QString> &selectedFileIds() const;
    void setSelectedFileIds(const QSet<QString> &ids);
    const std::optional<QString> &lastSelectedFileId() const;
    void handleSelection(const QString &clickedId, Qt::KeyboardModifiers held);
    void selectAllFiles();
    void clearSelection();
    // "Delete File" on a row: a row outside the selection becomes the selection, then the request.
    void requestDeleteOf(const QString &rowFileId);
    // "Delete from Account…" on a store row: the same, deleting the files from the whole account.
    void requestAccountDeleteOf(const QString &rowFileId);
    // The selected files' names in table order (ids for files not listed).
    QStringList selectedFileNames() const;
    // The selected ids that are listed, in table order.
    QStringList selectedInTableOrder() const;
    void requestDelete();
    bool showDeleteConfirmation() const;
    FileBrowserFlows &flows() const;
    // Bytes sent and Cancel of the running uploads, above the list.
    UploadProgressPanel *uploadProgress() const;

    // Sorting: a click on the current field's title flips the order, on another title makes that
    // field current, ascending.
    SortField sortField() const;
    bool sortAscending() const;
    void sortBy(SortField field);
    QStringList sortedFileIds() const;

    // Filtering: the rows shown are those the filter admits; each listing (the account, each store)
    // keeps its own filter until the profile changes.
    const FileFilter &filter() const;
    void setFilter(const FileFilter &filter);

    // The details pane beside the rows: the selected file, the count and size of several, or the
    // listed store itself when no file is selected.
    bool isDetailsShown() const;
    void setDetailsShown(bool shown);
    FileDetailsPane *detailsPane() const;

    // The window's pane draws its own "Loading files..." over the whole pane while account files
    // load; the table then leaves its own out, so the text is never drawn twice.
    void setProfileLoadingShownElsewhere(bool shownElsewhere);

    // State of the upload and drop flows.
    bool isUploading() const;
    void setIsUploading(bool value);
    bool isDropTargetActive() const;

    // The row menu of a file, built for the current mode; the caller shows it.
    QMenu *createContextMenu(const QString &rowFileId);
    static void copyFileId(const QString &fileId);
    // Several ids, one a line.
    static void copyFileIds(const QStringList &fileIds);

    // Parts, for the window's focus chain and for tests.
    FileViewToolbar *toolbar() const;
    ColumnHeadersView *headers() const;
    FileListView *listView() const;
    FileTableModel *model() const;
    EmptyFilesView *emptyView() const;
    LoadingOverlay *loadingOverlay() const;
    DropTargetOverlay *dropOverlay() const;
    KeyEventModifier *keyEventModifier() const;

Q_SIGNALS:
    void selectedFileIdsChanged();
    void sortChanged();
    void uploadRequested();
    void deleteRequested();
    void addToVectorStoreRequested(const QString &rowFileId, const QSet<QString> &selection);
    // "Save a Copy…" on an account file, and "Show Contents" on a store file.
    void saveCopyRequested(const QString &fileId);
    void showContentsRequested(const QString &fileId);
    void isUploadingChanged(bool uploading);
    void loadMoreTriggered();
    // The pane was shown or hidden, by setDetailsShown() or by its own close button.
    void detailsShownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildLayout();
    void connectViewModel();
    void connectFlows();
    void rebuildRows();
    // After the listing changed: only merges rows for the files appended, when that is all that changed.
    void refreshRows();
    // The line a rebuild or a merge prints: how many files of the profile the table shows.
    static void logDisplayed(qsizetype count, const QUuid &profileId);
    template <typename Files> bool mergeAppended(const Files &files, const std::optional<QUuid> &profileId);
    void rowsChanged();
    void refreshChrome();
    void refreshLoadMoreRow();
    void refreshOverlays();
    // Whether the listing of what the mode shows (the account's files or the store's) failed and has not
    // succeeded since.
    bool shownListingFailed() const;
    void refreshColumnGeometry();
    void selectionChanged();
    void forgetDeletedFiles(const QSet<QString> &deletedIds);
    void viewChanged();
    QString filterKey() const;
    void applyFilter(const FileFilter &filter);
    void pruneHiddenSelection();
    void refreshCounts();
    void fillKindMenu();
    void refreshDetails();
    // Rows of a clean-up view, built from the account listing and every store's files.
    std::vector<FileRow> cleanupRows();
    // "Failed to Index": takes each chosen file out of every store it failed in (and attaches it again).
    void removeFailedFromStores(const QStringList &fileIds, bool addAgain);
    std::optional<QUuid> storeProfileId() const;
    // The store whose files the table lists, as last listed; none in profile mode.
    std::optional<VectorStore> shownStore() const;
    void nameStoreRows(std::vector<FileRow> &rows);
    void loadMore();
    void onBottomEdge(double bottomEdge);
    void showContextMenu(const QString &rowFileId, const QPoint &globalPos);
    bool handleDragEvent(QEvent *event);

    ViewModel &m_viewModel;
    FileSelection m_selection;
    SortField m_sortField = SortField::createdAt;
    bool m_sortAscending = false;
    bool m_isUploading = false;
    bool m_isDropTargetActive = false;
    bool m_profileLoadingShownElsewhere = false;
    DropHandler m_dropHandler;
    std::function<bool()> m_isCovered;

    // What was listed last, so that only a real change of the view clears the selection.
    bool m_shownProfileMode = false;
    std::optional<QString> m_shownStoreId;
    std::optional<QUuid> m_shownProfileId;
    CleanupView m_shownCleanup = CleanupView::none;
    // The filters of the listings of the shown profile other than the one shown.
    QHash<QString, FileFilter> m_filters;
    QString m_filterKey;
    // Store rows are named from the account listing; it is read again only after it changed.
    bool m_accountNamesStale = true;
    QTimer *m_namesTimer = nullptr;

    // What the table's rows were last built from: the mode, the profile, the order and how many files
    // of the list were looked at.
    struct BuiltRows
    {
        bool valid = false;
        bool profileMode = false;
        std::optional<QUuid> profileId;
        SortField sortField = SortField::createdAt;
        bool sortAscending = false;
        qsizetype sourceCount = 0;
        // The account files' revision the rows follow; while it holds, the list only grew.
        std::optional<quint64> revision;
    };
    BuiltRows m_built;

    QVBoxLayout *m_column = nullptr;
    FileDetailsPane *m_details = nullptr;
    FileViewToolbar *m_toolbar = nullptr;
    ColumnHeadersView *m_headers = nullptr;
    QWidget *m_listArea = nullptr;
    QStackedLayout *m_listStack = nullptr;
    FileListView *m_list = nullptr;
    FileTableModel *m_model = nullptr;
    EmptyFilesView *m_empty = nullptr;
    LoadingOverlay *m_loadingOverlay = nullptr;
    DropTargetOverlay *m_dropOverlay = nullptr;
    KeyEventModifier *m_keys = nullptr;
    FileBrowserFlows *m_flows = nullptr;
    UploadProgressPanel *m_uploadProgress = nullptr;
};

#pragma once

#include "viewmodel/BatchOutcome.h"
#include "viewmodel/ListingFailure.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class BatchDetailsDialog;
class LoadingOverlay;
class MessageBarStack;
class ProfileEditorState;
class ProfileEditor;
class ProfileSidebarView;
class QLabel;
class QSplitter;
class QStackedWidget;
class ViewModel;
class WindowTitleManager;

// The main window's content: the profile sidebar beside a detail pane that shows the account's files,
// a store's files or the empty state. Presents the profile editor. The file table itself comes from
// the caller, which knows the file browser; this pane only places it.
class MainContent final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainContent)

public:
    enum class Detail { ProfileFiles, Empty, StoreFiles };
    // Makes the file table of the detail pane as a child of `parent`. Called once, while the pane is
    // built, so the table is made in the same order as the rest of the window.
    using FileViewFactory = std::function<QWidget *(QWidget *parent)>;

    MainContent(ViewModel &viewModel, WindowTitleManager &titleManager, const FileViewFactory &makeFileView,
                QWidget *parent = nullptr);
    ~MainContent() override;

    ProfileEditorState &sheetState() const;
    ProfileSidebarView *sidebar() const;
    Detail detail() const;
    // The title above the detail pane ("Profile Files" or the store's name); empty for the empty state.
    QString paneTitle() const;
    QWidget *emptyState() const;
    QWidget *fileView() const;
    LoadingOverlay *profileFilesOverlay() const;
    // While an upload runs the table shows its progress and its Cancel, which the account pane's
    // "Loading files..." veil must not cover.
    void setUploadInProgress(bool uploading);
    // The open profile editor, while one is shown.
    ProfileEditor *profileEditor() const;
    // The message bars at the top of the detail pane.
    MessageBarStack *messageBars() const;
    // The summary bar of a batch that has ended (source "batch"), replacing the previous one.
    void showBatchOutcome(const BatchOutcome &outcome);
    // The open Show Details dialog of the batch bar, while one is shown.
    BatchDetailsDialog *batchDetails() const;

Q_SIGNALS:
    // Retry Failed of the batch bar: the file browser runs the failures again.
    void retryFailedRequested(const BatchOutcome &outcome);

private:
    void updateDetail();
    void openProfileEditor();
    void showListingFailure(const ListingFailure &failure);
    void retryListing(const ListingFailure &failure, bool shownOnTheBar);
    // The listing of every store's files behind the clean-up views ended on a failure.
    void showSweepFailure(const QString &error);
    // Keys that could not be read at start-up, and a secret store that failed or timed out.
    void showStartupProblems();
    void closeStartupBarOnceResolved();

    ViewModel &m_viewModel;
    WindowTitleManager &m_titleManager;
    ProfileEditorState *m_sheet = nullptr;
    QSplitter *m_split = nullptr;
    ProfileSidebarView *m_sidebar = nullptr;
    QWidget *m_detailPane = nullptr;
    MessageBarStack *m_messageBars = nullptr;
    QStackedWidget *m_detail = nullptr;
    QWidget *m_tablePage = nullptr;
    QLabel *m_paneTitle = nullptr;
    QWidget *m_fileView = nullptr;
    LoadingOverlay *m_profileFilesOverlay = nullptr;
    bool m_uploadInProgress = false;
    QWidget *m_empty = nullptr;
    Detail m_currentDetail = Detail::Empty;
    bool m_detailShown = false;
    QString m_shownStoreId;
    QPointer<ProfileEditor> m_profileEditor;
    QPointer<BatchDetailsDialog> m_batchDetails;
    // The listing the "listing" bar speaks of (kind, profile, store), so its success closes it.
    QString m_listingBarSubject;
};

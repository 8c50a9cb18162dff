#pragma once

#include <QPointer>
#include <QWidget>

class ColumnFileView;
class LoadingOverlay;
class ProfileEditorState;
class ProfileEditor;
class ProfileSidebarView;
class QLabel;
class QSplitter;
class QStackedWidget;
class ViewModel;
class WindowTitleManager;

// The main window's content: the profile sidebar beside a detail pane that shows the account's files,
// a store's files or the empty state. Presents the profile editor.
class MainContent final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainContent)

public:
    enum class Detail { ProfileFiles, Empty, StoreFiles };

    MainContent(ViewModel &viewModel, WindowTitleManager &titleManager, QWidget *parent = nullptr);
    ~MainContent() override;

    ProfileEditorState &sheetState() const;
    ProfileSidebarView *sidebar() const;
    Detail detail() const;
    // The title above the detail pane ("Profile Files" or the store's name); empty for the empty state.
    QString paneTitle() const;
    QWidget *emptyState() const;
    ColumnFileView *fileView() const;
    LoadingOverlay *profileFilesOverlay() const;
    // The open profile editor, while one is shown.
    ProfileEditor *profileEditor() const;

private:
    void updateDetail();
    void openProfileEditor();

    ViewModel &m_viewModel;
    WindowTitleManager &m_titleManager;
    ProfileEditorState *m_sheet = nullptr;
    QSplitter *m_split = nullptr;
    ProfileSidebarView *m_sidebar = nullptr;
    QStackedWidget *m_detail = nullptr;
    QWidget *m_tablePage = nullptr;
    QLabel *m_paneTitle = nullptr;
    ColumnFileView *m_fileView = nullptr;
    LoadingOverlay *m_profileFilesOverlay = nullptr;
    QWidget *m_empty = nullptr;
    Detail m_currentDetail = Detail::Empty;
    bool m_detailShown = false;
    QString m_shownStoreId;
    QPointer<ProfileEditor> m_profileEditor;
};

#pragma once

#include "model/VectorStore.h"
#include "viewmodel/CleanupView.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class LoadingOverlay;
class ProfileEditorState;
class ProfileMenuButton;
class QAbstractButton;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SidebarButton;
class SidebarRow;
class SidebarSectionHeader;
class ViewModel;

// The left column of the main window: the profile menu, the selected profile's files and vector
// stores, and the refresh and edit buttons.
class ProfileSidebarView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileSidebarView)

public:
    // At most this many store rows; the rest of a larger account is counted below them.
    static constexpr qsizetype maxStoreRows = 1000;
    // Rows are made this many at a time, each group in its own turn of the event loop, so that a
    // thousand arriving stores never hold the window for long.
    static constexpr qsizetype storeRowsPerSlice = 50;
    // "Showing the first N of M vector stores", shown when the rows leave stores out.
    QLabel *moreStoresLabel() const;
    ProfileSidebarView(ViewModel &viewModel, ProfileEditorState &sheet, QWidget *parent = nullptr);
    ~ProfileSidebarView() override;

    // View-local state.
    const QString &selectedProfile() const;
    bool filesOpen() const;
    bool storesOpen() const;
    int previousProfilesCount() const;
    const QSet<QUuid> &loadedProfiles() const;

    // The controls, for keyboard paths and tests.
    ProfileMenuButton *profileMenuButton() const;
    // The account's total under the profile's name; hidden until every page of its files is listed.
    QLabel *accountTotalLabel() const;
    QMenu *profileMenu() const;
    SidebarSectionHeader *filesHeader() const;
    SidebarSectionHeader *storesHeader() const;
    SidebarRow *allFilesRow() const;
    SidebarRow *notInAnyStoreRow() const;
    SidebarRow *failedToIndexRow() const;
    // Stops the listing of every store's files behind the two rows above; shown while it runs.
    QAbstractButton *sweepCancelButton() const;
    QList<SidebarRow *> storeRows() const;
    SidebarRow *storeRow(const QString &storeId) const;
    // Shown when the profile has no store rows: none, or not loaded after a failed listing.
    QLabel *noStoresLabel() const;
    QWidget *noProfileState() const;
    QAbstractButton *noProfileAddButton() const;
    QToolButton *refreshButton() const;
    QToolButton *editButton() const;
    LoadingOverlay *loadingOverlay() const;

    // The context menu of a store row; the caller shows it.
    QMenu *createStoreMenu(const VectorStore &store);
    // Adds the window's own store items to every store row's menu.
    void setStoreMenuExtender(std::function<void(QMenu *, const VectorStore &)> extender);
    void copyVectorStoreId(const VectorStore &store);
    // What a store row shows: its name, or its id when the service sent no name.
    static QString storeDisplayName(const VectorStore &store);
    // "24 files · 3.1 MB" from what the service counted, or empty when it sent no counts.
    static QString storeTotals(const VectorStore &store);
    // "3,400 files · 1.2 GB": a count of files and their size in the user's locale.
    static QString filesTotal(qint64 count, qint64 bytes);
    // Shows a clean-up view, listing every store's files first when they are not all known yet.
    void selectCleanupView(CleanupView view);

protected:
    void showEvent(QShowEvent *event) override;
    // Tab and Shift+Tab walk the sidebar top to bottom, every store row included; the rows are not in
    // the window's focus chain, which would cost a walk of the whole chain for each row added.
    bool focusNextPrevChild(bool next) override;

private:
    void resolveDisplayedName(const std::optional<QUuid> &id);
    void setSelectedProfile(const QString &name);
    void onProfilesChanged();
    void rebuildMenu();
    void rebuildSections();
    void rebuildStoreRows();
    // Makes the next rows (at most storeRowsPerSlice) up to m_storeRowTarget, and schedules the rest.
    void addStoreRows();
    // Deletes the rows from index `first` on.
    void removeStoreRowsFrom(qsizetype first);
    void refreshStoreTotals(SidebarRow *row, const VectorStore &store);
    // "No vector stores", or "Vector stores not loaded" while the profile's listing of them has failed.
    void refreshNoStoresText();
    // The account's total in the header, once every page of its files is listed.
    void refreshAccountTotal();
    void updateHighlights();
    // Whether the store's row is highlighted: it is the selected store and no files view is chosen.
    bool isChosenStore(const QString &storeId) const;
    void updateTabOrder();
    // The sidebar's controls that the keyboard can reach now, top to bottom.
    QList<QWidget *> keyboardOrder() const;
    void focusNeighbour(SidebarButton *from, int direction);
    void connectNavigation(SidebarButton *button);

    std::optional<VectorStore> shownStore(const QString &id) const;
    void chooseProfile(const QUuid &id);
    void requestAddProfile(bool logIt);
    void requestEditProfile(bool logIt);
    void refreshStores();
    void selectAllFiles();
    void refreshSweepProgress();
    void selectStore(const VectorStore &store);

    ViewModel &m_viewModel;
    ProfileEditorState &m_sheet;

    QString m_selectedProfile = QStringLiteral("Default");
    bool m_filesOpen = true;
    bool m_storesOpen = true;
    int m_previousProfilesCount = 0;
    QSet<QUuid> m_loadedProfiles;
    // Profiles whose last account listing succeeded; a failed one shows no total until listed again.
    QSet<QUuid> m_listedAccounts;

    ProfileMenuButton *m_menuButton = nullptr;
    QLabel *m_accountTotal = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_noProfile = nullptr;
    QAbstractButton *m_noProfileAdd = nullptr;
    QWidget *m_sections = nullptr;
    SidebarSectionHeader *m_filesHeader = nullptr;
    SidebarRow *m_allFiles = nullptr;
    SidebarRow *m_notInAnyStore = nullptr;
    SidebarRow *m_failedToIndex = nullptr;
    QWidget *m_sweepBar = nullptr;
    QToolButton *m_sweepCancel = nullptr;
    SidebarSectionHeader *m_storesHeader = nullptr;
    QWidget *m_storesBox = nullptr;
    QVBoxLayout *m_storesLayout = nullptr;
    QLabel *m_noStores = nullptr;
    QLabel *m_moreStores = nullptr;
    QList<SidebarRow *> m_storeRows;
    // The rows' containers, storeRowsPerSlice rows each, after the "No vector stores" label.
    QList<QWidget *> m_storeBlocks;
    QList<VectorStore> m_shownStores;
    // How many of m_shownStores get a row; m_storeRows may still be short of it by a few slices.
    qsizetype m_storeRowTarget = 0;
    bool m_storeRowsScheduled = false;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_edit = nullptr;
    LoadingOverlay *m_overlay = nullptr;
    QPointer<QMenu> m_storeMenu;
    std::function<void(QMenu *, const VectorStore &)> m_storeMenuExtender;
};

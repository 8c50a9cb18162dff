#pragma once

#include "model/VectorStore.h"
#include "viewmodel/StoreOperations.h"

#include <QObject>
#include <QPointer>
#include <QString>

class ColumnFileView;
class FileCopyDownload;
class MainContent;
class NewStoreDialog;
class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
class StoreContentDialog;
class StoreSearchPanel;
class ViewModel;

// The window's store actions: New Vector Store, Rename, Delete Vector Store, Search This Store, Save a
// Copy of an account file and Show Contents of a store file. Each runs a StoreOperations (or a
// FileCopyDownload) bound to the selected profile's key, and tells the outcome in the message bars.
class StoreActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreActions)

public:
    StoreActions(ViewModel &viewModel, MainContent *content, ColumnFileView *fileView, QMainWindow *window);
    ~StoreActions() override;

    QAction *newStoreAction() const;
    QAction *renameAction() const;
    QAction *deleteAction() const;
    QAction *searchAction() const;
    QAction *saveCopyAction() const;

    // The store items of the sidebar's context menu.
    void addStoreItems(QMenu *menu, const VectorStore &store);

    void newStore();
    void renameStore(const VectorStore &store);
    void deleteStore(const VectorStore &store);
    void showSearch();
    void saveCopy(const QString &fileId);
    void showContents(const QString &fileId);

    // Tests answer the save dialog: the next Save a Copy writes there without asking.
    static void setNextSavePath(const QString &path);

    NewStoreDialog *newStoreDialog() const;
    StoreContentDialog *contentDialog() const;
    StoreSearchPanel *searchPanel() const;
    QDockWidget *searchDock() const;
    bool isDeleting() const;

private:
    StoreOperations *makeOperations();
    void createStore(const QString &name, const QStringList &fileIds, int expiryDays);
    void applyName(const QString &storeId, const QString &name);
    void confirmDeletion(const VectorStore &store, StoreOperations *ops, const StoreDeletionPlan &plan,
                         qint64 usageBytes);
    void runDeletion(const VectorStore &store, StoreOperations *ops, const StoreDeletionPlan &plan,
                     bool alsoDeleteFiles);
    void startCopy(const QString &fileId, const QString &name, const QString &path);
    void runSearch();
    void updateActions();
    QString fileNameOf(const QString &fileId) const;

    ViewModel &m_viewModel;
    QPointer<MainContent> m_content;
    QPointer<ColumnFileView> m_fileView;
    QPointer<QMainWindow> m_window;
    QAction *m_newStore = nullptr;
    QAction *m_rename = nullptr;
    QAction *m_delete = nullptr;
    QAction *m_search = nullptr;
    QAction *m_saveCopy = nullptr;
    QDockWidget *m_searchDock = nullptr;
    StoreSearchPanel *m_searchPanel = nullptr;
    QPointer<NewStoreDialog> m_newStoreDialog;
    QPointer<StoreContentDialog> m_contentDialog;
    QPointer<StoreOperations> m_deletion;
    QPointer<StoreOperations> m_searching;
    QPointer<FileCopyDownload> m_copy;
};

/*
 * Builds the store actions and the search dock, keeps their enabled state in step with the view
 * model's selection, and runs each action asynchronously. Every request gets a fresh
 * StoreOperations (or FileCopyDownload) built from the current request profile. Its completion
 * callback calls deleteLater on it, then updates the view model and the message bars. Deletion is
 * a chain: planStoreDeletion, then fetchStore for the usage size, then a confirmation box, then
 * deleteStore. m_deletion holds the operation across that whole chain, so a second deletion cannot
 * start and the Delete items stay disabled. A newer search makes the result of an older one be
 * ignored, and a running copy blocks another from starting.
 */
#include "app/StoreActions.h"

#include "ui/browser/ColumnFileView.h"
#include "ui/common/MessageBar.h"
#include "ui/common/MessageBarStack.h"
#include "ui/common/MessageBox.h"
#include "ui/window/MainContent.h"
#include "ui/window/NewStoreDialog.h"
#include "ui/window/StoreContentDialog.h"
#include "ui/window/StoreSearchPanel.h"
#include "util/ByteSize.h"
#include "viewmodel/FileCopyDownload.h"
#include "viewmodel/ViewModel.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QInputDialog>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>

#include <optional>

namespace {

// Source keys for the message bars. Store operations show and close their bars under kStoreSource,
// and copies use kCopySource, so store progress, results and errors share one key that is separate
// from copies.
const QString kStoreSource = QStringLiteral("store");
const QString kCopySource = QStringLiteral("copy");

// One-shot save path set by setNextSavePath. It is static, so every instance shares it, and
// saveCopy resets it on use, so only the next copy skips the file dialog.
std::optional<QString> s_nextSavePath;

// Display name used in dialogs and messages. An unnamed store shows its id instead.
QString storeNameOf(const VectorStore &store)
{
    return store.name.isEmpty() ? store.id : store.name;
}

} // namespace

// Parented to the window, so the actions and this object last as long as the main window. With a
// null window it has no parent, and no dock or window shortcuts are made.
StoreActions::StoreActions(ViewModel &viewModel, MainContent *content, ColumnFileView *fileView, QMainWindow *window)
    : QObject(window), m_viewModel(viewModel), m_content(content), m_fileView(fileView), m_window(window)
{
    m_newStore = new QAction(tr("New Vector Store\u2026"), this);
    m_newStore->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    m_newStore->setShortcutContext(Qt::WindowShortcut);
    connect(m_newStore, &QAction::triggered, this, &StoreActions::newStore);

    m_rename = new QAction(tr("Rename\u2026"), this);
    m_rename->setShortcut(QKeySequence(Qt::Key_F2));
    m_rename->setShortcutContext(Qt::WindowShortcut);
    // Rename and Delete act on the store selected when they are triggered. With no selection they
    // do nothing, although updateActions normally keeps them disabled then.
    connect(m_rename, &QAction::triggered, this, [this] {
        if (const std::optional<VectorStore> &store = m_viewModel.selectedVectorStore())
            renameStore(*store);
    });

    m_delete = new QAction(tr("Delete Vector Store\u2026"), this);
    connect(m_delete, &QAction::triggered, this, [this] {
        if (const std::optional<VectorStore> &store = m_viewModel.selectedVectorStore())
            deleteStore(*store);
    });

    m_search = new QAction(tr("Search This Store"), this);
    m_search->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    m_search->setShortcutContext(Qt::WindowShortcut);
    connect(m_search, &QAction::triggered, this, &StoreActions::showSearch);

    m_saveCopy = new QAction(tr("Save a Copy\u2026"), this);
    // Needs exactly one selected file. selectedInTableOrder is read once to check the count and
    // again to take the id.
    connect(m_saveCopy, &QAction::triggered, this, [this] {
        if (m_fileView && m_fileView->selectedInTableOrder().size() == 1)
            saveCopy(m_fileView->selectedInTableOrder().first());
    });

    if (window) {
        // The shortcuts work while the main window is active, with or without the menus.
        window->addAction(m_rename);
        window->addAction(m_search);
        window->addAction(m_newStore);
        // The panel starts without a parent; setWidget hands it to the dock. The dock begins
        // hidden, and only showSearch makes it visible.
        m_searchPanel = new StoreSearchPanel;
        m_searchDock = new QDockWidget(tr("Search This Store"), window);
        // A fixed object name, which QMainWindow's saveState and restoreState need to match this
        // dock.
        m_searchDock->setObjectName(QStringLiteral("searchThisStore"));
        m_searchDock->setAccessibleName(tr("Search This Store"));
        m_searchDock->setWidget(m_searchPanel);
        window->addDockWidget(Qt::RightDockWidgetArea, m_searchDock);
        m_searchDock->hide();
        connect(m_searchPanel, &StoreSearchPanel::searchRequested, this, &StoreActions::runSearch);
        // Choosing a search result selects that one file in the file view.
        connect(m_searchPanel, &StoreSearchPanel::resultSelected, this, [this](const QString &fileId) {
            if (m_fileView)
                m_fileView->setSelectedFileIds({fileId});
        });
    }
    // Requests from the file view's own menu reach the same slots as the actions. A selection
    // change there re-evaluates Save a Copy.
    if (m_fileView) {
        connect(m_fileView, &ColumnFileView::saveCopyRequested, this, &StoreActions::saveCopy);
        connect(m_fileView, &ColumnFileView::showContentsRequested, this, &StoreActions::showContents);
        connect(m_fileView, &ColumnFileView::selectedFileIdsChanged, this, &StoreActions::updateActions);
    }
    // A store change refreshes enablement and resets the panel's title and results, so the panel
    // stops showing the previous store's hits.
    connect(&m_viewModel, &ViewModel::selectedVectorStoreChanged, this, [this] {
        updateActions();
        if (m_searchPanel) {
            const std::optional<VectorStore> &store = m_viewModel.selectedVectorStore();
            m_searchPanel->setStoreName(store ? storeNameOf(*store) : QString());
            m_searchPanel->clearResults();
        }
    });
    connect(&m_viewModel, &ViewModel::isProfileFilesSelectedChanged, this, &StoreActions::updateActions);
    connect(&m_viewModel, &ViewModel::selectedProfileIdChanged, this, &StoreActions::updateActions);
    // Sets the initial enabled state before any of the signals above has fired.
    updateActions();
}

StoreActions::~StoreActions() = default;

void StoreActions::setNextSavePath(const QString &path)
{
    s_nextSavePath = path;
}

QAction *StoreActions::newStoreAction() const
{
    return m_newStore;
}

QAction *StoreActions::renameAction() const
{
    return m_rename;
}

QAction *StoreActions::deleteAction() const
{
    return m_delete;
}

QAction *StoreActions::searchAction() const
{
    return m_search;
}

QAction *StoreActions::saveCopyAction() const
{
    return m_saveCopy;
}

NewStoreDialog *StoreActions::newStoreDialog() const
{
    return m_newStoreDialog;
}

StoreContentDialog *StoreActions::contentDialog() const
{
    return m_contentDialog;
}

StoreSearchPanel *StoreActions::searchPanel() const
{
    return m_searchPanel;
}

QDockWidget *StoreActions::searchDock() const
{
    return m_searchDock;
}

bool StoreActions::isDeleting() const
{
    // True from the start of deleteStore until the chain ends: a failed plan, a refusal at the
    // confirmation, or deleteStore completing. It also turns false if the operation object is
    // destroyed, since m_deletion is a QPointer.
    return m_deletion != nullptr;
}

void StoreActions::updateActions()
{
    // New needs a profile. Rename, Delete and Search need a selected store that is shown, not the
    // profile's file list. Delete is also off while a deletion runs. Save a Copy needs the profile
    // file list with exactly one file selected. For example, a selected store while
    // isProfileFilesSelected is true leaves Rename disabled.
    const bool hasProfile = m_viewModel.selectedProfileId().has_value();
    const bool storeShown = m_viewModel.selectedVectorStore().has_value() && !m_viewModel.isProfileFilesSelected();
    m_newStore->setEnabled(hasProfile);
    m_rename->setEnabled(storeShown);
    m_delete->setEnabled(storeShown && !m_deletion);
    m_search->setEnabled(storeShown);
    m_saveCopy->setEnabled(m_viewModel.isProfileFilesSelected() && m_fileView &&
                           m_fileView->selectedInTableOrder().size() == 1);
}

void StoreActions::addStoreItems(QMenu *menu, const VectorStore &store)
{
    menu->addSeparator();
    // Each item captures the right-clicked store by value, so it acts on that store rather than on
    // the current selection. Search first selects the store and leaves the file list, so
    // showSearch finds it selected.
    menu->addAction(tr("Search This Store"), this, [this, store] {
        m_viewModel.setSelectedVectorStore(store);
        m_viewModel.setIsProfileFilesSelected(false);
        showSearch();
    });
    menu->addAction(tr("Rename\u2026"), this, [this, store] { renameStore(store); });
    QAction *remove = menu->addAction(tr("Delete Vector Store\u2026"), this, [this, store] { deleteStore(store); });
    // Its enabled state is fixed when the menu is built; it is not updated later.
    remove->setEnabled(!m_deletion);
    menu->addSeparator();
    menu->addAction(tr("New Vector Store\u2026"), this, &StoreActions::newStore);
}

// Each call makes a new StoreOperations from the current profile's base URL and key, parented to
// this. Every caller must release it, which their callbacks do with deleteLater.
StoreOperations *StoreActions::makeOperations()
{
    const RequestProfile profile = m_viewModel.currentRequestProfile();
    return new StoreOperations(m_viewModel.httpClient(), profile.baseUrl, profile.apiKey, this);
}

QString StoreActions::fileNameOf(const QString &fileId) const
{
    // Linear search of the profile's files. An unknown id returns the id itself, so messages still
    // name something.
    for (const ProfileFile &file : m_viewModel.profileFiles()) {
        if (file.id == fileId)
            return file.name;
    }
    return fileId;
}

void StoreActions::newStore()
{
    if (!m_viewModel.selectedProfileId())
        return;
    // Only one New Vector Store dialog at a time: a second request raises the open one. The
    // QPointer turns null when WA_DeleteOnClose destroys the dialog.
    if (m_newStoreDialog) {
        m_newStoreDialog->raise();
        return;
    }
    QStringList selected;
    // Files selected in the profile file list become the dialog's preselection. From a store view
    // the list starts empty.
    if (m_viewModel.isProfileFilesSelected() && m_fileView)
        selected = m_fileView->selectedInTableOrder();
    auto *dialog = new NewStoreDialog(selected, m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_newStoreDialog = dialog;
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { createStore(dialog->name(), dialog->fileIds(), dialog->expiryDays()); });
    dialog->open();
}

void StoreActions::createStore(const QString &name, const QStringList &fileIds, int expiryDays)
{
    StoreOperations *ops = makeOperations();
    // The profile is captured when the request is made. If the user switches profile before the
    // reply, the check below keeps the new store out of the other profile's list.
    const QUuid profileId = m_viewModel.currentRequestProfile().profileId;
    ops->createStore(name, fileIds, expiryDays, [this, ops, profileId](const OperationResult<StoreData> &result) {
        ops->deleteLater();
        if (!result.ok()) {
            if (m_content)
                m_content->messageBars()->showMessage(
                    kStoreSource, MessageBar::Kind::Error,
                    tr("The vector store could not be created: %1").arg(result.failure.message));
            return;
        }
        if (m_viewModel.selectedProfileId() != profileId)
            return;
        // Builds the list entry from the reply. createdAt arrives as seconds since the epoch.
        VectorStore store;
        store.id = result.value->id;
        store.name = result.value->name;
        store.createdAt = QDateTime::fromSecsSinceEpoch(result.value->createdAt);
        store.profileId = profileId;
        // If no profile matches the id, profileName keeps its default value.
        for (const ApiProfile &profile : m_viewModel.profiles()) {
            if (profile.id == profileId)
                store.profileName = profile.name;
        }
        // Newest first, as the service lists them.
        QList<VectorStore> stores = m_viewModel.vectorStores();
        // removeAll first, so an entry already equal to the new store (by VectorStore's
        // operator==) is not listed twice. Then the new store is selected and its view shown.
        stores.removeAll(store);
        stores.prepend(store);
        m_viewModel.setVectorStores(stores);
        m_viewModel.setSelectedVectorStore(store);
        m_viewModel.setIsProfileFilesSelected(false);
    });
}

void StoreActions::applyName(const QString &storeId, const QString &name)
{
    // Writes the name into every list entry with that id, and also into the selection. The
    // selection is a separate copy that would otherwise keep the old name.
    QList<VectorStore> stores = m_viewModel.vectorStores();
    for (VectorStore &store : stores) {
        if (store.id == storeId)
            store.name = name;
    }
    m_viewModel.setVectorStores(stores);
    const std::optional<VectorStore> &selected = m_viewModel.selectedVectorStore();
    if (selected && selected->id == storeId) {
        VectorStore renamed = *selected;
        renamed.name = name;
        m_viewModel.setSelectedVectorStore(renamed);
    }
}

void StoreActions::renameStore(const VectorStore &store)
{
    auto *dialog = new QInputDialog(m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Rename Vector Store"));
    dialog->setAccessibleName(tr("Rename Vector Store"));
    dialog->setLabelText(tr("New name of \u201c%1\u201d:").arg(storeNameOf(store)));
    dialog->setTextValue(store.name);
    dialog->setOkButtonText(tr("Rename"));
    const QString oldName = store.name;
    const QString storeId = store.id;
    // Runs only when the dialog is accepted. The text is trimmed, and an empty or unchanged result
    // does nothing; for example, "  Docs " for a store named "Docs" sends nothing.
    connect(dialog, &QInputDialog::textValueSelected, this, [this, storeId, oldName](const QString &text) {
        const QString name = text.trimmed();
        if (name.isEmpty() || name == oldName)
            return;
        // Shown at once; put back if the service refuses.
        applyName(storeId, name);
        StoreOperations *ops = makeOperations();
        // On success, the name the service returns replaces the local one if it differs. On
        // failure, the name captured before the dialog opened is restored.
        ops->renameStore(storeId, name, [this, ops, storeId, oldName, name](const OperationResult<StoreData> &result) {
            ops->deleteLater();
            if (result.ok()) {
                if (result.value->name != name)
                    applyName(storeId, result.value->name);
                return;
            }
            applyName(storeId, oldName);
            if (m_content)
                m_content->messageBars()->showMessage(
                    kStoreSource, MessageBar::Kind::Error,
                    tr("The vector store could not be renamed: %1").arg(result.failure.message));
        });
    });
    dialog->open();
}

void StoreActions::deleteStore(const VectorStore &store)
{
    // Only one deletion at a time. The message bars are required, because progress and Cancel are
    // shown there.
    if (m_deletion || !m_content)
        return;
    StoreOperations *ops = makeOperations();
    // Held from here until the chain ends, so updateActions disables Delete meanwhile.
    m_deletion = ops;
    updateActions();
    MessageBarStack *bars = m_content->messageBars();
    // Planning progress bar. A total of 0 shows the text without counts; listed 3 with total 8
    // shows "(3 of 8 stores)". Each rebuilt bar gets a Cancel button that calls ops->cancel().
    auto showListing = [this, bars, ops](int listed, int total) {
        const QString text = total > 0 ? tr("Checking which files other stores hold\u2026 (%1 of %2 stores)")
                                             .arg(QLocale().toString(listed), QLocale().toString(total))
                                       : tr("Checking which files other stores hold\u2026");
        MessageBar *bar = bars->showMessage(kStoreSource, MessageBar::Kind::Information, text);
        bar->addAction(tr("Cancel"), [ops] { ops->cancel(); });
    };
    // Shows the first bar before any listingProgress signal arrives.
    showListing(0, 0);
    connect(ops, &StoreOperations::listingProgress, this, showListing);
    const QString storeId = store.id;
    // A failed plan ends the chain: it releases the operation, clears m_deletion, re-enables
    // Delete and reports the error.
    ops->planStoreDeletion(storeId, [this, ops, store, bars](const OperationResult<StoreDeletionPlan> &plan) {
        if (!plan.ok()) {
            ops->deleteLater();
            m_deletion = nullptr;
            updateActions();
            bars->showMessage(kStoreSource, MessageBar::Kind::Error,
                              tr("The vector store \u201c%1\u201d was not deleted: %2")
                                  .arg(storeNameOf(store), plan.failure.message));
            return;
        }
        // Removes the planning bar before the confirmation appears.
        bars->close(kStoreSource);
        const StoreDeletionPlan planned = *plan.value;
        // The usage size is optional. If fetchStore fails, -1 is passed and the confirmation
        // leaves the size out. The same ops carries on into the confirmation.
        ops->fetchStore(store.id, [this, ops, store, planned](const OperationResult<StoreData> &data) {
            confirmDeletion(store, ops, planned, data.ok() ? data.value->usageBytes : -1);
        });
    });
}

void StoreActions::confirmDeletion(const VectorStore &store, StoreOperations *ops, const StoreDeletionPlan &plan,
                                   qint64 usageBytes)
{
    // count is the number of files in the store. The main text reads, for example, "It holds 3
    // files", followed by the formatted size when the size is known.
    const int count = int(plan.storeFiles.size());
    const QString holds = tr("It holds %Ln file(s)", nullptr, count);
    const QString text =
        tr("Delete the vector store \u201c%1\u201d? %2.")
            .arg(storeNameOf(store), usageBytes >= 0 ? tr("%1, %2").arg(holds, formatByteSize(usageBytes)) : holds);
    QString details;
    // When other stores hold some of the files, each kept file's list of holder store names is
    // merged and deduplicated for the message. Otherwise a non-empty store says all its files go,
    // and an empty store has no details.
    if (!plan.keptFiles.isEmpty()) {
        QStringList holders;
        for (const QStringList &names : plan.keptFiles)
            holders += names;
        holders.removeDuplicates();
        // Two counts, two sentences: each takes the plural form of its own number.
        details =
            tr("With its files: %Ln file(s) are deleted from the account.", nullptr, int(plan.filesToDelete.size())) +
            QLatin1Char(' ') +
            tr("%Ln file(s) stay because other stores still hold them (%1).", nullptr, int(plan.keptFiles.size()))
                .arg(holders.join(QStringLiteral(", ")));
    } else if (count > 0) {
        details = tr("With its files: all %Ln file(s) are deleted from the account; no other store holds them.",
                     nullptr, count);
    }
    // Shared because the checkbox lambda writes it and the box callback reads it after this
    // function has returned. It starts false, so an unticked box deletes only the store.
    auto alsoDeleteFiles = std::make_shared<bool>(false);
    QMessageBox *box = MessageBox::open(
        m_window, QMessageBox::Warning, tr("Delete Vector Store"), text,
        {{tr("Delete"), QMessageBox::DestructiveRole, false, false},
         {tr("Cancel"), QMessageBox::RejectRole, true, true}},
        [this, ops, store, plan, alsoDeleteFiles](QMessageBox::ButtonRole role) {
            // Any role but Delete ends the chain here: it frees the operation, clears m_deletion
            // and re-enables Delete.
            if (role != QMessageBox::DestructiveRole) {
                ops->deleteLater();
                m_deletion = nullptr;
                updateActions();
                return;
            }
            runDeletion(store, ops, plan, *alsoDeleteFiles);
        },
        details);
    // Owned by the box. It is disabled for an empty store, where there are no files to delete.
    auto *alsoFiles = new QCheckBox(tr("Also delete its files from the account"), box);
    alsoFiles->setAccessibleName(alsoFiles->text());
    alsoFiles->setEnabled(count > 0);
    box->setCheckBox(alsoFiles);
    connect(alsoFiles, &QCheckBox::toggled, box, [alsoDeleteFiles](bool checked) { *alsoDeleteFiles = checked; });
}

void StoreActions::runDeletion(const VectorStore &store, StoreOperations *ops, const StoreDeletionPlan &plan,
                               bool alsoDeleteFiles)
{
    // The plan decides which files go; without its files, only the store.
    StoreDeletionPlan used = plan;
    if (!alsoDeleteFiles) {
        used.filesToDelete.clear();
        used.keptFiles.clear();
    }
    // m_content is a QPointer and may be gone. The bars are then skipped, but the view model is
    // still updated.
    MessageBarStack *bars = m_content ? m_content->messageBars() : nullptr;
    // done 2 with total 5 shows "… 2 of 5", with a Cancel button that calls ops->cancel().
    auto showProgress = [bars, ops, store](int done, int total) {
        if (!bars)
            return;
        MessageBar *bar =
            bars->showMessage(kStoreSource, MessageBar::Kind::Information,
                              tr("Deleting the files of \u201c%1\u201d\u2026 %2 of %3")
                                  .arg(storeNameOf(store), QLocale().toString(done), QLocale().toString(total)));
        bar->addAction(tr("Cancel"), [ops] { ops->cancel(); });
    };
    connect(ops, &StoreOperations::deletionProgress, this, showProgress);
    // The deletion lock is released before the outcome is applied, so Delete is enabled again
    // whatever the result.
    ops->deleteStore(used, [this, ops, store, bars](const StoreDeletionOutcome &outcome) {
        ops->deleteLater();
        m_deletion = nullptr;
        updateActions();
        // The files it deleted leave the table whether or not the store itself went.
        m_viewModel.forgetDeletedFiles(outcome.deletedFiles);
        // A deleted store leaves the list. If it was selected, the view falls back to the
        // profile's file list.
        if (outcome.storeDeleted) {
            QList<VectorStore> stores = m_viewModel.vectorStores();
            stores.removeAll(store);
            m_viewModel.setVectorStores(stores);
            const std::optional<VectorStore> &selected = m_viewModel.selectedVectorStore();
            if (selected && selected->id == store.id) {
                m_viewModel.setSelectedVectorStore(std::nullopt);
                m_viewModel.setIsProfileFilesSelected(true);
            }
            if (bars) {
                QString text = tr("Deleted the vector store \u201c%1\u201d.").arg(storeNameOf(store));
                // File counts are added only when files were deleted or kept, so a store-only
                // deletion reads as one sentence.
                if (!outcome.deletedFiles.isEmpty() || outcome.keptFiles > 0)
                    text += QLatin1Char(' ') +
                            tr("%Ln file(s) deleted from the account.", nullptr, int(outcome.deletedFiles.size())) +
                            QLatin1Char(' ') + tr("%Ln file(s) kept for other stores.", nullptr, outcome.keptFiles);
                bars->showMessage(kStoreSource, MessageBar::Kind::Success, text);
            }
            return;
        }
        if (!bars)
            return;
        // Failure message, plus the number of files already deleted before the store deletion
        // failed.
        QString text =
            tr("The vector store \u201c%1\u201d was not deleted: %2").arg(storeNameOf(store), outcome.failure.message);
        if (!outcome.deletedFiles.isEmpty())
            text += QLatin1Char(' ') +
                    tr("%Ln of its files were deleted from the account.", nullptr, int(outcome.deletedFiles.size()));
        bars->showMessage(kStoreSource, MessageBar::Kind::Error, text);
    });
}

void StoreActions::showSearch()
{
    // Needs the dock, which exists only when a window was given, and a selected store.
    if (!m_searchDock || !m_viewModel.selectedVectorStore())
        return;
    m_searchPanel->setStoreName(storeNameOf(*m_viewModel.selectedVectorStore()));
    m_searchDock->show();
    m_searchDock->raise();
    m_searchPanel->queryField()->setFocus();
}

void StoreActions::runSearch()
{
    const std::optional<VectorStore> &store = m_viewModel.selectedVectorStore();
    // An empty query is ignored.
    if (!store || m_searchPanel->query().isEmpty())
        return;
    // A new search replaces a running one. The older operation is scheduled for deletion, and if
    // its callback still runs, the identity check below drops its result.
    if (m_searching)
        m_searching->deleteLater();
    StoreOperations *ops = makeOperations();
    m_searching = ops;
    m_searchPanel->setBusy(true);
    ops->searchStore(store->id, m_searchPanel->query(), m_searchPanel->maxResults(), m_searchPanel->rewriteQuery(),
                     m_searchPanel->filter(), [this, ops](const OperationResult<SearchResultsPage> &result) {
                         ops->deleteLater();
                         // A stale reply returns without touching the busy state that the current
                         // search owns.
                         if (m_searching != ops)
                             return;
                         m_searching = nullptr;
                         m_searchPanel->setBusy(false);
                         if (result.ok())
                             m_searchPanel->showResults(*result.value,
                                                        [this](const QString &id) { return fileNameOf(id); });
                         else
                             m_searchPanel->showError(result.failure.message);
                     });
}

void StoreActions::saveCopy(const QString &fileId)
{
    // One copy at a time. m_copy clears itself once the download object is destroyed after
    // finishing.
    if (m_copy)
        return;
    const QString name = fileNameOf(fileId);
    // Uses the one-shot path and clears it first, so the path serves a single copy only.
    if (s_nextSavePath) {
        const QString path = *s_nextSavePath;
        s_nextSavePath.reset();
        startCopy(fileId, name, path);
        return;
    }
    // The save dialog suggests the file's name. fileSelected fires only on accept, so cancelling
    // starts nothing.
    auto *dialog = new QFileDialog(m_window, tr("Save a Copy"), name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, fileId, name](const QString &path) { startCopy(fileId, name, path); });
    dialog->open();
}

void StoreActions::startCopy(const QString &fileId, const QString &name, const QString &path)
{
    const RequestProfile profile = m_viewModel.currentRequestProfile();
    // Owned by this object; the finished handler releases it with deleteLater.
    auto *copy = new FileCopyDownload(m_viewModel.httpClient(), profile.baseUrl, profile.apiKey, fileId, path, this);
    m_copy = copy;
    MessageBarStack *bars = m_content ? m_content->messageBars() : nullptr;
    auto show = [bars, copy, name](qint64 received, qint64 total) {
        if (!bars)
            return;
        const QString text = total > 0 ? tr("Saving a copy of \u201c%1\u201d\u2026 %2 of %3")
                                             .arg(name, formatByteSize(received), formatByteSize(total))
                                       : tr("Saving a copy of \u201c%1\u201d\u2026").arg(name);
        MessageBar *bar = bars->showMessage(kCopySource, MessageBar::Kind::Information, text);
        bar->addAction(tr("Cancel"), [copy] { copy->cancel(); });
    };
    // Initial bar without sizes, because a total of -1 selects the short text.
    show(0, -1);
    // A bar is rebuilt at most once per percent, not for every piece that arrives.
    auto shownPercent = std::make_shared<int>(-1);
    connect(copy, &FileCopyDownload::progress, this, [show, shownPercent](qint64 received, qint64 total) {
        // 512 of 2048 bytes gives 25, so the bar is rebuilt only when the percent changes. An
        // unknown total gives -1 every time, which matches the starting value, so only the initial
        // bar is shown.
        const int percent = total > 0 ? int(received * 100 / total) : -1;
        if (percent != *shownPercent) {
            *shownPercent = percent;
            show(received, total);
        }
    });
    // targetPath is still readable after deleteLater, because deletion is deferred to the event
    // loop.
    connect(copy, &FileCopyDownload::finished, this, [this, copy, bars, name](bool saved, const QString &message) {
        copy->deleteLater();
        if (!bars)
            return;
        if (saved)
            bars->showMessage(kCopySource, MessageBar::Kind::Success,
                              tr("Saved a copy of \u201c%1\u201d to %2.").arg(name, copy->targetPath()));
        else
            bars->showMessage(kCopySource, MessageBar::Kind::Error,
                              tr("No copy of \u201c%1\u201d was saved: %2").arg(name, message));
    });
    copy->start();
}

void StoreActions::showContents(const QString &fileId)
{
    const std::optional<VectorStore> &store = m_viewModel.selectedVectorStore();
    if (!store)
        return;
    // Only one contents dialog at a time: an open one is closed before the new one is made.
    if (m_contentDialog)
        m_contentDialog->close();
    auto *dialog = new StoreContentDialog(fileNameOf(fileId), m_window);
    m_contentDialog = dialog;
    dialog->open();
    StoreOperations *ops = makeOperations();
    // Guarded pointer, so a reply that arrives after the dialog has been destroyed is dropped.
    const QPointer<StoreContentDialog> shown(dialog);
    // The contents arrive as a list of strings and are shown in the dialog, or its failure message
    // is shown instead.
    ops->fetchStoreFileContent(store->id, fileId, [ops, shown](const OperationResult<QStringList> &result) {
        ops->deleteLater();
        if (!shown)
            return;
        if (result.ok())
            shown->showText(*result.value);
        else
            shown->showFailure(result.failure.message);
    });
}

/*
 * Shows the browser's file table for the selected profile's account files, one of its two clean-up
 * views, or the selected store's files, with toolbar, headers, details pane, overlays and the
 * upload, delete and add-to-store flows. View model signals drive it: a listing switch goes
 * through viewChanged, which swaps per-listing filters and clears the selection, and list changes
 * go through rebuildRows or refreshRows, which may merge an appended page into existing rows.
 * Every row change ends in rowsChanged, which prunes the selection and refreshes counts, details,
 * load-more row and overlays.
 */
#include "ui/browser/ColumnFileView.h"

#include "ui/browser/ColumnHeadersView.h"
#include "ui/browser/DropTargetOverlay.h"
#include "ui/browser/EmptyFilesView.h"
#include "ui/browser/FileDetailsPane.h"
#include "ui/browser/FileFormatting.h"
#include "ui/browser/FileListView.h"
#include "ui/browser/FileSorter.h"
#include "ui/browser/FileTableModel.h"
#include "ui/browser/FileViewToolbar.h"
#include "ui/browser/KeyEventModifier.h"
#include "ui/browser/LoadMoreTrigger.h"
#include "ui/browser/flows/AddToVectorStoreFlow.h"
#include "ui/browser/flows/BatchDeleteFlow.h"
#include "ui/browser/flows/FileBrowserFlows.h"
#include "ui/browser/flows/UploadFlow.h"
#include "ui/browser/flows/UploadProgressPanel.h"
#include "ui/common/LoadingOverlay.h"
#include "util/Log.h"
#include "viewmodel/FailedFileRepair.h"
#include "viewmodel/FailedListings.h"
#include "viewmodel/FileNameResolver.h"
#include "viewmodel/StoreFilesSweep.h"
#include "viewmodel/StoreMembership.h"
#include "viewmodel/ViewModel.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>

// The shown mode, store, profile and filter key are recorded before any signal is connected, so
// the first viewChanged compares against what the view was built for and resets nothing that did
// not change.
ColumnFileView::ColumnFileView(ViewModel &viewModel, QWidget *parent) : QWidget(parent), m_viewModel(viewModel)
{
    setAccessibleName(tr("File table"));
    buildLayout();
    m_shownProfileMode = m_viewModel.isProfileFilesSelected();
    if (m_viewModel.selectedVectorStore())
        m_shownStoreId = m_viewModel.selectedVectorStore()->id;
    m_shownProfileId = m_viewModel.selectedProfileId();
    m_filterKey = filterKey();

    KeyEventModifier::Handlers handlers;
    handlers.onSelectAll = [this] { selectAllFiles(); };
    handlers.onClearSelection = [this] { clearSelection(); };
    handlers.onDeleteRequest = [this] { requestDelete(); };
    handlers.hasSelection = [this] { return !m_selection.selectedFileIds().isEmpty(); };
    // m_isCovered is set only in connectFlows; until then keys are never blocked.
    handlers.isBlocked = [this] { return m_isCovered && m_isCovered(); };
    handlers.onFind = [this] { m_toolbar->focusFilter(); };
    handlers.isEditingText = [this] { return m_toolbar->filterField()->hasFocus(); };
    m_keys = new KeyEventModifier(*this, std::move(handlers), this);

    // Names arrive one by one; the rows are rebuilt once for a burst of them.
    m_namesTimer = new QTimer(this);
    // Example: names resolved 10 ms apart keep restarting the 30 ms single-shot timer, so the rows
    // are rebuilt once, 30 ms after the last name.
    m_namesTimer->setSingleShot(true);
    m_namesTimer->setInterval(30);
    connect(m_namesTimer, &QTimer::timeout, this, [this] {
        // In profile mode, clean-up views included, the firing is dropped; only the store listing
        // is rebuilt from it.
        if (!isProfileMode())
            rebuildRows();
    });
    connect(&m_viewModel.fileNames(), &FileNameResolver::resolved, m_namesTimer, qOverload<>(&QTimer::start));

    connectViewModel();
    // connectFlows inserts the upload panel into m_column, so it must follow buildLayout; the
    // first rebuild and chrome refresh then see the flows in place.
    connectFlows();
    rebuildRows();
    refreshChrome();
}

// Creates the flows and wires them both ways: batch deletion reads the selection and names through
// providers, this view forwards upload and add requests, and the flows report uploads, deletions
// and finished batches back.
void ColumnFileView::connectFlows()
{
    m_flows = new FileBrowserFlows(m_viewModel, this);
    m_flows->batchDelete().setSelectionProvider([this] { return m_selection.selectedFileIds(); });
    m_flows->batchDelete().setNamesProvider([this] { return selectedFileNames(); });
    connect(&m_flows->batchDelete(), &BatchDeleteFlow::clearSelectionRequested, this, &ColumnFileView::clearSelection);
    // Deleted files are dropped from the view model and from the selection as soon as the flow
    // reports them.
    connect(&m_flows->batchDelete(), &BatchDeleteFlow::filesDeleted, this, &ColumnFileView::forgetDeletedFiles);
    // What the clean-up actions changed shows once they end, whether they succeeded or not.
    connect(m_flows, &FileBrowserFlows::batchFinished, this, [this](const BatchOutcome &outcome) {
        if (outcome.kind == BatchOutcome::Kind::failedRemoval || outcome.kind == BatchOutcome::Kind::reindex)
            rebuildRows();
    });
    connect(&m_flows->upload(), &UploadFlow::isUploadingChanged, this, &ColumnFileView::setIsUploading);
    connect(&m_flows->upload(), &UploadFlow::showPurposePickerChanged, this, &ColumnFileView::refreshChrome);
    connect(this, &ColumnFileView::uploadRequested, &m_flows->upload(), &UploadFlow::openFilePicker);
    connect(this, &ColumnFileView::addToVectorStoreRequested, &m_flows->addToVectorStore(),
            &AddToVectorStoreFlow::addToVectorStoreFromRow);
    m_uploadProgress = new UploadProgressPanel(m_flows->upload(), this);
    // Index 1 puts the progress panel right under the toolbar, above the column headers.
    m_column->insertWidget(1, m_uploadProgress);
    // handleDragEvent accepts a drop only when this handler returns true for its local files.
    m_dropHandler = [this](const QList<QUrl> &urls) { return m_flows->upload().handleFileDrop(urls); };
    // While a batch runs, drains or a flow's dialog is up, the table's keys stay out of the way.
    m_isCovered = [this] {
        const BatchDeleteFlow &deletion = m_flows->batchDelete();
        return deletion.isDeletingFiles() || deletion.isDraining() ||
               m_flows->addToVectorStore().isAddingToVectorStore() || m_flows->isDialogOpen();
    };
}

ColumnFileView::~ColumnFileView() = default;

// The left column stacks toolbar, headers, a one-pixel divider and the list area, which takes the
// spare height; the details pane sits to its right and stays hidden until setDetailsShown.
void ColumnFileView::buildLayout()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_column = layout;
    row->addLayout(layout, 1);
    m_details = new FileDetailsPane(this);
    m_details->hide();
    row->addWidget(m_details);
    connect(m_details, &FileDetailsPane::closeRequested, this, [this] { setDetailsShown(false); });

    m_toolbar = new FileViewToolbar(this);
    layout->addWidget(m_toolbar);
    m_headers = new ColumnHeadersView(this);
    layout->addWidget(m_headers);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    m_listArea = new QWidget(this);
    m_listArea->setAcceptDrops(true);
    // The list area's events pass through eventFilter, which handles drags and refreshes the
    // overlays when the area is resized.
    m_listArea->installEventFilter(this);
    // The stacked layout holds the table and the empty view; refreshOverlays chooses which one
    // shows.
    m_listStack = new QStackedLayout(m_listArea);
    m_list = new FileListView(m_listArea);
    m_model = new FileTableModel(this);
    m_list->setFileModel(m_model);
    m_empty = new EmptyFilesView(m_listArea);
    m_listStack->addWidget(m_list);
    m_listStack->addWidget(m_empty);
    layout->addWidget(m_listArea, 1);

    // The overlays are children of the list area but not in its layout, so refreshOverlays sizes
    // the drop overlay by hand.
    m_loadingOverlay = new LoadingOverlay(tr("Loading files..."), m_listArea);
    m_dropOverlay = new DropTargetOverlay(m_listArea);
    m_dropOverlay->hide();

    connect(m_toolbar, &FileViewToolbar::uploadClicked, this, &ColumnFileView::uploadRequested);
    connect(m_toolbar, &FileViewToolbar::deleteClicked, this, &ColumnFileView::requestDelete);
    connect(m_toolbar, &FileViewToolbar::clearClicked, this, &ColumnFileView::clearSelection);
    connect(m_headers, &ColumnHeadersView::headerClicked, this, &ColumnFileView::sortBy);
    connect(m_toolbar, &FileViewToolbar::filterTextEdited, this, [this](const QString &text) {
        // The filter is changed on a copy of the model's filter and applied whole, so text and
        // chosen kinds always change together.
        FileFilter next = m_model->filter();
        next.setText(text);
        applyFilter(next);
    });
    connect(m_toolbar, &FileViewToolbar::filterEscaped, this, [this] { m_list->setFocus(Qt::OtherFocusReason); });
    connect(m_toolbar, &FileViewToolbar::kindMenuAboutToShow, this, &ColumnFileView::fillKindMenu);
    connect(m_toolbar, &FileViewToolbar::kindToggled, this, [this](const QString &kind) {
        FileFilter next = m_model->filter();
        next.toggleKind(kind);
        applyFilter(next);
    });
    connect(m_list, &FileListView::selectionRequested, this, &ColumnFileView::handleSelection);
    connect(m_list, &FileListView::extendRequested, this, [this](const QString &id) {
        // The extension is computed over the shown ids in table order.
        m_selection.extendTo(id, m_model->fileIds());
        selectionChanged();
    });
    connect(m_list, &FileListView::contextMenuRequested, this, &ColumnFileView::showContextMenu);
    connect(m_list, &FileListView::loadMoreRequested, this, &ColumnFileView::loadMore);
    connect(m_list, &FileListView::bottomEdgeChanged, this, &ColumnFileView::onBottomEdge);
    connect(m_list, &FileListView::columnGeometryChanged, this, &ColumnFileView::refreshColumnGeometry);
}

// Routes view model signals to the narrowest update that covers them: listing switches to
// viewChanged and a rebuild, list changes to refreshRows, paging flags to the load-more row, and
// loading or failure flags to the overlays.
void ColumnFileView::connectViewModel()
{
    ViewModel *vm = &m_viewModel;
    connect(vm, &ViewModel::isProfileFilesSelectedChanged, this, [this] {
        // viewChanged runs before the rebuild, so the filter it restores already applies to the
        // new rows.
        viewChanged();
        rebuildRows();
        refreshChrome();
    });
    connect(vm, &ViewModel::selectedProfileIdChanged, this, [this] {
        viewChanged();
        if (!isProfileMode())
            return;
        // Every page of a listing selects its profile again. Rows built for that profile already follow
        // its files (profileFilesChanged keeps them current), so only a different profile is rebuilt.
        const std::optional<QUuid> &profileId = m_viewModel.selectedProfileId();
        // Example: loading page two of the same profile selects it again; with valid rows built
        // for it and the same source count, only the count is logged. Rows from a clean-up view
        // are never valid, so they are rebuilt.
        if (profileId && m_built.valid && m_built.profileMode && m_built.profileId == profileId &&
            m_model->isProfileMode() && m_built.sourceCount == m_viewModel.profileFiles().size())
            logDisplayed(m_model->listedCount(), *profileId);
        else
            rebuildRows();
    });
    // Qt calls slots in connection order, so viewChanged clears the selection before the handler
    // below decides whether the pane shows the store.
    connect(vm, &ViewModel::selectedVectorStoreChanged, this, &ColumnFileView::viewChanged);
    // A rename or a new listing of the stores changes the facts the pane shows for the store.
    for (auto signal : {&ViewModel::selectedVectorStoreChanged, &ViewModel::vectorStoresChanged}) {
        connect(vm, signal, this, [this] {
            // While a file is selected the pane shows that file, which a store rename does not
            // touch.
            if (m_selection.selectedFileIds().isEmpty())
                refreshDetails();
        });
    }
    connect(vm, &ViewModel::cleanupViewChanged, this, [this] {
        viewChanged();
        rebuildRows();
        refreshChrome();
    });
    // Each store listed by the sweep can change what the clean-up views hold.
    connect(&vm->storeFilesSweep(), &StoreFilesSweep::progressChanged, this, [this] {
        if (isProfileMode() && m_viewModel.cleanupView() != CleanupView::none)
            rebuildRows();
    });
    connect(vm, &ViewModel::profileFilesChanged, this, [this] {
        // The flag is set even while a store is shown, so the next naming of store rows relearns
        // the account list.
        m_accountNamesStale = true;
        if (isProfileMode())
            refreshRows();
    });
    connect(vm, &ViewModel::filesChanged, this, [this] {
        if (!isProfileMode())
            refreshRows();
    });
    // Paging flags change only the trailing load-more row, not the file rows.
    for (auto signal : {&ViewModel::hasMoreProfileFilesChanged, &ViewModel::hasMoreVectorFilesChanged,
                        &ViewModel::isLoadingMoreProfileFilesChanged, &ViewModel::isLoadingMoreVectorFilesChanged})
        connect(vm, signal, this, &ColumnFileView::refreshLoadMoreRow);
    for (auto signal : {&ViewModel::isLoadingFilesChanged, &ViewModel::isLoadingProfileFilesChanged})
        connect(vm, signal, this, &ColumnFileView::refreshOverlays);
    connect(&vm->failedListings(), &FailedListings::changed, this, &ColumnFileView::refreshOverlays);
}

ViewModel &ColumnFileView::viewModel() const
{
    return m_viewModel;
}

bool ColumnFileView::isProfileMode() const
{
    return m_viewModel.isProfileFilesSelected();
}

// Acts only when mode, store, profile or clean-up view differ from what was last shown. It then
// saves the old listing's filter if active, drops all saved filters on a profile change, restores
// the new listing's filter, clears the selection and, for another profile, cancels the store sweep
// and leaves the clean-up views.
void ColumnFileView::viewChanged()
{
    const bool profileMode = m_viewModel.isProfileFilesSelected();
    const std::optional<QString> storeId = m_viewModel.selectedVectorStore()
                                               ? std::optional<QString>(m_viewModel.selectedVectorStore()->id)
                                               : std::nullopt;
    const std::optional<QUuid> profileId = m_viewModel.selectedProfileId();
    const CleanupView cleanup = m_viewModel.cleanupView();
    if (profileMode == m_shownProfileMode && storeId == m_shownStoreId && profileId == m_shownProfileId &&
        cleanup == m_shownCleanup)
        return;
    // Taken before the shown state is overwritten below.
    const bool profileChanged = profileId != m_shownProfileId;
    // Each listing keeps its filter while the profile stays; another profile starts unfiltered.
    if (profileId != m_shownProfileId)
        m_filters.clear();
    else if (m_model->filter().isActive())
        m_filters.insert(m_filterKey, m_model->filter());
    // Names still to be fetched for the store left behind are not needed any more.
    if (storeId != m_shownStoreId || profileId != m_shownProfileId)
        m_viewModel.fileNames().cancel();
    m_shownProfileMode = profileMode;
    m_shownStoreId = storeId;
    m_shownProfileId = profileId;
    m_shownCleanup = cleanup;
    m_filterKey = filterKey();
    // take removes the saved entry, and a key without one yields a default-constructed filter.
    const FileFilter restored = m_filters.take(m_filterKey);
    m_toolbar->setFilterText(restored.text());
    m_model->setFilter(restored);
    // Ids selected in one listing mean other files elsewhere: a store's selection must never be
    // deleted from the whole account after a switch.
    m_selection.reset();
    // selectionChanged refreshes list, toolbar and details for the emptied selection.
    selectionChanged();
    // Another profile's stores are another sweep; its views start at every file.
    if (profileChanged) {
        m_viewModel.storeFilesSweep().cancel();
        if (cleanup != CleanupView::none)
            m_viewModel.setCleanupView(CleanupView::none);
    }
}

// Keys the saved filters per listing: the account, each clean-up view, and each store by id.
// Example: store id abc gives "store:abc"; a store listing with no store selected gives an empty
// key.
QString ColumnFileView::filterKey() const
{
    if (m_viewModel.isProfileFilesSelected()) {
        switch (m_viewModel.cleanupView()) {
        case CleanupView::notInAnyStore:
            return QStringLiteral("unused");
        case CleanupView::failedToIndex:
            return QStringLiteral("failed");
        case CleanupView::none:
            break;
        }
        return QStringLiteral("account");
    }
    const auto &store = m_viewModel.selectedVectorStore();
    return store ? QStringLiteral("store:") + store->id : QString();
}

const FileFilter &ColumnFileView::filter() const
{
    return m_model->filter();
}

// Used from outside the view: the toolbar's text is set first, since the toolbar is not the source
// of this change.
void ColumnFileView::setFilter(const FileFilter &filter)
{
    m_toolbar->setFilterText(filter.text());
    applyFilter(filter);
}

// rowsChanged prunes the selection to the rows the new filter shows, and refreshChrome updates the
// toolbar's selection count.
void ColumnFileView::applyFilter(const FileFilter &filter)
{
    m_model->setFilter(filter);
    rowsChanged();
    refreshChrome();
}

void ColumnFileView::pruneHiddenSelection()
{
    // A selection never holds a row the filter hides, so no action ever reaches one unseen. Without a
    // selection there is nothing to prune, and the shown ids (every shown row) are not made for each page.
    const bool selected = !m_selection.selectedFileIds().isEmpty() || m_selection.lastSelectedFileId();
    // Only when keepShown reports a change is the selection announced again.
    if (m_model->filter().isActive() && selected && m_selection.keepShown(m_model->fileIds()))
        selectionChanged();
}

void ColumnFileView::refreshCounts()
{
    const FileFilter &filter = m_model->filter();
    m_toolbar->setCounts(filter.isActive(), m_model->fileCount(), m_model->listedCount());
    // With no shown rows the total size is left blank instead of showing a zero size.
    m_toolbar->setTotalBytes(m_model->fileCount() > 0 ? FileFormatting::formatFileSize(m_model->shownBytes())
                                                      : QString());
}

// Lists the kinds offered in the filter menu: the purpose of account files or the status of store
// files.
void ColumnFileView::fillKindMenu()
{
    // The kinds of the files listed, plus any chosen that no listed file has any more.
    QStringList kinds;
    QSet<QString> seen;
    for (int i = 0; i < m_model->listedCount(); ++i) {
        const QString &kind = m_model->listedAt(i).statusText;
        // Kinds are deduplicated ignoring case, and the first spelling met is offered. Example:
        // Assistants then assistants gives one entry, Assistants.
        if (!kind.isEmpty() && !seen.contains(kind.toLower())) {
            seen.insert(kind.toLower());
            kinds.append(kind);
        }
    }
    for (const QString &kind : m_model->filter().kinds()) {
        // A chosen kind that no listed file has any more stays in the menu, so it can still be
        // unchecked.
        if (!seen.contains(kind))
            kinds.append(kind);
    }
    kinds.sort(Qt::CaseInsensitive);
    m_toolbar->setKindChoices(isProfileMode() ? tr("Purpose") : tr("Status"), kinds, m_model->filter().kinds());
}

// A selected store with a profile id of its own names that profile; otherwise the selected profile
// is used.
std::optional<QUuid> ColumnFileView::storeProfileId() const
{
    if (const auto &store = m_viewModel.selectedVectorStore(); store && !store->profileId.isNull())
        return store->profileId;
    return m_viewModel.selectedProfileId();
}

// Relabels store rows with their account file's name, purpose and size once the resolver knows
// them, marks known deleted files, and asks the resolver about the rest, whose answers restart
// m_namesTimer.
void ColumnFileView::nameStoreRows(std::vector<FileRow> &rows)
{
    const std::optional<QUuid> profileId = storeProfileId();
    if (!profileId)
        return;
    FileNameResolver &names = m_viewModel.fileNames();
    // The account list is taught to the resolver only after profileFilesChanged, not on every
    // naming.
    if (m_accountNamesStale) {
        names.learn(m_viewModel.profileFiles());
        m_accountNamesStale = false;
    }
    QStringList unnamed;
    for (FileRow &row : rows) {
        // A deleted file is labelled by its id and keeps the row's own size, with no purpose.
        if (const ResolvedFile *known = names.find(*profileId, row.id)) {
            if (known->deleted)
                row.takeAccountFile(tr("Deleted file (%1)").arg(row.id), QString(), row.size);
            else
                row.takeAccountFile(known->name, known->purpose, known->bytes);
        } else {
            unnamed.append(row.id);
        }
    }
    // Only the selected profile's key may ask about its files.
    const RequestProfile profile = m_viewModel.currentRequestProfile();
    // Unnamed rows keep their current labels until the resolver answers.
    if (!unnamed.isEmpty() && profile.profileId == *profileId)
        names.request(*profileId, profile.baseUrl, profile.apiKey, unnamed);
}

bool ColumnFileView::isDetailsShown() const
{
    return !m_details->isHidden();
}

// The pane is refreshed on every call; the signal goes out only when visibility changes.
void ColumnFileView::setDetailsShown(bool shown)
{
    const bool changed = shown != isDetailsShown();
    m_details->setVisible(shown);
    refreshDetails();
    if (changed)
        Q_EMIT detailsShownChanged(shown);
}

FileDetailsPane *ColumnFileView::detailsPane() const
{
    return m_details;
}

// Chooses the pane's content from the selection: the shown store's facts or nothing when empty, a
// count and total size for several files, or one file's full record.
void ColumnFileView::refreshDetails()
{
    if (!m_details || m_details->isHidden())
        return;
    const QSet<QString> &selected = m_selection.selectedFileIds();
    if (selected.isEmpty()) {
        // With no file chosen, a store's own facts; "All Files" and the clean-up views have no single owner.
        if (const std::optional<VectorStore> store = shownStore())
            m_details->showStore(*store);
        else
            m_details->showNothing();
        return;
    }
    if (selected.size() > 1) {
        qint64 bytes = 0;
        // Only shown rows add to the size. Example: two selected files of 10 and 20 bytes, one on
        // a page not loaded yet: count 2, total 10 or 20.
        for (int row = 0; row < m_model->fileCount(); ++row) {
            const FileRow &file = m_model->fileAt(row);
            if (selected.contains(file.id))
                bytes += file.size;
        }
        m_details->showSelection(selected.size(), bytes);
        return;
    }
    // A single selected id is the set's only element.
    const QString id = *selected.cbegin();
    FileDetailsPane::File shown;
    shown.id = id;
    if (isProfileMode()) {
        const std::optional<QUuid> profileId = m_viewModel.selectedProfileId();
        for (const ProfileFile &file : m_viewModel.profileFiles()) {
            // The first file with that id under the selected profile fills the record; without a
            // selected profile, any profile's file matches.
            if (file.id != id || (profileId && file.profileId != *profileId))
                continue;
            shown.name = file.name;
            shown.purpose = file.purpose;
            shown.bytes = file.bytes;
            shown.createdAt = file.createdAt;
            break;
        }
        // Status and error exist only on failed-to-index rows, which cleanupRows built with the
        // joined store reasons.
        if (m_viewModel.cleanupView() == CleanupView::failedToIndex) {
            const int row = m_model->rowOfId(id);
            if (row >= 0) {
                shown.status = m_model->fileAt(row).statusText;
                shown.lastError = m_model->fileAt(row).lastError();
            }
        }
        if (profileId) {
            // Store ids become listed names where a listed store has one; otherwise the id itself
            // is shown.
            for (const QString &storeId : m_viewModel.storeMembership().storesHolding(*profileId, id)) {
                QString name = storeId;
                for (const VectorStore &store : m_viewModel.vectorStores()) {
                    if (store.id == storeId && !store.name.isEmpty())
                        name = store.name;
                }
                shown.stores.append(name);
            }
        }
    } else {
        // Store rows read the store file record first; resolved account facts then override name,
        // purpose and size.
        shown.isStoreFile = true;
        for (const VectorFile &file : m_viewModel.files()) {
            if (file.id != id)
                continue;
            shown.name = file.name;
            shown.status = file.status;
            shown.usageBytes = file.usageBytes;
            shown.createdAt = file.createdAt;
            shown.chunkingStrategy = file.chunkingStrategy;
            shown.attributes = file.attributes;
            shown.lastError = file.lastError;
            break;
        }
        // A deleted account file only sets the flag and leaves the store record's name in place.
        if (const std::optional<QUuid> profileId = storeProfileId()) {
            if (const ResolvedFile *known = m_viewModel.fileNames().find(*profileId, id)) {
                shown.deleted = known->deleted;
                if (!known->deleted) {
                    shown.name = known->name;
                    shown.purpose = known->purpose;
                    shown.bytes = known->bytes;
                }
            }
        }
    }
    m_details->showFile(shown);
}

// The listed entry with the same id and profile is preferred; without one, the selected copy is
// returned as it is.
std::optional<VectorStore> ColumnFileView::shownStore() const
{
    const std::optional<VectorStore> &selected = m_viewModel.selectedVectorStore();
    if (isProfileMode() || !selected)
        return std::nullopt;
    // The listed entry is the one a refresh of the stores keeps current.
    for (const VectorStore &store : m_viewModel.vectorStores()) {
        if (store.id == selected->id && store.profileId == selected->profileId)
            return store;
    }
    return selected;
}

// Builds the rows of the two clean-up views from store membership, and stays empty until every
// store of the profile has been listed by a sweep that is no longer running.
std::vector<FileRow> ColumnFileView::cleanupRows()
{
    std::vector<FileRow> rows;
    const std::optional<QUuid> profileId = m_viewModel.selectedProfileId();
    if (!profileId)
        return rows;
    const StoreMembership &membership = m_viewModel.storeMembership();
    // Until every store is listed, a file may look unused only because its store is not read yet, and
    // the failures shown would be some of them; a sweep that was cancelled or failed leaves some stores
    // unread. Both views wait for the whole answer.
    if (m_viewModel.storeFilesSweep().isRunning())
        return rows;
    // Example: the profile has three stores and membership holds two of them: both views stay
    // empty.
    for (const VectorStore &store : m_viewModel.vectorStores()) {
        if (store.profileId == *profileId && !membership.hasStore(*profileId, store.id))
            return rows;
    }
    if (m_viewModel.cleanupView() == CleanupView::notInAnyStore) {
        const QList<ProfileFile> unused = membership.notInAnyStore(*profileId, m_viewModel.profileFiles());
        rows.reserve(size_t(unused.size()));
        // Each row's source index is its position in the unused list, not in the profile files;
        // these rows are never merged, so nothing compares them with that list.
        for (qsizetype i = 0; i < unused.size(); ++i)
            rows.push_back(FileRow::fromProfileFile(unused[i], i));
        return rows;
    }
    const QList<VectorFile> failed = membership.failedFiles(*profileId);
    // Rows are keyed by file id: a file that failed in several stores is one row naming each of them,
    // in the order of the stores' names.
    QHash<QString, size_t> rowOfFile;
    // reasons[k] holds the reasons of rows[k].
    std::vector<QStringList> reasons;
    for (qsizetype i = 0; i < failed.size(); ++i) {
        QString storeName = failed[i].storeId;
        for (const VectorStore &store : m_viewModel.vectorStores()) {
            if (store.id == failed[i].storeId && !store.name.isEmpty())
                storeName = store.name;
        }
        // The row says which store failed it and why.
        const QString reason =
            failed[i].lastError.isEmpty() ? storeName : tr("%1 \u2014 %2").arg(storeName, failed[i].lastError);
        // Example: file f failed in store B, then in store A: the first failure makes the row, the
        // second appends its reason, and after sorting the error reads A, then B, joined by a
        // semicolon.
        const auto known = rowOfFile.constFind(failed[i].id);
        if (known != rowOfFile.cend()) {
            reasons[*known].append(reason);
            continue;
        }
        rowOfFile.insert(failed[i].id, rows.size());
        rows.push_back(FileRow::fromVectorFile(failed[i], i));
        reasons.push_back({reason});
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // Reasons start with the store name, so a locale-aware sort orders them by store name as
        // users read it.
        std::sort(reasons[i].begin(), reasons[i].end(),
                  [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
        //: Between the reasons of a file that failed in several vector stores.
        rows[i].setLastError(reasons[i].join(tr("; ")));
    }
    // Failed rows are store files, so they are named from the account like a store listing.
    nameStoreRows(rows);
    return rows;
}

// Expands each chosen file to every store it failed in and hands the pairs to the repair flow,
// with addAgain true for Retry Indexing and false for Remove from Store.
void ColumnFileView::removeFailedFromStores(const QStringList &fileIds, bool addAgain)
{
    const std::optional<QUuid> profileId = m_viewModel.selectedProfileId();
    if (!profileId)
        return;
    // Each store a chosen file failed in: its one row stands for all of them.
    const QSet<QString> chosen(fileIds.cbegin(), fileIds.cend());
    QList<FailedFileRepair::Target> targets;
    for (const VectorFile &file : m_viewModel.storeMembership().failedFiles(*profileId)) {
        if (chosen.contains(file.id))
            targets.append(FailedFileRepair::Target{file.id, file.storeId});
    }
    m_flows->repairFailed(targets, addAgain);
}

// Rebuilds every row from the current listing, sorts them, replaces the model's rows and records
// in m_built what they came from, for mergeAppended to check later.
void ColumnFileView::rebuildRows()
{
    const bool profileMode = isProfileMode();
    std::vector<FileRow> rows;
    // The record starts valid with no profile, no revision and a zero source count; each branch
    // fills in what it used.
    m_built = BuiltRows{true, profileMode, std::nullopt, m_sortField, m_sortAscending, 0, std::nullopt};
    if (profileMode && m_viewModel.cleanupView() != CleanupView::none) {
        rows = cleanupRows();
        // Clean-up rows come from membership, not from a list that grows by pages, so they are
        // marked invalid and never merged into.
        m_built.valid = false;
    } else if (profileMode) {
        const std::optional<QUuid> &profileId = m_viewModel.selectedProfileId();
        m_built.profileId = profileId;
        if (profileId) {
            const ProfileFileList &files = m_viewModel.profileFiles();
            rows.reserve(size_t(files.size()));
            for (qsizetype i = 0; i < files.size(); ++i) {
                // Rows keep their index in the whole profile list, other profiles' files included,
                // which mergeAppended uses to check them against the list.
                if (files[i].profileId == *profileId)
                    rows.push_back(FileRow::fromProfileFile(files[i], i));
            }
            m_built.sourceCount = files.size();
            m_built.revision = m_viewModel.profileFilesRevision();
            logDisplayed(qsizetype(rows.size()), *profileId);
        }
    } else {
        const QList<VectorFile> &files = m_viewModel.files();
        rows.reserve(size_t(files.size()));
        for (qsizetype i = 0; i < files.size(); ++i)
            rows.push_back(FileRow::fromVectorFile(files[i], i));
        m_built.sourceCount = files.size();
        // Store rows are relabelled from account names before sorting, so the sort sees the
        // resolved names.
        nameStoreRows(rows);
    }
    FileSorter(m_sortField, m_sortAscending).sort(rows);
    const bool hasMore = profileMode ? m_viewModel.hasMoreProfileFiles() : m_viewModel.hasMoreVectorFiles();
    // Failed store files show a store file's columns (status instead of purpose).
    const bool accountColumns = profileMode && m_viewModel.cleanupView() != CleanupView::failedToIndex;
    // The model receives whether account columns apply, the sorted rows and whether more pages
    // exist.
    m_model->setRows(accountColumns, std::move(rows), hasMore);
    rowsChanged();
}

void ColumnFileView::logDisplayed(qsizetype count, const QUuid &profileId)
{
    logLine(QStringLiteral("DEBUG: Displaying %1 files for selected profile ID: %2")
                .arg(QString::number(count), uuidText(profileId)));
}

void ColumnFileView::refreshRows()
{
    const bool profileMode = isProfileMode();
    // Store listings are short and their rows are named from elsewhere: they are always rebuilt.
    const bool merged = profileMode && m_viewModel.cleanupView() == CleanupView::none &&
                        mergeAppended(m_viewModel.profileFiles(), m_viewModel.selectedProfileId());
    // Merging only happens in the account listing without a clean-up view; a refusal there, and
    // every other listing, rebuilds.
    if (merged)
        rowsChanged();
    else
        rebuildRows();
}

namespace {

// Requires a profile id; mergeAppended calls it only after confirming one in profile mode, and
// refreshRows calls that only in profile mode.
bool isListed(const ProfileFile &file, const std::optional<QUuid> &profileId)
{
    return file.profileId == *profileId;
}

} // namespace

// When the list only grew at its end (a next page), the rows already built are kept and the rows of the
// new files are sorted on their own and merged in: the result equals a whole rebuild, at a fraction of
// the work for long listings.
template <typename Files> bool ColumnFileView::mergeAppended(const Files &files, const std::optional<QUuid> &profileId)
{
    using File = typename Files::value_type;
    const bool profileMode = isProfileMode();
    // Any change of mode, profile or sort since the build, a shorter list, a profile listing
    // without a profile, or a model in the other mode means the rows cannot be reused.
    if (!m_built.valid || m_built.profileMode != profileMode || m_built.profileId != profileId ||
        m_built.sortField != m_sortField || m_built.sortAscending != m_sortAscending ||
        files.size() < m_built.sourceCount || (profileMode && !profileId) || m_model->isProfileMode() != profileMode)
        return false;
    // The rows must still show exactly the listed files of the part of the list they were built from. A
    // list that was only appended to since says so by its revision; any other is checked row by row.
    const qsizetype earlier = m_built.sourceCount;
    std::optional<quint64> revision;
    if constexpr (std::is_same_v<File, ProfileFile>)
        revision = m_viewModel.profileFilesRevision();
    // Without a revision, or with a new one, the rows are checked against the first sourceCount
    // files. Example: rows built from 50 files of which 40 were listed, and the list now holds 70:
    // the first 50 must still contain exactly 40 listed files, each matching the row that points
    // at it.
    if (!revision || revision != m_built.revision) {
        const qsizetype listedEarlier = std::count_if(files.cbegin(), files.cbegin() + earlier,
                                                      [&](const File &f) { return isListed(f, profileId); });
        if (listedEarlier != m_model->listedCount())
            return false;
        for (int row = 0; row < m_model->listedCount(); ++row) {
            const FileRow &shown = m_model->listedAt(row);
            // A row pointing past the old end would already show one of the new files.
            if (shown.sourceIndex < 0 || shown.sourceIndex >= earlier)
                return false;
            const File &file = files[shown.sourceIndex];
            if (!isListed(file, profileId) || !shown.showsSame(file))
                return false;
        }
    }

    std::vector<FileRow> added;
    added.reserve(size_t(files.size() - earlier));
    // Only files past the old end become new rows, each keeping its index in the whole list.
    for (qsizetype i = earlier; i < files.size(); ++i) {
        if (!isListed(files[i], profileId))
            continue;
        if constexpr (std::is_same_v<File, ProfileFile>)
            added.push_back(FileRow::fromProfileFile(files[i], i));
        else
            added.push_back(FileRow::fromVectorFile(files[i], i));
    }
    const FileSorter sorter(m_sortField, m_sortAscending);
    // The new rows are sorted on their own; mergeRows uses the same sorter to merge them into the
    // sorted rows already shown.
    sorter.sort(added);
    m_built.sourceCount = files.size();
    // The stored revision becomes the current one, so a later page that only appended skips the
    // row check.
    m_built.revision = revision;
    if (profileMode)
        logDisplayed(m_model->listedCount() + qsizetype(added.size()), *profileId);
    const bool hasMore = profileMode ? m_viewModel.hasMoreProfileFiles() : m_viewModel.hasMoreVectorFiles();
    m_model->mergeRows(std::move(added), sorter, hasMore);
    return true;
}

// The common tail of every row change: headers follow the model's mode, the selection is pruned to
// shown rows before the list and counts read it, then details, load-more row and overlays follow.
void ColumnFileView::rowsChanged()
{
    m_headers->setMode(m_model->isProfileMode());
    pruneHiddenSelection();
    m_list->showSelection(m_selection.selectedFileIds());
    refreshCounts();
    refreshDetails();
    refreshLoadMoreRow();
    refreshOverlays();
}

// The load-more row follows whether more pages exist, and the list is told whether a page is being
// fetched.
void ColumnFileView::refreshLoadMoreRow()
{
    const bool profileMode = isProfileMode();
    const bool hasMore = profileMode ? m_viewModel.hasMoreProfileFiles() : m_viewModel.hasMoreVectorFiles();
    const bool loading = profileMode ? m_viewModel.isLoadingMoreProfileFiles() : m_viewModel.isLoadingMoreVectorFiles();
    m_model->setLoadMoreRow(hasMore);
    m_list->refreshLoadMoreRow(loading);
}

// Account listings fail per profile; store listings per profile and store id. With nothing
// selected there is no failure to show.
bool ColumnFileView::shownListingFailed() const
{
    const FailedListings &failed = m_viewModel.failedListings();
    if (isProfileMode()) {
        const std::optional<QUuid> &profileId = m_viewModel.selectedProfileId();
        return profileId && failed.contains(ListingFailure::Kind::ProfileFiles, *profileId);
    }
    const std::optional<VectorStore> &store = m_viewModel.selectedVectorStore();
    return store && failed.contains(ListingFailure::Kind::StoreFiles, store->profileId, store->id);
}

void ColumnFileView::refreshOverlays()
{
    const bool profileMode = isProfileMode();
    // The empty state looks at the whole list, before the profile filter.
    const bool empty = profileMode ? m_viewModel.profileFiles().isEmpty() : m_viewModel.files().isEmpty();
    // Example: an account whose only files belong to another profile is not empty here, so the
    // table shows with no rows instead of the empty view.
    m_listStack->setCurrentWidget(empty ? static_cast<QWidget *>(m_empty) : m_list);
    if (empty)
        m_empty->setNotLoaded(shownListingFailed());
    // Column titles over "No Files" would name nothing, and the hidden table cannot lay them out.
    m_headers->setVisible(!empty);
    // In account mode the overlay stays off while another view already shows the profile files
    // loading.
    const bool loading = profileMode ? m_viewModel.isLoadingProfileFiles() && !m_profileLoadingShownElsewhere
                                     : m_viewModel.isLoadingFiles();
    m_loadingOverlay->setActive(loading);
    if (loading) {
        // Focus inside the list area moves onto the overlay while it covers the list; focus
        // elsewhere is left alone.
        QWidget *focus = QApplication::focusWidget();
        if (focus && m_listArea->isAncestorOf(focus))
            m_loadingOverlay->setFocus();
    }
    // The drop overlay is resized on each refresh and raised above the stacked views only while a
    // drag is over the area.
    m_dropOverlay->setGeometry(m_listArea->rect());
    m_dropOverlay->setVisible(m_isDropTargetActive);
    if (m_isDropTargetActive)
        m_dropOverlay->raise();
}

void ColumnFileView::refreshChrome()
{
    // While the purpose sheet waits, nothing is uploading yet; the toolbar says so only once it is.
    const bool choosingPurpose = m_flows && m_flows->upload().showPurposePicker();
    m_toolbar->setState(m_isUploading && !choosingPurpose, m_selection.selectedFileIds().size());
    m_toolbar->setDeleteTitle(isProfileMode() ? tr("Delete") : tr("Remove"));
    m_headers->setSort(m_sortField, m_sortAscending);
}

// Places the four header titles over the table's columns: each section's viewport position is
// moved into header coordinates and narrowed by the cell text insets.
void ColumnFileView::refreshColumnGeometry()
{
    QList<QPair<int, int>> columns;
    // offset is the list viewport's origin in the header's coordinates, found by way of this
    // widget.
    const QPoint offset = m_headers->mapFrom(this, m_list->viewport()->mapTo(this, QPoint(0, 0)));
    for (int column = 0; column < 4; ++column) {
        const int x = m_list->horizontalHeader()->sectionViewportPosition(column) + offset.x();
        const int width = m_list->horizontalHeader()->sectionSize(column);
        // Titles start where the cell text starts.
        const int inset = column == 0 ? 8 : 6;
        const int trailing = column == 3 ? 8 : 6;
        // Example: the first section at 0 with width 200 gives a title at 8 plus the offset, 186
        // wide; a section narrower than its insets gets width 0.
        columns.append({x + inset, std::max(0, width - inset - trailing)});
    }
    m_headers->setColumnGeometry(columns);
}

// Every selection change ends here: the list, toolbar and details are refreshed, then
// selectedFileIdsChanged goes out.
void ColumnFileView::selectionChanged()
{
    m_list->showSelection(m_selection.selectedFileIds());
    refreshChrome();
    refreshDetails();
    Q_EMIT selectedFileIdsChanged();
}

const QSet<QString> &ColumnFileView::selectedFileIds() const
{
    return m_selection.selectedFileIds();
}

// Ids set from outside are cut to the shown rows under an active filter, as pruneHiddenSelection
// does after row changes.
void ColumnFileView::setSelectedFileIds(const QSet<QString> &ids)
{
    m_selection.setSelectedFileIds(ids);
    if (m_model->filter().isActive())
        m_selection.keepShown(m_model->fileIds());
    selectionChanged();
}

const std::optional<QString> &ColumnFileView::lastSelectedFileId() const
{
    return m_selection.lastSelectedFileId();
}

void ColumnFileView::handleSelection(const QString &clickedId, Qt::KeyboardModifiers held)
{
    m_selection.handleSelection(clickedId, held, m_model->fileIds());
    selectionChanged();
}

void ColumnFileView::selectAllFiles()
{
    m_selection.selectAllFiles(m_model->fileIds());
    selectionChanged();
}

void ColumnFileView::clearSelection()
{
    m_selection.clear();
    selectionChanged();
}

// The selection is prepared from the clicked row and shown before the confirmation is requested.
void ColumnFileView::requestDeleteOf(const QString &rowFileId)
{
    m_selection.prepareDeleteOf(rowFileId);
    selectionChanged();
    requestDelete();
}

// The same preparation, but the confirmation asked for is deletion from the account, not removal
// from the store.
void ColumnFileView::requestAccountDeleteOf(const QString &rowFileId)
{
    m_selection.prepareDeleteOf(rowFileId);
    selectionChanged();
    m_flows->batchDelete().requestAccountDeleteConfirmation();
}

// Names the selection for the delete flow: shown rows in table order give their name, or their id
// when the name is empty, and the loop stops once every selected id is named.
QStringList ColumnFileView::selectedFileNames() const
{
    QStringList names;
    const QSet<QString> &selected = m_selection.selectedFileIds();
    for (int row = 0; row < m_model->fileCount() && names.size() < selected.size(); ++row) {
        const FileRow &file = m_model->fileAt(row);
        if (selected.contains(file.id))
            names.append(file.name.isEmpty() ? file.id : file.name);
    }
    // Ids selected but not listed (a page not loaded) are named by their id.
    if (names.size() < selected.size()) {
        // Example: three selected, two shown: their two names, then the third id.
        QStringList unlisted;
        // Unlisted ids are sorted, since QSet iteration order is arbitrary.
        const QSet<QString> listed(m_model->fileIds().cbegin(), m_model->fileIds().cend());
        for (const QString &id : selected) {
            if (!listed.contains(id))
                unlisted.append(id);
        }
        unlisted.sort();
        names += unlisted;
    }
    return names;
}

void ColumnFileView::forgetDeletedFiles(const QSet<QString> &deletedIds)
{
    // The rows that went vanish at once; the reload that follows brings the service's own list.
    m_viewModel.forgetDeletedFiles(deletedIds);
    // What stays selected is what was selected and is still listed: failed files, and those a
    // cancelled run never reached.
    const QStringList &listedIds = m_model->fileIds();
    const QSet<QString> listed(listedIds.cbegin(), listedIds.cend());
    // Example: five selected, three deleted, one failed and one not reached by a cancelled run:
    // the two left stay selected, if still shown.
    QSet<QString> kept;
    for (const QString &id : m_selection.selectedFileIds()) {
        if (listed.contains(id) && !deletedIds.contains(id))
            kept.insert(id);
    }
    // The selection is replaced and announced only when something was dropped.
    if (kept != m_selection.selectedFileIds()) {
        m_selection.setSelectedFileIds(kept);
        selectionChanged();
    }
}

void ColumnFileView::requestDelete()
{
    m_flows->batchDelete().requestDeleteConfirmation();
    Q_EMIT deleteRequested();
}

bool ColumnFileView::showDeleteConfirmation() const
{
    return m_flows->batchDelete().showDeleteConfirmation();
}

UploadProgressPanel *ColumnFileView::uploadProgress() const
{
    return m_uploadProgress;
}

FileBrowserFlows &ColumnFileView::flows() const
{
    return *m_flows;
}

SortField ColumnFileView::sortField() const
{
    return m_sortField;
}

bool ColumnFileView::sortAscending() const
{
    return m_sortAscending;
}

// Clicking the sorted column flips the direction, and another column starts ascending. The rows
// are always rebuilt, and m_built then holds the new order for later merges.
void ColumnFileView::sortBy(SortField field)
{
    if (field == m_sortField) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortField = field;
        m_sortAscending = true;
    }
    rebuildRows();
    refreshChrome();
    Q_EMIT sortChanged();
}

QStringList ColumnFileView::sortedFileIds() const
{
    return m_model->fileIds();
}

bool ColumnFileView::isUploading() const
{
    return m_isUploading;
}

// The toolbar is refreshed on every call; the signal goes out only on change.
void ColumnFileView::setIsUploading(bool value)
{
    const bool changed = m_isUploading != value;
    m_isUploading = value;
    refreshChrome();
    if (changed)
        Q_EMIT isUploadingChanged(value);
}

void ColumnFileView::setProfileLoadingShownElsewhere(bool shownElsewhere)
{
    m_profileLoadingShownElsewhere = shownElsewhere;
    refreshOverlays();
}

bool ColumnFileView::isDropTargetActive() const
{
    return m_isDropTargetActive;
}

// loadMoreTriggered goes out before the page is requested.
void ColumnFileView::loadMore()
{
    Q_EMIT loadMoreTriggered();
    if (isProfileMode())
        m_viewModel.loadMoreProfileFiles();
    else
        m_viewModel.loadMoreVectorFiles();
}

void ColumnFileView::onBottomEdge(double bottomEdge)
{
    const bool profileMode = isProfileMode();
    const bool hasMore = profileMode ? m_viewModel.hasMoreProfileFiles() : m_viewModel.hasMoreVectorFiles();
    const bool loading = profileMode ? m_viewModel.isLoadingMoreProfileFiles() : m_viewModel.isLoadingMoreVectorFiles();
    // A filter that shows a few rows would reach the bottom after every page and page through the
    // whole account; while one is active, the next page is loaded on request only.
    if (m_model->filter().isActive())
        return;
    // LoadMoreTrigger weighs the shown row count, whether more pages exist, whether one is
    // loading, and the bottom edge value.
    if (LoadMoreTrigger::shouldLoadMore(m_model->fileCount(), hasMore, loading, bottomEdge))
        loadMore();
}

QMenu *ColumnFileView::createContextMenu(const QString &rowFileId)
{
    auto *menu = new QMenu(this);
    // A new menu is made for each request and deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(tr("File actions"));
    // The items act on the selection when the row is part of it, else on the row alone, and say so.
    const QSet<QString> &selected = m_selection.selectedFileIds();
    // Example: right-clicking a row of a three-file selection gives count 3; right-clicking a row
    // outside it gives 1 whatever is selected.
    const qsizetype count = selected.contains(rowFileId) ? selected.size() : 1;
    if (count > 1) {
        // Several ids are copied in table order, one per line.
        menu->addAction(tr("Copy %Ln File IDs", nullptr, int(count)), this,
                        [this] { copyFileIds(QStringList(selectedInTableOrder())); });
    } else {
        menu->addAction(tr("Copy File ID"), this, [rowFileId] { copyFileId(rowFileId); });
    }
    if (isProfileMode()) {
        // The flow gets both the clicked row and the selection as it stands when the item is
        // triggered.
        menu->addAction(tr("Add to Vector Store"), this, [this, rowFileId] {
            Q_EMIT addToVectorStoreRequested(rowFileId, m_selection.selectedFileIds());
        });
    }
    // Reading what a file holds is about one file.
    if (count == 1 && isProfileMode())
        menu->addAction(tr("Save a Copy…"), this, [this, rowFileId] { Q_EMIT saveCopyRequested(rowFileId); });
    else if (count == 1)
        menu->addAction(tr("Show Contents"), this, [this, rowFileId] { Q_EMIT showContentsRequested(rowFileId); });
    menu->addSeparator();
    if (isProfileMode() && m_viewModel.cleanupView() == CleanupView::failedToIndex) {
        // The files are chosen when the item is triggered, from the selection at that time.
        const auto chosen = [this, rowFileId] {
            return m_selection.selectedFileIds().contains(rowFileId) ? selectedInTableOrder() : QStringList{rowFileId};
        };
        menu->addAction(tr("Remove from Store"), this, [this, chosen] { removeFailedFromStores(chosen(), false); });
        menu->addAction(tr("Retry Indexing"), this, [this, chosen] { removeFailedFromStores(chosen(), true); });
    }
    if (isProfileMode()) {
        menu->addAction(count > 1 ? tr("Delete %Ln Files", nullptr, int(count)) : tr("Delete File"), this,
                        [this, rowFileId] { requestDeleteOf(rowFileId); });
    } else {
        // In a store, the plain action only takes files out of the store; deleting them from the
        // account is a separate, explicit choice.
        menu->addAction(count > 1 ? tr("Remove %Ln Files from Store", nullptr, int(count)) : tr("Remove from Store"),
                        this, [this, rowFileId] { requestDeleteOf(rowFileId); });
        menu->addAction(tr("Delete from Account…"), this, [this, rowFileId] { requestAccountDeleteOf(rowFileId); });
    }
    menu->addSeparator();
    menu->addAction(tr("Select All"), this, &ColumnFileView::selectAllFiles);
    return menu;
}

void ColumnFileView::showContextMenu(const QString &rowFileId, const QPoint &globalPos)
{
    createContextMenu(rowFileId)->popup(globalPos);
}

void ColumnFileView::copyFileId(const QString &fileId)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(fileId);
}

void ColumnFileView::copyFileIds(const QStringList &fileIds)
{
    copyFileId(fileIds.join(QLatin1Char('\n')));
}

// Selected ids outside the shown rows are left out.
QStringList ColumnFileView::selectedInTableOrder() const
{
    QStringList ids;
    const QSet<QString> &selected = m_selection.selectedFileIds();
    for (const QString &id : m_model->fileIds()) {
        if (selected.contains(id))
            ids.append(id);
    }
    return ids;
}

// Drags that carry URLs light the drop overlay; a drop passes only its local files on and is
// accepted when the handler takes them. A true result means the event was consumed.
bool ColumnFileView::handleDragEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        // Drags without URLs are left to the list area.
        if (!drag->mimeData()->hasUrls())
            return false;
        drag->acceptProposedAction();
        m_isDropTargetActive = true;
        refreshOverlays();
        return true;
    }
    case QEvent::DragMove:
        // Qt sends move events only after an accepted enter, so every move here belongs to a URL
        // drag.
        static_cast<QDragMoveEvent *>(event)->acceptProposedAction();
        return true;
    case QEvent::DragLeave:
        m_isDropTargetActive = false;
        refreshOverlays();
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        m_isDropTargetActive = false;
        refreshOverlays();
        QList<QUrl> urls;
        for (const QUrl &url : drop->mimeData()->urls()) {
            if (url.isLocalFile())
                urls.append(url);
        }
        // A drop with no local files still reaches the handler, as an empty list.
        if (m_dropHandler && m_dropHandler(urls))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default:
        return false;
    }
}

// Resizes of the list area refresh the overlays and still pass on; drag events handled there are
// consumed.
bool ColumnFileView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_listArea) {
        if (event->type() == QEvent::Resize)
            refreshOverlays();
        else if (handleDragEvent(event))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Key handling is installed only while the view is shown and removed on hide; the header titles
// are placed again each time the view appears.
void ColumnFileView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_keys->install();
    refreshColumnGeometry();
}

void ColumnFileView::hideEvent(QHideEvent *event)
{
    m_keys->remove();
    QWidget::hideEvent(event);
}

FileViewToolbar *ColumnFileView::toolbar() const
{
    return m_toolbar;
}

ColumnHeadersView *ColumnFileView::headers() const
{
    return m_headers;
}

FileListView *ColumnFileView::listView() const
{
    return m_list;
}

FileTableModel *ColumnFileView::model() const
{
    return m_model;
}

EmptyFilesView *ColumnFileView::emptyView() const
{
    return m_empty;
}

LoadingOverlay *ColumnFileView::loadingOverlay() const
{
    return m_loadingOverlay;
}

DropTargetOverlay *ColumnFileView::dropOverlay() const
{
    return m_dropOverlay;
}

KeyEventModifier *ColumnFileView::keyEventModifier() const
{
    return m_keys;
}

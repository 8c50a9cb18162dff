/*
 * Adds account files to a vector store in steps. The row's context menu picks the files,
 * presentPicker opens a window-modal store picker, and a chosen store starts one AddToStoreBatch.
 * m_selectedFilesForVectorStore and m_showVectorStorePicker track the picker while it is up, and
 * m_isAddingToVectorStore tracks the batch for the progress overlay. When a batch ends, its
 * outcome is gathered at once; the batch is released later, from the event loop, followed by
 * batchFinished and then batchEnded.
 */
#include "ui/browser/flows/AddToVectorStoreFlow.h"

#include "ui/browser/flows/VectorStorePickerView.h"
#include "util/Log.h"
#include "viewmodel/AddToStoreBatch.h"
#include "viewmodel/BatchOutcome.h"
#include "viewmodel/ViewModel.h"

#include <QWidget>

AddToVectorStoreFlow::AddToVectorStoreFlow(ViewModel &viewModel, QWidget *host, QObject *parent)
    : QObject(parent), m_viewModel(viewModel), m_host(host)
{}

AddToVectorStoreFlow::~AddToVectorStoreFlow()
{
    // A picker closed with WA_DeleteOnClose has already nulled the QPointer, and deleting null
    // does nothing.
    delete m_picker.data();
}

void AddToVectorStoreFlow::addToVectorStoreFromRow(const QString &rowFileId, const QSet<QString> &selection)
{
    logLine(QStringLiteral("DEBUG: Context menu - Add to Vector Store - right-clicked file ID: ") + rowFileId);
    QList<PendingFile> pending;
    // A right-clicked row inside a multi-selection takes the whole selection. Otherwise only that
    // row is used: with {a, b} selected, a right-click on c adds only c.
    if (selection.contains(rowFileId) && selection.size() > 1) {
        for (const QString &id : selection)
            pending.append({id, FileType::profileFile});
        logLine(QStringLiteral("DEBUG: Using multiple selected files: %1 files").arg(pending.size()));
    } else {
        pending.append({rowFileId, FileType::profileFile});
        logLine(QStringLiteral("DEBUG: Using single file: ") + rowFileId);
    }
    m_selectedFilesForVectorStore = pending;
    logLine(QStringLiteral("DEBUG: Set selectedFilesForVectorStore with %1 files").arg(pending.size()));
    logLine(QStringLiteral("DEBUG: Presenting sheet"));
    presentPicker(pending);
}

void AddToVectorStoreFlow::presentPicker(const QList<PendingFile> &files)
{
    m_selectedFilesForVectorStore = files;
    if (files.isEmpty())
        return;
    // A picker already open is replaced by the new one.
    delete m_picker.data();

    QStringList ids;
    for (const PendingFile &file : files)
        ids.append(file.first);
    // The first file's type stands for every file in the list.
    const FileType type = files.first().second;
    // Without a host the picker has no parent window.
    auto *picker = new VectorStorePickerView(m_viewModel, ids, type, m_host ? m_host->window() : nullptr);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_picker = picker;
    connect(picker, &VectorStorePickerView::storeSelected, this, [this, ids, type](const VectorStore &store) {
        logLine(QStringLiteral("DEBUG: Store selected: ") + store.name);
        addFilesToVectorStore(ids, type, store);
    });
    connect(picker, &VectorStorePickerView::cancelRequested, this, [this] {
        m_selectedFilesForVectorStore.reset();
        // A running batch keeps its overlay; only a batch that never started is cleared here.
        if (!m_batch)
            setIsAddingToVectorStore(false);
    });
    // finished runs however the dialog closes and clears the pending files and the shown flag.
    connect(picker, &QDialog::finished, this, &AddToVectorStoreFlow::closePicker);
    m_showVectorStorePicker = true;
    Q_EMIT showVectorStorePickerChanged(true);
    picker->open();
}

void AddToVectorStoreFlow::closePicker()
{
    m_selectedFilesForVectorStore.reset();
    if (m_showVectorStorePicker) {
        m_showVectorStorePicker = false;
        Q_EMIT showVectorStorePickerChanged(false);
    }
}

void AddToVectorStoreFlow::addFilesToVectorStore(const QStringList &fileIds, FileType fileType,
                                                 const VectorStore &store)
{
    if (m_batch)
        return; // one batch at a time: the overlay covers the table until it ends
    m_batch = std::make_unique<AddToStoreBatch>(m_viewModel, fileIds, fileType, store);
    AddToStoreBatch *batch = m_batch.get();
    // The raw pointer is captured so the queued call can check that m_batch still holds this same
    // batch.
    connect(batch, &AddToStoreBatch::ended, this, [this, batch] {
        setIsAddingToVectorStore(false);
        BatchOutcome outcome;
        outcome.kind = BatchOutcome::Kind::addToStore;
        outcome.total = batch->size();
        outcome.succeeded = batch->succeeded();
        outcome.failures = batch->failures();
        outcome.store = batch->store();
        outcome.storeId = batch->store().id;
        // A store without a name is reported by its id.
        outcome.storeName = batch->store().name.isEmpty() ? batch->store().id : batch->store().name;
        // Released once its `ended` has returned, never inside it.
        QMetaObject::invokeMethod(
            this,
            [this, batch, outcome] {
                if (m_batch.get() == batch)
                    m_batch.reset();
                Q_EMIT batchFinished(outcome);
                Q_EMIT batchEnded();
            },
            Qt::QueuedConnection);
    });
    // The flag is set before start(), so an end reported from inside start() still leaves it
    // false.
    setIsAddingToVectorStore(true);
    batch->start();
}

void AddToVectorStoreFlow::retryFailed(const BatchOutcome &outcome)
{
    // An outcome without failures starts nothing.
    const QStringList ids = outcome.failedIds();
    if (ids.isEmpty())
        return;
    // Retried files always go in as profile files.
    addFilesToVectorStore(ids, FileType::profileFile, outcome.store);
}

bool AddToVectorStoreFlow::isAddingToVectorStore() const
{
    return m_isAddingToVectorStore;
}

int AddToVectorStoreFlow::addingCount() const
{
    // The count is 0 when no batch runs or the overlay flag is off.
    return m_isAddingToVectorStore && m_batch ? m_batch->size() : 0;
}

bool AddToVectorStoreFlow::showVectorStorePicker() const
{
    return m_showVectorStorePicker;
}

const std::optional<QList<AddToVectorStoreFlow::PendingFile>> &AddToVectorStoreFlow::selectedFilesForVectorStore() const
{
    return m_selectedFilesForVectorStore;
}

VectorStorePickerView *AddToVectorStoreFlow::picker() const
{
    return m_picker.data();
}

AddToStoreBatch *AddToVectorStoreFlow::runningBatch() const
{
    return m_batch.get();
}

void AddToVectorStoreFlow::setIsAddingToVectorStore(bool value)
{
    // The signal is emitted only on a real change.
    if (value == m_isAddingToVectorStore)
        return;
    m_isAddingToVectorStore = value;
    Q_EMIT isAddingToVectorStoreChanged(value);
}

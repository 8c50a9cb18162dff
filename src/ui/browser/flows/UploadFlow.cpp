/*
 * Drives file uploads from a file dialog or a drop, to either the selected account's files or a
 * vector store. Both entry points keep only usable local files. In profile mode they then store
 * the files as pending and open PurposePickerView; otherwise they start a vector-store batch at
 * once. m_isUploading is set as a path begins and cleared on its early exits, on a cancelled
 * purpose pick and from each batch's ended signal. m_batches owns every batch; startBatch removes
 * each one in a queued call after its ended signal and then emits batchFinished and batchEnded.
 */
#include "ui/browser/flows/UploadFlow.h"

#include "ui/browser/flows/ColumnFileViewState.h"
#include "ui/browser/flows/FlowDialogHooks.h"
#include "ui/browser/flows/PurposePickerView.h"
#include "util/Log.h"
#include "viewmodel/BatchOutcome.h"
#include "viewmodel/UploadBatch.h"
#include "viewmodel/ViewModel.h"

#include <QFileDialog>
#include <QFileInfo>

UploadFlow::UploadFlow(ViewModel &viewModel, QWidget *host, QObject *parent)
    : QObject(parent), m_viewModel(viewModel), m_host(host)
{}

// The dialogs are parented to the host window, not to this object, so they are deleted here
// explicitly. QPointer makes this a no-op for any that already closed and deleted themselves.
UploadFlow::~UploadFlow()
{
    delete m_purposePicker.data();
    delete m_filePicker.data();
}

bool UploadFlow::isUploading() const
{
    return m_isUploading;
}

const QList<QUrl> &UploadFlow::pendingUploadURLs() const
{
    return m_pendingUploadURLs;
}

const QString &UploadFlow::selectedPurpose() const
{
    return m_selectedPurpose;
}

bool UploadFlow::showPurposePicker() const
{
    return m_showPurposePicker;
}

bool UploadFlow::showFilePicker() const
{
    return m_showFilePicker;
}

PurposePickerView *UploadFlow::purposePicker() const
{
    return m_purposePicker.data();
}

QFileDialog *UploadFlow::filePicker() const
{
    return m_filePicker.data();
}

QList<UploadBatch *> UploadFlow::runningBatches() const
{
    QList<UploadBatch *> batches;
    // These raw pointers stay owned by m_batches and are valid only until each batch's queued
    // removal in startBatch.
    for (const auto &batch : m_batches)
        batches.append(batch.get());
    return batches;
}

void UploadFlow::setIsUploading(bool value)
{
    // Like the other two bool setters, it emits only on a real change.
    if (value == m_isUploading)
        return;
    m_isUploading = value;
    Q_EMIT isUploadingChanged(value);
}

void UploadFlow::setShowPurposePicker(bool value)
{
    if (value == m_showPurposePicker)
        return;
    m_showPurposePicker = value;
    Q_EMIT showPurposePickerChanged(value);
}

void UploadFlow::setShowFilePicker(bool value)
{
    if (value == m_showFilePicker)
        return;
    m_showFilePicker = value;
    Q_EMIT showFilePickerChanged(value);
}

void UploadFlow::setPendingUploadURLs(const QList<QUrl> &urls)
{
    // The list is mirrored into ColumnFileViewState so that an open PurposePickerView updates its
    // texts. Unlike the bool setters, this emits even when the list is unchanged.
    m_pendingUploadURLs = urls;
    ColumnFileViewState::shared().setPendingUploadURLs(urls);
    Q_EMIT pendingUploadURLsChanged();
}

void UploadFlow::openFilePicker()
{
    // While a picker is open, a second request does nothing.
    if (m_showFilePicker)
        return;
    // When FlowDialogHooks yields an answer, no dialog is shown: its error or its paths go
    // straight to the matching handler.
    if (auto answer = FlowDialogHooks::takeFilePickerAnswer()) {
        if (!answer->error.isEmpty()) {
            handleFileImportError(answer->error);
            return;
        }
        QList<QUrl> urls;
        for (const QString &path : std::as_const(answer->paths))
            urls.append(QUrl::fromLocalFile(path));
        handleFileImport(urls);
        return;
    }

    setShowFilePicker(true);
    // Without a host the dialog opens unparented, so it is freed only by WA_DeleteOnClose or by
    // the destructor.
    auto *dialog = new QFileDialog(m_host ? m_host->window() : nullptr);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog deletes itself on close; since m_filePicker is a QPointer, it reads null
    // afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_filePicker = dialog;
    // Qt's own dialog reports a choice through filesSelected and a native one through urlsSelected, so
    // neither signal serves both; what was chosen is read from the dialog once it is accepted. A
    // cancelled picker reports nothing.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        // The flag clears on both outcomes and before the import, so the import's own handling can
        // already open a new picker.
        setShowFilePicker(false);
        if (result == QDialog::Accepted)
            handleFileImport(dialog->selectedUrls());
    });
    dialog->open();
}

void UploadFlow::handleFileImportError(const QString &description)
{
    // If isUploading was false, listeners see it go true and straight back to false around the
    // logged error.
    setIsUploading(true);
    logLine(QStringLiteral("DEBUG: File picker error: ") + description);
    setIsUploading(false);
}

void UploadFlow::handleFileImport(const QList<QUrl> &urls)
{
    // The lock is taken before any check, and each early return below releases it.
    setIsUploading(true);
    if (urls.isEmpty()) {
        logLine(QStringLiteral("DEBUG: No files selected"));
        setIsUploading(false);
        return;
    }
    logLine(QStringLiteral("DEBUG: Selected %1 files").arg(urls.size()));

    // Access to a picked file means it exists and can be read.
    QList<QUrl> accessible;
    for (const QUrl &url : urls) {
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        // A URL counts only if it is local, exists and is readable right now. For example, of
        // three picked files with one deleted since, two go on.
        if (url.isLocalFile() && info.exists() && info.isReadable()) {
            logLine(QStringLiteral("DEBUG: Successfully accessed file at ") + path);
            accessible.append(url);
        } else {
            logLine(QStringLiteral("DEBUG: Failed to access security scoped resource for ") +
                    (url.isLocalFile() ? path : url.toDisplayString()));
        }
    }
    if (accessible.isEmpty()) {
        logLine(QStringLiteral("DEBUG: No accessible files found"));
        setIsUploading(false);
        return;
    }

    // Profile mode wins over a selected store; with neither, the lock is released and nothing
    // uploads.
    if (m_viewModel.isProfileFilesSelected()) {
        logLine(QStringLiteral("DEBUG: Setting %1 files for purpose selection").arg(accessible.size()));
        setPendingUploadURLs(accessible);
        presentPurposePicker();
        return;
    }
    if (const auto &store = m_viewModel.selectedVectorStore()) {
        logLine(QStringLiteral("DEBUG: Uploading %1 files to vector store %2").arg(accessible.size()).arg(store->id));
        uploadBatchToVectorStore(accessible, store->id);
        return;
    }
    logLine(QStringLiteral("DEBUG: No target selected for upload"));
    setIsUploading(false);
}

bool UploadFlow::handleFileDrop(const QList<QUrl> &urls)
{
    // The mode and store id are captured now, because finishDrop runs later and the selection may
    // change by then.
    const bool profileMode = m_viewModel.isProfileFilesSelected();
    QString storeId;
    if (profileMode) {
        // With no target, or while another upload holds the lock, the drop is refused and the lock
        // is left as it is.
        if (!m_viewModel.selectedProfileId() || m_isUploading) {
            logLine(QStringLiteral("DEBUG: Drag and drop - profile not selected or already uploading"));
            return false;
        }
        logLine(QStringLiteral("DEBUG: Drag and drop - processing for profile files"));
    } else {
        if (!m_viewModel.selectedVectorStore() || m_isUploading) {
            logLine(QStringLiteral("DEBUG: Drag and drop - vector store not selected or already uploading"));
            return false;
        }
        storeId = m_viewModel.selectedVectorStore()->id;
        logLine(QStringLiteral("DEBUG: Drag and drop - processing for vector store ") + storeId);
    }

    // The lock is taken before the queued finish, so a second drop arriving meanwhile is refused.
    setIsUploading(true);
    QList<QUrl> dropped;
    for (const QUrl &url : urls) {
        // Only local files can be uploaded; any other URL is data that names no file.
        if (url.isLocalFile() && !url.fileName().isEmpty()) {
            logLine(QStringLiteral("DEBUG: Successfully loaded dropped file: ") + url.fileName());
            dropped.append(url);
        } else {
            logLine(QStringLiteral("DEBUG: Invalid data from dropped file"));
        }
    }
    // The drop is taken now; what follows runs after the drop event has returned.
    QMetaObject::invokeMethod(
        this, [this, dropped, profileMode, storeId] { finishDrop(dropped, profileMode, storeId); },
        Qt::QueuedConnection);
    // The result is true even when no URL qualified; finishDrop then finds the list empty and
    // releases the lock.
    return true;
}

void UploadFlow::finishDrop(const QList<QUrl> &urls, bool profileMode, const QString &storeId)
{
    if (urls.isEmpty()) {
        logLine(QStringLiteral("DEBUG: No valid files were dropped"));
        setIsUploading(false);
        return;
    }
    if (profileMode) {
        logLine(QStringLiteral("DEBUG: Processing %1 dropped files for purpose selection").arg(urls.size()));
        setPendingUploadURLs(urls);
        presentPurposePicker();
        return;
    }
    logLine(QStringLiteral("DEBUG: Uploading %1 dropped files to vector store %2").arg(urls.size()).arg(storeId));
    uploadBatchToVectorStore(urls, storeId);
}

void UploadFlow::presentPurposePicker()
{
    // Any earlier picker is deleted first, so m_purposePicker refers only to the one now being
    // opened.
    delete m_purposePicker.data();
    // The sheet starts on the last purpose chosen, which is "assistants" until the user picks
    // another.
    auto *picker = new PurposePickerView(m_selectedPurpose, m_host ? m_host->window() : nullptr);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_purposePicker = picker;
    connect(picker, &PurposePickerView::selectedPurposeChanged, this, [this](const QString &purpose) {
        m_selectedPurpose = purpose;
        Q_EMIT selectedPurposeChanged(purpose);
    });
    connect(picker, &PurposePickerView::uploadRequested, this, &UploadFlow::uploadPendingProfileFiles);
    connect(picker, &PurposePickerView::cancelRequested, this, &UploadFlow::cancelPurposeSelection);
    // finished fires for both answers, so the shown flag clears whichever way the sheet closes.
    connect(picker, &QDialog::finished, this, [this] { setShowPurposePicker(false); });
    setShowPurposePicker(true);
    picker->open();
}

void UploadFlow::cancelPurposeSelection()
{
    // The pending files stay; the next upload replaces them.
    setIsUploading(false);
}

void UploadFlow::uploadPendingProfileFiles()
{
    const std::optional<QUuid> profileId = m_viewModel.selectedProfileId();
    // Both are checked again here because the files or the selected profile may have changed while
    // the sheet was open.
    if (m_pendingUploadURLs.isEmpty() || !profileId) {
        logLine(QStringLiteral("DEBUG: No files to upload or no profile selected"));
        setIsUploading(false);
        return;
    }
    auto batch = UploadBatch::forProfile(m_viewModel, m_pendingUploadURLs, m_selectedPurpose);
    // The profile id is taken when the batch starts, so the check below compares against the
    // account the batch went to.
    connect(batch.get(), &UploadBatch::ended, this, [this, id = *profileId] {
        // The listing selects the profile it lists: after a switch meanwhile, the account shown now
        // stays shown and is not replaced by the one the batch went to.
        if (m_viewModel.selectedProfileId() == id)
            m_viewModel.fetchProfileFiles(id, false);
        setIsUploading(false);
        // Pending files are cleared only when the batch ends, so the shared count stays at the
        // batch size while it runs.
        setPendingUploadURLs({});
    });
    startBatch(std::move(batch), {});
}

void UploadFlow::uploadBatchToVectorStore(const QList<QUrl> &urls, const QString &storeId)
{
    if (urls.isEmpty()) {
        logLine(QStringLiteral("DEBUG: No files to upload to vector store"));
        setIsUploading(false);
        return;
    }
    auto batch = UploadBatch::forVectorStore(m_viewModel, urls, storeId);
    // A store batch only has to release the lock when it ends; nothing is refetched here.
    connect(batch.get(), &UploadBatch::ended, this, [this] { setIsUploading(false); });
    // The store's display name is looked up now and carried into the batch's outcome.
    startBatch(std::move(batch), storeNameOf(storeId));
}

void UploadFlow::retryFailed(const BatchOutcome &outcome)
{
    QList<QUrl> urls;
    // A failure without a valid source URL cannot be sent again and is dropped; if none remain,
    // nothing happens and the lock stays untouched.
    for (const BatchFailure &failure : outcome.failures) {
        if (failure.source.isValid())
            urls.append(failure.source);
    }
    if (urls.isEmpty())
        return;
    if (m_isUploading) {
        logLine(QStringLiteral("DEBUG: Upload already in progress, retry not started"));
        return;
    }
    setIsUploading(true);
    const QUuid profileId = outcome.sender.profileId;
    // An empty storeId marks a batch to the account, so the retry goes back there with the same
    // purpose; otherwise it goes to the same store. Both pass the outcome's sender along.
    std::unique_ptr<UploadBatch> batch =
        outcome.storeId.isEmpty() ? UploadBatch::forProfile(m_viewModel, urls, outcome.purpose, outcome.sender)
                                  : UploadBatch::forVectorStore(m_viewModel, urls, outcome.storeId, outcome.sender);
    connect(batch.get(), &UploadBatch::ended, this, [this, profileId, toAccount = outcome.storeId.isEmpty()] {
        // As after a first batch: the account's listing is read again while it is the one shown.
        if (toAccount && m_viewModel.selectedProfileId() == profileId && m_viewModel.isProfileFilesSelected())
            m_viewModel.fetchProfileFiles(profileId, false);
        setIsUploading(false);
    });
    startBatch(std::move(batch), outcome.storeName);
}

void UploadFlow::cancelUploads()
{
    // Batches are not removed here; they leave m_batches only through startBatch's ended handler.
    for (const auto &batch : m_batches)
        batch->cancel();
}

QString UploadFlow::storeNameOf(const QString &storeId) const
{
    // Falls back to the id when the store has no name or is not listed; an unknown id comes back
    // unchanged.
    for (const VectorStore &store : m_viewModel.vectorStores()) {
        if (store.id == storeId)
            return store.name.isEmpty() ? store.id : store.name;
    }
    return storeId;
}

void UploadFlow::startBatch(std::unique_ptr<UploadBatch> batch, const QString &storeName)
{
    // raw stays valid until the queued removal, because m_batches holds the unique_ptr until then.
    UploadBatch *raw = batch.get();
    // Released once its `ended` has returned, never inside it.
    connect(raw, &UploadBatch::ended, this, [this, raw, storeName] {
        // The outcome is copied while the batch still exists, since the queued lambda destroys the
        // batch before emitting it.
        BatchOutcome outcome = raw->outcome();
        outcome.storeName = storeName;
        QMetaObject::invokeMethod(
            this,
            [this, raw, outcome] {
                // Erasing destroys the batch, so batchEnded listeners calling runningBatches no
                // longer see it; batchFinished carries only the copied outcome.
                std::erase_if(m_batches, [raw](const std::unique_ptr<UploadBatch> &held) { return held.get() == raw; });
                Q_EMIT batchFinished(outcome);
                Q_EMIT batchEnded();
            },
            Qt::QueuedConnection);
    });
    // The batch joins m_batches before batchStarted, so runningBatches already lists it when the
    // panel tracks it. start comes last, so listeners are connected before any progress is
    // reported.
    m_batches.push_back(std::move(batch));
    Q_EMIT batchStarted(raw);
    raw->start();
}

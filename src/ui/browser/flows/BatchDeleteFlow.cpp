/*
 * Turns the table's selection into a confirmed account deletion or store removal and runs it.
 * requestDeleteConfirmation, requestAccountDeleteConfirmation and requestRetryConfirmation all
 * open a dialog through showConfirmation. A destructive answer calls deleteSelectedFiles or the
 * retry closure. Each of these sets the progress figures and then calls startRun. startRun owns a
 * DeleteBatchRunner in m_run and mirrors its remaining count into the figures. When the run ends,
 * startRun emits filesDeleted, reloads the view shown, builds a BatchOutcome and releases the
 * runner on a later event-loop turn. m_run and m_isDeletingFiles together gate canStartDeletion,
 * so a cancelled run that is still draining blocks a new one until it ends.
 */
#include "ui/browser/flows/BatchDeleteFlow.h"

#include "ui/common/MessageBox.h"
#include "util/Log.h"
#include "viewmodel/BatchOutcome.h"
#include "viewmodel/DeleteBatchRunner.h"
#include "viewmodel/ViewModel.h"

#include <QMessageBox>
#include <QPointer>

QString BatchDeleteFlow::confirmationTitle()
{
    return tr("Delete Selected Files");
}

QString BatchDeleteFlow::confirmationText(int fileCount)
{
    // The singular and plural sentences are separate source strings, and tr fills %Ln from the
    // count passed, choosing the translator's plural form.
    return fileCount == 1
               ? tr("Are you sure you want to delete %Ln selected file? This action cannot be undone.", nullptr, 1)
               : tr("Are you sure you want to delete %Ln selected files? This action cannot be undone.", nullptr,
                    fileCount);
}

QString BatchDeleteFlow::removalTitle()
{
    return tr("Remove Files from Store");
}

QString BatchDeleteFlow::removalText(int fileCount, const QString &storeName)
{
    // tr fills %Ln first, and arg then puts the store name in %1, e.g. 3 and "Docs" give "Remove 3
    // selected files from "Docs"? …".
    return (fileCount == 1
                ? tr("Remove %Ln selected file from \"%1\"? The file stays in your account.", nullptr, 1)
                : tr("Remove %Ln selected files from \"%1\"? The files stay in your account.", nullptr, fileCount))
        .arg(storeName);
}

QString BatchDeleteFlow::namesText(const QStringList &names, int fileCount)
{
    // Example: 8 names with fileCount 8 give the first five names and then "and 3 more". With no
    // names and fileCount 4, only "and 4 more" is shown. A list longer than fileCount adds no last
    // line.
    constexpr int shown = 5;
    QStringList lines = names.mid(0, shown);
    const int more = fileCount - int(lines.size());
    if (more > 0)
        lines.append(tr("and %Ln more", nullptr, more));
    return lines.join(QLatin1Char('\n'));
}

BatchDeleteFlow::BatchDeleteFlow(ViewModel &viewModel, QWidget *host, QObject *parent)
    : QObject(parent), m_viewModel(viewModel), m_host(host)
{}

BatchDeleteFlow::~BatchDeleteFlow()
{
    // m_confirmation is a QPointer, so a dialog already destroyed reads as null and this delete
    // does nothing, while a dialog still open goes with the flow.
    delete m_confirmation.data();
}

void BatchDeleteFlow::setSelectionProvider(SelectionProvider provider)
{
    m_selection = std::move(provider);
}

void BatchDeleteFlow::setNamesProvider(NamesProvider provider)
{
    m_names = std::move(provider);
}

BatchDeleteFlow::Scope BatchDeleteFlow::scope() const
{
    return m_scope;
}

bool BatchDeleteFlow::canStartDeletion() const
{
    // m_run stays set after a cancel until the queued release that follows ended, so a draining
    // run still blocks a new one here.
    return !m_run && !m_isDeletingFiles;
}

bool BatchDeleteFlow::showDeleteConfirmation() const
{
    return m_showDeleteConfirmation;
}

QMessageBox *BatchDeleteFlow::confirmationDialog() const
{
    return m_confirmation.data();
}

void BatchDeleteFlow::requestDeleteConfirmation()
{
    // The account's file list deletes from the account, and any other view removes from the
    // selected store.
    confirm(m_viewModel.isProfileFilesSelected() ? Scope::account : Scope::store);
}

void BatchDeleteFlow::requestAccountDeleteConfirmation()
{
    confirm(Scope::account);
}

namespace {

QString storeDisplayName(const std::optional<VectorStore> &store)
{
    // Without a store the name is empty, and a store with no name falls back to its id.
    return !store ? QString() : store->name.isEmpty() ? store->id : store->name;
}

} // namespace

void BatchDeleteFlow::confirm(Scope scope)
{
    // A second key press while a dialog is open, or while a run is running or draining, is
    // ignored, so dialogs never stack.
    if (!canStartDeletion() || m_showDeleteConfirmation)
        return;
    const int count = m_selection ? int(m_selection().size()) : 0;
    const QStringList names = m_names ? m_names() : QStringList();
    // The count shown comes from the selection now, but deleteSelectedFiles reads the selection
    // again when the answer comes.
    showConfirmation(scope, count, names, storeDisplayName(m_viewModel.selectedVectorStore()),
                     [this] { deleteSelectedFiles(); });
}

void BatchDeleteFlow::requestRetryConfirmation(const BatchOutcome &outcome)
{
    if (!canStartDeletion() || m_showDeleteConfirmation)
        return;
    const QStringList ids = outcome.failedIds();
    // An outcome without failed ids opens no dialog.
    if (ids.isEmpty())
        return;
    QStringList names;
    for (const BatchFailure &failure : outcome.failures)
        names.append(failure.name.isEmpty() ? failure.id : failure.name);
    const bool removal = outcome.kind == BatchOutcome::Kind::removal;
    // The retry target is rebuilt from the outcome, not from what is selected now. A removal keeps
    // the first run's store, and both kinds keep its profile id and sender.
    DeleteTarget target =
        removal ? DeleteTarget::vectorStore(outcome.storeId) : DeleteTarget::profile(outcome.sender.profileId);
    target.profileId = outcome.sender.profileId;
    target.sender = outcome.sender;
    const QString storeName = outcome.storeName;
    // ids, target and storeName are captured by value, so they still hold when the dialog is
    // answered later.
    showConfirmation(removal ? Scope::store : Scope::account, int(ids.size()), names, storeName,
                     [this, ids, target, storeName] {
                         // The figures first, so the overlay never shows the previous run's.
                         m_totalFilesToDelete = int(ids.size());
                         m_remainingFilesToDelete = m_totalFilesToDelete;
                         Q_EMIT progressChanged();
                         setIsDeletingFiles(true);
                         startRun(ids, target, storeName);
                     });
}

void BatchDeleteFlow::showConfirmation(Scope scope, int count, const QStringList &names, const QString &storeName,
                                       const std::function<void()> &onConfirm)
{
    // The scope is set before the dialog opens, so scope() reports the scope of the confirmation
    // shown.
    m_scope = scope;
    QString title = confirmationTitle();
    QString text = confirmationText(count);
    QString action = tr("Delete");
    if (scope == Scope::store) {
        title = removalTitle();
        text = removalText(count, storeName);
        action = tr("Remove");
    }
    // What is about to go, by name, so nobody destroys files they cannot see.
    const QString informative = m_names || !names.isEmpty() ? namesText(names, count) : QString();
    // The answer may come after the flow is gone, and the guarded pointer then turns the callback
    // into a no-op.
    const QPointer<BatchDeleteFlow> flow(this);
    setShowDeleteConfirmation(true);
    m_confirmation = MessageBox::open(
        m_host, QMessageBox::Warning, title, text,
        {{tr("Cancel"), QMessageBox::RejectRole, false, true}, {action, QMessageBox::DestructiveRole, true, false}},
        [flow, onConfirm](QMessageBox::ButtonRole role) {
            if (!flow)
                return;
            // Every answer clears the confirmation state, but only the destructive role runs
            // onConfirm.
            flow->setShowDeleteConfirmation(false);
            if (role == QMessageBox::DestructiveRole)
                onConfirm();
        },
        informative);
}

void BatchDeleteFlow::deleteSelectedFiles()
{
    // The selection is read at answer time, and with no provider it counts as empty and nothing
    // runs.
    const QSet<QString> selection = m_selection ? m_selection() : QSet<QString>();
    // A run that is still draining after a cancel finishes first.
    if (selection.isEmpty() || !canStartDeletion())
        return;

    // The figures first, so the overlay never shows the previous run's.
    const QStringList ids(selection.cbegin(), selection.cend());
    m_totalFilesToDelete = int(ids.size());
    m_remainingFilesToDelete = m_totalFilesToDelete;
    Q_EMIT progressChanged();
    setIsDeletingFiles(true);

    DeleteTarget target;
    if (m_scope == Scope::account) {
        if (!m_viewModel.selectedProfileId()) {
            // The deleting flag was already raised, so it is lowered again when there is no
            // profile or store to send to.
            setIsDeletingFiles(false);
            return;
        }
        target = DeleteTarget::profile(*m_viewModel.selectedProfileId());
    } else {
        if (!m_viewModel.selectedVectorStore()) {
            setIsDeletingFiles(false);
            return;
        }
        target = DeleteTarget::vectorStore(m_viewModel.selectedVectorStore()->id);
        // A removal is sent with the profile the store belongs to.
        target.profileId = m_viewModel.selectedVectorStore()->profileId;
    }
    // The whole run goes to the account confirmed now, with its key, whatever is chosen later.
    target.sender = m_viewModel.currentRequestProfile();
    // The store name is taken even in account scope, and it is empty when no store is selected.
    startRun(ids, target, storeDisplayName(m_viewModel.selectedVectorStore()));
}

void BatchDeleteFlow::startRun(const QStringList &ids, const DeleteTarget &target, const QString &storeName)
{
    // The names as listed now: the listing is read again when the run ends.
    m_runNames.clear();
    // Only ids present in the listing get a name. The others appear with an empty name in the
    // outcome's failures.
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    for (const ProfileFile &file : m_viewModel.profileFiles()) {
        if (wanted.contains(file.id))
            m_runNames.insert(file.id, file.name);
    }
    m_runStoreName = storeName;

    m_run = std::make_unique<DeleteBatchRunner>(m_viewModel, ids, target);
    // The raw pointer lets the end handler tell whether m_run still holds this run.
    DeleteBatchRunner *run = m_run.get();
    // `this` is the context of both connections, so they are dropped if the flow is destroyed
    // first.
    connect(run, &DeleteBatchRunner::remainingChanged, this, [this](int remaining) {
        m_remainingFilesToDelete = remaining;
        Q_EMIT progressChanged();
    });
    connect(run, &DeleteBatchRunner::ended, this, [this, run](bool completed) {
        // Only a completed run lowers the flag here, because cancelDeletion lowers it itself.
        if (completed)
            setIsDeletingFiles(false);
        // Finished or cancelled, the table stops showing what is gone and the list is read again
        // once, so that it never offers to delete files that no longer exist.
        Q_EMIT filesDeleted(run->deletedIds());
        // The selection is kept after any failure, e.g. 9 of 10 succeeded.
        if (completed && run->succeeded() == run->total())
            Q_EMIT clearSelectionRequested();
        reloadAfterRun(run->target());
        // The outcome is built while the runner is still alive.
        const BatchOutcome outcome = outcomeOf(*run);
        // Released once its `ended` has returned, never inside it.
        QMetaObject::invokeMethod(
            this,
            [this, run, outcome] {
                // The runner is reset only if it is still the current one.
                if (m_run.get() == run)
                    m_run.reset();
                // The summary is emitted before runEnded.
                Q_EMIT batchFinished(outcome);
                Q_EMIT runEnded();
            },
            Qt::QueuedConnection);
    });
    // The run starts only after both connections exist, so no early signal is lost.
    run->start();
}

BatchOutcome BatchDeleteFlow::outcomeOf(const DeleteBatchRunner &run) const
{
    BatchOutcome outcome;
    const DeleteTarget &target = run.target();
    // Only a store-files target counts as a removal, and only a removal carries the store's id and
    // name.
    const bool removal = target.kind == DeleteTarget::Kind::vectorFiles;
    outcome.kind = removal ? BatchOutcome::Kind::removal : BatchOutcome::Kind::deletion;
    outcome.total = run.total();
    outcome.succeeded = run.succeeded();
    outcome.cancelled = run.isCancelled();
    outcome.sender = *target.sender;
    outcome.storeId = removal ? target.storeId : QString();
    outcome.storeName = removal ? m_runStoreName : QString();
    // Failures are sorted by id, which gives the summary a stable order.
    QStringList failed(run.failedIds().cbegin(), run.failedIds().cend());
    failed.sort();
    for (const QString &id : std::as_const(failed)) {
        QString reason = run.failureReason(id);
        if (reason.isEmpty())
            reason = tr("The request was not sent");
        outcome.failures.append(BatchFailure{id, m_runNames.value(id), reason, {}});
    }
    return outcome;
}

void BatchDeleteFlow::reloadAfterRun(const DeleteTarget &target)
{
    // Only the view still on screen is read again, with the key of the profile shown.
    const std::optional<QUuid> &profileId = m_viewModel.selectedProfileId();
    // Nothing is reloaded when the profile shown is not the one the run was sent as.
    if (!profileId || *profileId != target.sender->profileId)
        return;
    if (m_viewModel.isProfileFilesSelected()) {
        m_viewModel.fetchProfileFiles(*profileId, false);
        return;
    }
    const std::optional<VectorStore> &store = m_viewModel.selectedVectorStore();
    // An account deletion reloads whichever store is shown, and a removal reloads only its own
    // store.
    if (store && (target.kind == DeleteTarget::Kind::profileFiles || store->id == target.storeId))
        m_viewModel.fetchVectorFiles(store->id, false);
}

void BatchDeleteFlow::cancelDeletion()
{
    // The flag drops at once and hides the overlay, while m_run remains until the runner ends,
    // which is what isDraining reports.
    setIsDeletingFiles(false);
    logLine(QStringLiteral("DEBUG: User cancelled deletion process"));
    if (m_run)
        m_run->cancel();
}

bool BatchDeleteFlow::isDeletingFiles() const
{
    return m_isDeletingFiles;
}

int BatchDeleteFlow::totalFilesToDelete() const
{
    return m_totalFilesToDelete;
}

int BatchDeleteFlow::remainingFilesToDelete() const
{
    return m_remainingFilesToDelete;
}

bool BatchDeleteFlow::isDraining() const
{
    return m_run && m_run->isActive() && m_run->isCancelled();
}

DeleteBatchRunner *BatchDeleteFlow::currentRun() const
{
    return m_run.get();
}

void BatchDeleteFlow::setShowDeleteConfirmation(bool value)
{
    // Both setters emit only on a real change.
    if (value == m_showDeleteConfirmation)
        return;
    m_showDeleteConfirmation = value;
    Q_EMIT showDeleteConfirmationChanged(value);
}

void BatchDeleteFlow::setIsDeletingFiles(bool value)
{
    if (value == m_isDeletingFiles)
        return;
    m_isDeletingFiles = value;
    Q_EMIT isDeletingFilesChanged(value);
}

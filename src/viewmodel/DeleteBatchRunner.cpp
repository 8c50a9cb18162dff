/*
 * Runs one batch deletion. Ids are taken off the front of m_idsToSend in chunks of batchSize and
 * each is handed to the deleter; the next chunk is sent only after every answer of the current one
 * has been recorded. Answers come back through a queued call onto the runner's thread, guarded by
 * a QPointer so a destroyed runner ignores them. recordDeleteResult counts each answer and reports
 * progress; finishDeleteBatch sends the next chunk or emits ended(true). cancel only sets a flag
 * that is checked before the next chunk, ending with ended(false). All requests share the run's
 * one RequestWindow.
 */
#include "viewmodel/DeleteBatchRunner.h"

#include "api/RequestWindow.h"
#include "util/Log.h"
#include "viewmodel/ViewModel.h"

#include <QPointer>

// Only kind and the one relevant id are set; sender stays empty and notFoundIsDeleted keeps its
// default.
DeleteTarget DeleteTarget::profile(const QUuid &profileId)
{
    DeleteTarget target;
    target.kind = Kind::profileFiles;
    target.profileId = profileId;
    return target;
}

DeleteTarget DeleteTarget::vectorStore(const QString &storeId)
{
    DeleteTarget target;
    target.kind = Kind::vectorFiles;
    target.storeId = storeId;
    return target;
}

DeleteBatchRunner::DeleteBatchRunner(ViewModel &viewModel, const QStringList &fileIds, const DeleteTarget &target,
                                     QObject *parent)
    : QObject(parent), m_target(target), m_idsToSend(fileIds), m_total(int(fileIds.size())),
      m_remainingFilesToDelete(int(fileIds.size())), m_window(std::make_shared<RequestWindow>(batchSize))
{
    // Bound now: a profile switch during the run never lends its key to the rest of it.
    if (!m_target.sender)
        m_target.sender = viewModel.currentRequestProfile();
    // The lambda copies profileRun, storeId and sender but holds viewModel by reference, so the
    // view model must outlive the runner; dereferencing sender is fine because it was filled just
    // above.
    const bool profileRun = isProfileRun();
    m_deleter = [&viewModel, profileRun, storeId = m_target.storeId, sender = *m_target.sender](
                    const QString &id, const ViewModel::Completion &completion, const DeletionOptions &options) {
        if (profileRun)
            viewModel.deleteProfileFile({id}, sender, completion, options);
        else
            viewModel.deleteVectorFile({id}, storeId, sender, completion, options);
    };
}

// This constructor never fills sender, so the target must carry one if anything reads it later.
DeleteBatchRunner::DeleteBatchRunner(Deleter deleter, const QStringList &fileIds, const DeleteTarget &target,
                                     QObject *parent)
    : QObject(parent), m_deleter(std::move(deleter)), m_target(target), m_idsToSend(fileIds),
      m_total(int(fileIds.size())), m_remainingFilesToDelete(int(fileIds.size())),
      m_window(std::make_shared<RequestWindow>(batchSize))
{}

DeleteBatchRunner::~DeleteBatchRunner() = default;

void DeleteBatchRunner::start()
{
    // An empty list emits ended(true) without setting m_active or logging a start line.
    if (m_idsToSend.isEmpty()) {
        Q_EMIT ended(true);
        return;
    }
    m_active = true;
    logLine(QStringLiteral("DEBUG: Starting deletion of %1 %2")
                .arg(m_total)
                .arg(isProfileRun() ? QStringLiteral("profile files") : QStringLiteral("vector store files")));
    processNextDeleteBatch();
}

void DeleteBatchRunner::cancel()
{
    m_cancelled = true;
}

const DeleteTarget &DeleteBatchRunner::target() const
{
    return m_target;
}

int DeleteBatchRunner::total() const
{
    return m_total;
}

int DeleteBatchRunner::processed() const
{
    return m_processed;
}

int DeleteBatchRunner::succeeded() const
{
    return m_succeeded;
}

int DeleteBatchRunner::remainingFilesToDelete() const
{
    return m_remainingFilesToDelete;
}

bool DeleteBatchRunner::isCancelled() const
{
    return m_cancelled;
}

bool DeleteBatchRunner::isActive() const
{
    return m_active;
}

int DeleteBatchRunner::idsLeftToSend() const
{
    return int(m_idsToSend.size());
}

const QSet<QString> &DeleteBatchRunner::deletedIds() const
{
    return m_deletedIds;
}

const QSet<QString> &DeleteBatchRunner::failedIds() const
{
    return m_failedIds;
}

QString DeleteBatchRunner::failureReason(const QString &id) const
{
    return m_failureReasons.value(id);
}

const RequestWindow &DeleteBatchRunner::window() const
{
    return *m_window;
}

bool DeleteBatchRunner::isProfileRun() const
{
    return m_target.kind == DeleteTarget::Kind::profileFiles;
}

void DeleteBatchRunner::processNextDeleteBatch()
{
    // Both an exhausted list and a cancellation end the run here with ended(false).
    if (m_idsToSend.isEmpty() || m_cancelled) {
        logLine(QStringLiteral("DEBUG: No more files to process or deletion cancelled"));
        m_active = false;
        Q_EMIT ended(false);
        return;
    }

    // Example: 450 ids are sent as chunks of 200, 200 and 50.
    const qsizetype count = qMin<qsizetype>(batchSize, m_idsToSend.size());
    const QStringList batch = m_idsToSend.mid(0, count);
    m_idsToSend.remove(0, count);
    logLine(QStringLiteral("DEBUG: Processing batch of %1 %2, %3 files remaining")
                .arg(batch.size())
                .arg(isProfileRun() ? QStringLiteral("files") : QStringLiteral("vector files"))
                .arg(m_idsToSend.size()));

    // Counted before any answer can arrive, so the batch is complete only when all of it answered.
    m_inFlight = int(batch.size());
    Q_EMIT batchSent(int(batch.size()), int(m_idsToSend.size()));
    const QPointer<DeleteBatchRunner> self(this);
    for (const QString &id : batch) {
        // The answer is handled in a task of its own on this thread, never inside the call.
        auto completion = [self, id](bool success) {
            // The first check avoids queueing for a runner that is already gone; the runner can
            // also die while the call waits, hence the second check inside.
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, id, success] {
                    if (self)
                        self->recordDeleteResult(id, success);
                },
                Qt::QueuedConnection);
        };
        // A cancelled run lets what is in flight finish but tries nothing again.
        DeletionOptions options;
        options.mayRetry = [self] { return self && !self->m_cancelled; };
        options.notFoundIsDeleted = m_target.notFoundIsDeleted;
        // Every request of the run shares this one window, so narrowing it after one answer
        // affects the rest of the run.
        options.window = m_window;
        // Reasons are keyed by id; a later report for the same id replaces the earlier one.
        options.failed = [self, id](const QString &reason) {
            if (self)
                self->m_failureReasons.insert(id, reason);
        };
        m_deleter(id, completion, options);
    }
}

void DeleteBatchRunner::recordDeleteResult(const QString &id, bool success)
{
    ++m_processed;
    if (success) {
        ++m_succeeded;
        m_deletedIds.insert(id);
    } else {
        m_failedIds.insert(id);
    }
    // Example: with 120 files, reports go out at 50, 100 and 120. m_remainingFilesToDelete changes
    // only at those points, so between them the getter returns the last reported figure.
    if (m_processed % reportInterval == 0 || m_processed == m_total) {
        m_remainingFilesToDelete = m_total - m_processed;
        logLine(QStringLiteral("DEBUG: Deleted %1/%2 %3")
                    .arg(m_processed)
                    .arg(m_total)
                    .arg(isProfileRun() ? QStringLiteral("profile files") : QStringLiteral("vector files")));
        Q_EMIT remainingChanged(m_remainingFilesToDelete);
    }
    // Only the answer that brings the chunk's in-flight count to zero moves the run on.
    if (--m_inFlight == 0)
        finishDeleteBatch();
}

void DeleteBatchRunner::finishDeleteBatch()
{
    // After a cancel with ids still left, processNextDeleteBatch sees the flag and emits
    // ended(false) instead of sending.
    if (!m_idsToSend.isEmpty()) {
        processNextDeleteBatch();
        return;
    }
    // Reached only when every id was sent and answered, so ended(true) means the whole list was
    // handled.
    m_active = false;
    logLine(QStringLiteral("%1%2/%3, Success: %4")
                .arg(isProfileRun() ? QStringLiteral("DEBUG: All batches processed. Total: ")
                                    : QStringLiteral("DEBUG: All vector file batches processed. Total: "))
                .arg(m_processed)
                .arg(m_total)
                .arg(m_succeeded));
    Q_EMIT ended(true);
}

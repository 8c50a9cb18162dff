#pragma once

#include "viewmodel/ViewModel.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

// Where a deletion run sends its requests: the account of a profile, or one vector store.
struct DeleteTarget
{
    enum class Kind { profileFiles, vectorFiles };
    Kind kind = Kind::profileFiles;
    QUuid profileId;
    QString storeId;
    // The key and base URL every request of the run is sent with; when not given, the runner takes
    // the selected profile's when it is created.
    std::optional<RequestProfile> sender;
    // A 404 counts as deleted: the run deletes files it listed, so one no longer found is gone. A
    // run over ids typed by someone reports it instead. (A 404 after an attempt whose answer was
    // lost counts as deleted either way.)
    bool notFoundIsDeleted = true;

    static DeleteTarget profile(const QUuid &profileId);
    static DeleteTarget vectorStore(const QString &storeId);
};

// One run of a batch deletion: sends single deletions through the view model in batches of 200,
// the next batch only once every answer of the previous one has been counted. Each run keeps its
// own counters and cancel flag, so a cancelled run that is still draining can never be resumed by
// a later one. Counting happens on the thread that owns the runner (the main thread).
class DeleteBatchRunner final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteBatchRunner)

public:
    static constexpr int batchSize = 200;
    // The displayed figure and the progress line are refreshed this often, and at the end.
    static constexpr int reportInterval = 50;

    // Sends one deletion of the run; the completion hears whether the file is gone.
    using Deleter =
        std::function<void(const QString &id, const ViewModel::Completion &completion, const DeletionOptions &options)>;

    DeleteBatchRunner(ViewModel &viewModel, const QStringList &fileIds, const DeleteTarget &target,
                      QObject *parent = nullptr);
    // A run whose single deletions are sent by `deleter` instead of the view model (the target's
    // sender must be given); batching, cancelling and counting are the same.
    DeleteBatchRunner(Deleter deleter, const QStringList &fileIds, const DeleteTarget &target,
                      QObject *parent = nullptr);
    ~DeleteBatchRunner() override;

    // Prints the start line and sends the first batch. An empty list ends the run at once.
    void start();
    // Sends no further batch; the answers of the batch in flight are still counted.
    void cancel();

    const DeleteTarget &target() const;
    int total() const;
    int processed() const;
    int succeeded() const;
    int remainingFilesToDelete() const;
    bool isCancelled() const;
    // Requests of this run are in flight, or more batches are due.
    bool isActive() const;
    // Ids not yet handed to the view model.
    int idsLeftToSend() const;
    // Ids whose deletion the service confirmed, and those it refused or that failed, so far.
    const QSet<QString> &deletedIds() const;
    const QSet<QString> &failedIds() const;
    // Why the service refused a failed id, or why its request failed (empty when not told).
    QString failureReason(const QString &id) const;
    // The window the run's requests go through (its width and high-water mark tell how it adapted).
    const RequestWindow &window() const;

Q_SIGNALS:
    // A batch has been handed to the view model (size, ids left after it).
    void batchSent(int size, int idsLeft);
    // The displayed figure changed (every reportInterval finished requests and at the last one).
    void remainingChanged(int remaining);
    // No request of the run is in flight any more. `completed` is true when every batch was sent
    // and answered (the final line has been printed), false when a cancellation stopped the run.
    void ended(bool completed);

private:
    void processNextDeleteBatch();
    void recordDeleteResult(const QString &id, bool success);
    void finishDeleteBatch();
    bool isProfileRun() const;

    Deleter m_deleter;
    DeleteTarget m_target;
    QStringList m_idsToSend;
    int m_total = 0;
    int m_processed = 0;
    int m_succeeded = 0;
    int m_remainingFilesToDelete = 0;
    int m_inFlight = 0;
    // How many of the run's requests are on the wire at once; narrows when the service limits it.
    std::shared_ptr<RequestWindow> m_window;
    QSet<QString> m_deletedIds;
    QSet<QString> m_failedIds;
    QHash<QString, QString> m_failureReasons;
    bool m_cancelled = false;
    bool m_active = false;
};

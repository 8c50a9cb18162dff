#pragma once

#include "viewmodel/BatchOutcome.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class DeleteBatchRunner;
struct DeleteTarget;
class QMessageBox;
class QWidget;
class ViewModel;

// Deleting the table's selection: the confirmation, the run in batches with its progress figures,
// and cancellation. A cancelled run drains (its requests in flight are still counted) and no new
// run can start until it has.
class BatchDeleteFlow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BatchDeleteFlow)

public:
    using SelectionProvider = std::function<QSet<QString>()>;
    // The names of the selected files in the order the table shows them.
    using NamesProvider = std::function<QStringList()>;

    // What a run does with the selection: delete the files from the account, or (in a store) only
    // remove them from the store shown.
    enum class Scope { account, store };

    static QString confirmationTitle();
    static QString confirmationText(int fileCount);
    static QString removalTitle();
    static QString removalText(int fileCount, const QString &storeName);
    // Up to five names, one a line, then "and N more".
    static QString namesText(const QStringList &names, int fileCount);

    // `host` is the file table: the confirmation opens window-modal over its window.
    BatchDeleteFlow(ViewModel &viewModel, QWidget *host, QObject *parent = nullptr);
    ~BatchDeleteFlow() override;

    // Where the flow reads the table's current selection and the names shown for it.
    void setSelectionProvider(SelectionProvider provider);
    void setNamesProvider(NamesProvider provider);

    // False while a run is running or still draining after a cancel: the delete keys and buttons
    // do nothing then.
    bool canStartDeletion() const;
    // The Delete button, the delete keys and the row menus: shows the confirmation. In a store this
    // removes the files from the store; "Delete from Account…" asks for the account scope.
    void requestDeleteConfirmation();
    void requestAccountDeleteConfirmation();
    // The scope of the confirmation shown or of the run going on.
    Scope scope() const;
    bool showDeleteConfirmation() const;
    QMessageBox *confirmationDialog() const;

    void deleteSelectedFiles();
    // Retry Failed of a summary: the same confirmation for the failed files only, then a run bound
    // to the first run's profile, key and store.
    void requestRetryConfirmation(const BatchOutcome &outcome);
    // The progress overlay's Cancel.
    void cancelDeletion();

    bool isDeletingFiles() const;
    int totalFilesToDelete() const;
    int remainingFilesToDelete() const;
    // A cancelled run still has requests in flight.
    bool isDraining() const;
    DeleteBatchRunner *currentRun() const;

Q_SIGNALS:
    void showDeleteConfirmationChanged(bool shown);
    void isDeletingFilesChanged(bool deleting);
    // totalFilesToDelete or remainingFilesToDelete changed.
    void progressChanged();
    // Every file of the run was deleted: the table empties its selection.
    void clearSelectionRequested();
    // A run has ended (completed, cancelled, or with failures): these ids are gone from the listing.
    void filesDeleted(const QSet<QString> &deletedIds);
    // The run has no request in flight any more (ended or drained).
    void runEnded();
    // How a run went, for the summary the window shows (emitted just before runEnded).
    void batchFinished(const BatchOutcome &outcome);

private:
    void confirm(Scope scope);
    void showConfirmation(Scope scope, int count, const QStringList &names, const QString &storeName,
                          const std::function<void()> &onConfirm);
    void startRun(const QStringList &ids, const DeleteTarget &target, const QString &storeName);
    BatchOutcome outcomeOf(const DeleteBatchRunner &run) const;
    void reloadAfterRun(const DeleteTarget &target);
    void setShowDeleteConfirmation(bool value);
    void setIsDeletingFiles(bool value);
    void runEndedWith(bool completed);

    ViewModel &m_viewModel;
    QWidget *m_host;
    SelectionProvider m_selection;
    NamesProvider m_names;
    Scope m_scope = Scope::account;
    bool m_showDeleteConfirmation = false;
    bool m_isDeletingFiles = false;
    int m_totalFilesToDelete = 0;
    int m_remainingFilesToDelete = 0;
    QPointer<QMessageBox> m_confirmation;
    std::unique_ptr<DeleteBatchRunner> m_run;
    // Names of the run's files as listed when it started, and the store as the window named it.
    QHash<QString, QString> m_runNames;
    QString m_runStoreName;
};

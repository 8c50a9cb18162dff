#pragma once

#include "viewmodel/BatchOutcome.h"
#include "viewmodel/FailedFileRepair.h"

#include <QObject>

class AddToVectorStoreFlow;
class BatchDeleteFlow;
class FlowProgressOverlay;
class QWidget;
class UploadFlow;
class ViewModel;

// The work flows of the file table, created together by the table:
//   upload()            Upload button -> openFilePicker(); drops -> handleFileDrop(urls) (returns
//                       whether the drop is taken); isUploading()/isUploadingChanged for the toolbar.
//   addToVectorStore()  account-row menu entry -> addToVectorStoreFromRow(rowId, selection).
//   batchDelete()       setSelectionProvider(...) once; Delete button, delete keys, row menu ->
//                       requestDeleteConfirmation() (ignored while canStartDeletion() is false);
//                       clearSelectionRequested -> empty the selection.
// The progress overlay covers `table` by itself while an add batch or a deletion runs.
class FileBrowserFlows final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileBrowserFlows)

public:
    FileBrowserFlows(ViewModel &viewModel, QWidget *table);
    ~FileBrowserFlows() override;

    UploadFlow &upload() const;
    AddToVectorStoreFlow &addToVectorStore() const;
    BatchDeleteFlow &batchDelete() const;
    FlowProgressOverlay &progressOverlay() const;

    // True while a dialog of a flow is open: the table's key handling stays out of its way.
    bool isDialogOpen() const;

    // Retry Failed of a batch summary: a new run over its failures, bound as the first run was.
    void retryFailed(const BatchOutcome &outcome);
    // "Remove from Store" (and with `addAgain` "Retry Indexing") on failed store files, each in its own
    // store; its summary comes as batchFinished like any batch's.
    void repairFailed(const QList<FailedFileRepair::Target> &targets, bool addAgain,
                      const std::optional<RequestProfile> &sender = std::nullopt);

Q_SIGNALS:
    // Any batch (deletion, removal, upload, add to store) has ended; the window shows its summary.
    void batchFinished(const BatchOutcome &outcome);

private:
    UploadFlow *m_upload;
    AddToVectorStoreFlow *m_addToVectorStore;
    BatchDeleteFlow *m_batchDelete;
    FlowProgressOverlay *m_overlay;
    ViewModel &m_viewModel;
};

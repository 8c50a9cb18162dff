/*
 * Creates the table's upload, add-to-store and delete flows as its own children, plus the progress
 * overlay over the table. It forwards every flow's batchFinished, and every repair's summary,
 * through one batchFinished signal. retryFailed picks the flow that owns an outcome's kind, and
 * repairFailed runs one FailedFileRepair for each request.
 */
#include "ui/browser/flows/FileBrowserFlows.h"

#include "ui/browser/flows/AddToVectorStoreFlow.h"
#include "ui/browser/flows/BatchDeleteFlow.h"
#include "ui/browser/flows/FlowProgressOverlay.h"
#include "ui/browser/flows/PurposePickerView.h"
#include "ui/browser/flows/UploadFlow.h"
#include "ui/browser/flows/VectorStorePickerView.h"
#include "viewmodel/BatchOutcome.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

// The overlay dereferences the add and delete flows, so it must be initialised after them. The
// members are declared in that order.
FileBrowserFlows::FileBrowserFlows(ViewModel &viewModel, QWidget *table)
    : QObject(table), m_upload(new UploadFlow(viewModel, table, this)),
      m_addToVectorStore(new AddToVectorStoreFlow(viewModel, table, this)),
      m_batchDelete(new BatchDeleteFlow(viewModel, table, this)),
      m_overlay(new FlowProgressOverlay(*m_addToVectorStore, *m_batchDelete, table)), m_viewModel(viewModel)
{
    // Each connection is signal to signal, so the outcome passes straight through.
    connect(m_upload, &UploadFlow::batchFinished, this, &FileBrowserFlows::batchFinished);
    connect(m_addToVectorStore, &AddToVectorStoreFlow::batchFinished, this, &FileBrowserFlows::batchFinished);
    connect(m_batchDelete, &BatchDeleteFlow::batchFinished, this, &FileBrowserFlows::batchFinished);
}

FileBrowserFlows::~FileBrowserFlows() = default;

UploadFlow &FileBrowserFlows::upload() const
{
    return *m_upload;
}

AddToVectorStoreFlow &FileBrowserFlows::addToVectorStore() const
{
    return *m_addToVectorStore;
}

BatchDeleteFlow &FileBrowserFlows::batchDelete() const
{
    return *m_batchDelete;
}

FlowProgressOverlay &FileBrowserFlows::progressOverlay() const
{
    return *m_overlay;
}

bool FileBrowserFlows::isDialogOpen() const
{
    // An open dialog in any one flow is enough.
    return m_upload->purposePicker() || m_upload->filePicker() || m_addToVectorStore->picker() ||
           m_batchDelete->confirmationDialog();
}

void FileBrowserFlows::retryFailed(const BatchOutcome &outcome)
{
    switch (outcome.kind) {
    case BatchOutcome::Kind::deletion:
    case BatchOutcome::Kind::removal:
        m_batchDelete->requestRetryConfirmation(outcome);
        break;
    case BatchOutcome::Kind::upload:
        m_upload->retryFailed(outcome);
        break;
    case BatchOutcome::Kind::addToStore:
        m_addToVectorStore->retryFailed(outcome);
        break;
    case BatchOutcome::Kind::failedRemoval:
    // Each failure becomes a repair target in its own store. Reindex adds the files again, while
    // failedRemoval only removes them.
    case BatchOutcome::Kind::reindex: {
        QList<FailedFileRepair::Target> targets;
        for (const BatchFailure &failure : outcome.failures)
            targets.append(FailedFileRepair::Target{failure.id, failure.storeId});
        repairFailed(targets, outcome.kind == BatchOutcome::Kind::reindex, outcome.sender);
        break;
    }
    }
}

void FileBrowserFlows::repairFailed(const QList<FailedFileRepair::Target> &targets, bool addAgain,
                                    const std::optional<RequestProfile> &sender)
{
    // An empty list starts nothing and emits no summary.
    if (targets.isEmpty())
        return;
    auto *repair = new FailedFileRepair(m_viewModel, targets, addAgain, this);
    connect(repair, &FailedFileRepair::ended, this, [this, repair] {
        // deleteLater takes effect only after this handler returns, so reading repair below is
        // still valid.
        repair->deleteLater();
        BatchOutcome outcome;
        outcome.kind = repair->addsAgain() ? BatchOutcome::Kind::reindex : BatchOutcome::Kind::failedRemoval;
        outcome.total = repair->size();
        outcome.succeeded = repair->succeeded();
        outcome.failures = repair->failures();
        outcome.sender = repair->sender();
        Q_EMIT batchFinished(outcome);
    });
    repair->start(sender);
}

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

FileBrowserFlows::FileBrowserFlows(ViewModel &viewModel, QWidget *table)
    : QObject(table), m_upload(new UploadFlow(viewModel, table, this)),
      m_addToVectorStore(new AddToVectorStoreFlow(viewModel, table, this)),
      m_batchDelete(new BatchDeleteFlow(viewModel, table, this)),
      m_overlay(new FlowProgressOverlay(*m_addToVectorStore, *m_batchDelete, table))
{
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
    }
}

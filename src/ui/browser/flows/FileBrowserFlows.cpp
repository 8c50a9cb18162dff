#include "ui/browser/flows/FileBrowserFlows.h"

#include "ui/browser/flows/AddToVectorStoreFlow.h"
#include "ui/browser/flows/BatchDeleteFlow.h"
#include "ui/browser/flows/FlowProgressOverlay.h"
#include "ui/browser/flows/PurposePickerView.h"
#include "ui/browser/flows/UploadFlow.h"
#include "ui/browser/flows/VectorStorePickerView.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

FileBrowserFlows::FileBrowserFlows(ViewModel &viewModel, QWidget *table)
    : QObject(table), m_upload(new UploadFlow(viewModel, table, this)),
      m_addToVectorStore(new AddToVectorStoreFlow(viewModel, table, this)),
      m_batchDelete(new BatchDeleteFlow(viewModel, table, this)),
      m_overlay(new FlowProgressOverlay(*m_addToVectorStore, *m_batchDelete, table))
{}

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

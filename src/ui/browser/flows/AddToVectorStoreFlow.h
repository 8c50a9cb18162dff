#pragma once

#include "model/FileType.h"
#include "model/VectorStore.h"
#include "viewmodel/BatchOutcome.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

class AddToStoreBatch;
class QWidget;
class VectorStorePickerView;
class ViewModel;

// "Add to Vector Store" of an account-file row: chooses the files, shows the store picker and
// runs the add batch, with the progress overlay's state.
class AddToVectorStoreFlow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddToVectorStoreFlow)

public:
    using PendingFile = QPair<QString, FileType>;

    // `host` is the file table: the picker opens window-modal over its window.
    AddToVectorStoreFlow(ViewModel &viewModel, QWidget *host, QObject *parent = nullptr);
    ~AddToVectorStoreFlow() override;

    // The context-menu entry on the row of `rowFileId`, given the table's current selection.
    void addToVectorStoreFromRow(const QString &rowFileId, const QSet<QString> &selection);
    // Shows the picker for these files (nothing happens for an empty list).
    void presentPicker(const QList<PendingFile> &files);
    void addFilesToVectorStore(const QStringList &fileIds, FileType fileType, const VectorStore &store);
    // Retry Failed of a summary: the failed files again, into the same store with its own profile.
    void retryFailed(const BatchOutcome &outcome);

    bool isAddingToVectorStore() const;
    // Number of files of the running batch (0 when none runs).
    int addingCount() const;
    bool showVectorStorePicker() const;
    const std::optional<QList<PendingFile>> &selectedFilesForVectorStore() const;
    // The open picker, if any.
    VectorStorePickerView *picker() const;
    AddToStoreBatch *runningBatch() const;

Q_SIGNALS:
    void isAddingToVectorStoreChanged(bool adding);
    void showVectorStorePickerChanged(bool shown);
    void batchEnded();
    // How a batch went, for the summary the window shows (emitted just before batchEnded).
    void batchFinished(const BatchOutcome &outcome);

private:
    void setIsAddingToVectorStore(bool value);
    void closePicker();

    ViewModel &m_viewModel;
    QWidget *m_host;
    std::optional<QList<PendingFile>> m_selectedFilesForVectorStore;
    bool m_showVectorStorePicker = false;
    bool m_isAddingToVectorStore = false;
    QPointer<VectorStorePickerView> m_picker;
    std::unique_ptr<AddToStoreBatch> m_batch;
};

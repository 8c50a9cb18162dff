#pragma once

#include "viewmodel/BatchOutcome.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

class PurposePickerView;
class QFileDialog;
class QWidget;
class UploadBatch;
class ViewModel;

// The upload paths of the file table: the file picker behind the Upload button and files dropped
// on the list. In profile mode the files wait for the purpose sheet; in store mode they go straight
// into the selected store. `isUploading` is the one lock: while it is set, drops are refused.
class UploadFlow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UploadFlow)

public:
    // `host` is the file table: the window-modal dialogs open over its window.
    UploadFlow(ViewModel &viewModel, QWidget *host, QObject *parent = nullptr);
    ~UploadFlow() override;

    bool isUploading() const;
    const QList<QUrl> &pendingUploadURLs() const;
    const QString &selectedPurpose() const;
    bool showPurposePicker() const;
    bool showFilePicker() const;

    // The Upload button: opens the file picker (several files at once).
    void openFilePicker();
    // The picker's answer: the chosen files, or the error it reported.
    void handleFileImport(const QList<QUrl> &urls);
    void handleFileImportError(const QString &description);
    // Files dropped on the list. Returns whether the drop is taken.
    bool handleFileDrop(const QList<QUrl> &urls);

    // The purpose sheet's two answers.
    void uploadPendingProfileFiles();
    void cancelPurposeSelection();

    void uploadBatchToVectorStore(const QList<QUrl> &urls, const QString &storeId);
    // Retry Failed of a summary: the failed files again, to the account and store of the first
    // batch, with its key. Refused while another upload runs.
    void retryFailed(const BatchOutcome &outcome);
    // The progress panel's Cancel: stops every running batch.
    void cancelUploads();

    // The open sheet and picker, if any (tests and accessibility reach them here).
    PurposePickerView *purposePicker() const;
    QFileDialog *filePicker() const;
    // The running batches, newest last.
    QList<UploadBatch *> runningBatches() const;

Q_SIGNALS:
    void isUploadingChanged(bool uploading);
    void showPurposePickerChanged(bool shown);
    void showFilePickerChanged(bool shown);
    void pendingUploadURLsChanged();
    void selectedPurposeChanged(const QString &purpose);
    // A batch has finished and its copies are gone.
    void batchEnded();
    // How a batch went, for the summary the window shows (emitted just before batchEnded).
    void batchFinished(const BatchOutcome &outcome);
    // A batch started; its progress is read from it.
    void batchStarted(UploadBatch *batch);

private:
    void setIsUploading(bool value);
    void setShowPurposePicker(bool value);
    void setShowFilePicker(bool value);
    void setPendingUploadURLs(const QList<QUrl> &urls);
    void presentPurposePicker();
    void finishDrop(const QList<QUrl> &urls, bool profileMode, const QString &storeId);
    void startBatch(std::unique_ptr<UploadBatch> batch, const QString &storeName);
    QString storeNameOf(const QString &storeId) const;

    ViewModel &m_viewModel;
    QWidget *m_host;
    bool m_isUploading = false;
    bool m_showPurposePicker = false;
    bool m_showFilePicker = false;
    QList<QUrl> m_pendingUploadURLs;
    QString m_selectedPurpose = QStringLiteral("assistants");
    QPointer<PurposePickerView> m_purposePicker;
    QPointer<QFileDialog> m_filePicker;
    std::vector<std::unique_ptr<UploadBatch>> m_batches;
};

#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class UploadBatch;
class UploadFlow;

// The progress of the running uploads above the file list: bytes sent of the total for the batch
// and for each file, and Cancel, which stops the transfers. Hidden while nothing uploads.
class UploadProgressPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UploadProgressPanel)

public:
    UploadProgressPanel(UploadFlow &flow, QWidget *parent = nullptr);
    ~UploadProgressPanel() override;

    QString summaryText() const;
    // 0 to 1000: thousandths of the batch's bytes sent.
    int progressValue() const;
    QPushButton *cancelButton() const;
    QTreeWidget *fileList() const;

private:
    void track(UploadBatch *batch);
    void refresh();

    UploadFlow &m_flow;
    QList<QPointer<UploadBatch>> m_batches;
    QLabel *m_summary = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
    QTreeWidget *m_files = nullptr;
};

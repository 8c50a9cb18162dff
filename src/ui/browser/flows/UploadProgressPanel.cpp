/*
 * Shows the combined progress of the upload batches the flow is running: a summary line, a
 * progress bar and a per-file table, plus a Cancel button wired to UploadFlow::cancelUploads.
 * Batches are picked up from batchStarted and, at construction, from runningBatches. Each
 * progressChanged and each batchEnded rebuilds the whole view in refresh. A batch leaves the panel
 * once the flow no longer lists it, and the panel hides when none remain.
 */
#include "ui/browser/flows/UploadProgressPanel.h"

#include "ui/browser/FileFormatting.h"
#include "ui/browser/flows/UploadFlow.h"
#include "viewmodel/UploadBatch.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The bar runs from 0 to progressScale, finer than percent; for example, 256,000 of 1,048,576
// bytes gives 244.
constexpr int progressScale = 1000;

QString bytesOf(qint64 sent, qint64 total)
{
    // The text is translated under the panel's context, since this free function has no tr of its
    // own.
    return QCoreApplication::translate("UploadProgressPanel", "%1 of %2")
        .arg(FileFormatting::formatFileSize(sent), FileFormatting::formatFileSize(total));
}

} // namespace

UploadProgressPanel::UploadProgressPanel(UploadFlow &flow, QWidget *parent) : QFrame(parent), m_flow(flow)
{
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(tr("Upload progress"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(4);
    auto *row = new QHBoxLayout();
    m_summary = new QLabel(this);
    m_summary->setTextFormat(Qt::PlainText);
    row->addWidget(m_summary);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, progressScale);
    m_bar->setTextVisible(false);
    m_bar->setAccessibleName(tr("Bytes sent"));
    row->addWidget(m_bar, 1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    row->addWidget(m_cancel);
    layout->addLayout(row);
    m_files = new QTreeWidget(this);
    m_files->setColumnCount(2);
    m_files->setHeaderLabels({tr("File"), tr("Sent")});
    m_files->setRootIsDecorated(false);
    m_files->setSelectionMode(QAbstractItemView::NoSelection);
    m_files->setFocusPolicy(Qt::NoFocus);
    m_files->header()->setStretchLastSection(true);
    m_files->setMaximumHeight(120);
    m_files->setAccessibleName(tr("Files being uploaded"));
    layout->addWidget(m_files);

    connect(m_cancel, &QPushButton::clicked, &m_flow, &UploadFlow::cancelUploads);
    connect(&m_flow, &UploadFlow::batchStarted, this, &UploadProgressPanel::track);
    connect(&m_flow, &UploadFlow::batchEnded, this, &UploadProgressPanel::refresh);
    // Batches that started before the panel existed are tracked too.
    for (UploadBatch *batch : m_flow.runningBatches())
        track(batch);
    refresh();
}

UploadProgressPanel::~UploadProgressPanel() = default;

QString UploadProgressPanel::summaryText() const
{
    return m_summary->text();
}

int UploadProgressPanel::progressValue() const
{
    return m_bar->value();
}

QPushButton *UploadProgressPanel::cancelButton() const
{
    return m_cancel;
}

QTreeWidget *UploadProgressPanel::fileList() const
{
    return m_files;
}

void UploadProgressPanel::track(UploadBatch *batch)
{
    m_batches.append(batch);
    connect(batch, &UploadBatch::progressChanged, this, &UploadProgressPanel::refresh);
    refresh();
}

void UploadProgressPanel::refresh()
{
    // Pointers to deleted batches are removed first, so the loop below never dereferences null.
    m_batches.removeAll(nullptr);
    // A batch that has ended is dropped once the flow has let it go.
    const QList<UploadBatch *> running = m_flow.runningBatches();
    m_batches.removeIf([&running](const QPointer<UploadBatch> &batch) { return !running.contains(batch.data()); });

    qint64 sent = 0;
    qint64 total = 0;
    int files = 0;
    bool cancelling = false;
    // The table is cleared and refilled on every refresh rather than updated in place.
    m_files->clear();
    for (const QPointer<UploadBatch> &batch : std::as_const(m_batches)) {
        sent += batch->bytesSent();
        total += batch->bytesTotal();
        files += batch->total();
        // One cancelling batch is enough to switch the summary text and disable Cancel.
        cancelling = cancelling || batch->isCancelled();
        for (int index = 0; index < batch->total(); ++index) {
            QString state = bytesOf(batch->bytesSent(index), batch->bytesTotal(index));
            // A finished file shows Finished instead of its byte counts.
            if (batch->isFinished(index))
                state = tr("Finished");
            m_files->addTopLevelItem(new QTreeWidgetItem({batch->fileName(index), state}));
        }
    }
    setVisible(!m_batches.isEmpty());
    if (m_batches.isEmpty())
        return;
    // A lone file takes the singular string; any other count goes through %Ln for locale
    // formatting.
    const QString what = files == 1 ? tr("%Ln file", nullptr, 1) : tr("%Ln files", nullptr, files);
    m_summary->setText(
        (cancelling ? tr("Cancelling upload of %1: %2") : tr("Uploading %1: %2")).arg(what, bytesOf(sent, total)));
    // sent times progressScale is computed in 64 bits before dividing and is capped at
    // progressScale; for example, 3 of 4 MB gives 750. With no known total the bar shows 0.
    m_bar->setValue(total > 0 ? int(qMin<qint64>(progressScale, sent * progressScale / total)) : 0);
    // Cancel stays disabled once any batch is cancelling, so a second press cannot be sent.
    m_cancel->setEnabled(!cancelling);
}

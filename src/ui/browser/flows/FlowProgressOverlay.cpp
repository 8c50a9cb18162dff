/*
 * Veil shown over the table while a flow works, driven only by refresh. Both flows' change signals
 * call refresh. An add batch wins over a deletion, and the static helpers build the texts from the
 * delete flow's figures. The overlay swallows every key and keeps Tab on itself, so nothing
 * beneath it can be reached while it is up.
 */
#include "ui/browser/flows/FlowProgressOverlay.h"

#include "ui/browser/flows/AddToVectorStoreFlow.h"
#include "ui/browser/flows/BatchDeleteFlow.h"
#include "ui/common/SpinnerWidget.h"
#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

QString FlowProgressOverlay::addProgressText(int fileCount)
{
    // Any count of 1 or less, including 0, uses the single-file text.
    return fileCount > 1 ? tr("Adding %Ln files to vector store...", nullptr, fileCount)
                         : tr("Adding file to vector store...");
}

// Example: total 10 and remaining 7 give "Deleting 7 of 10 files...", with %1 taking the remaining
// count. A total below 2 always shows "Deleting file...". No files remaining gives "Finalizing
// deletion...".
QString FlowProgressOverlay::deleteProgressText(int total, int remaining)
{
    if (total < 2)
        return tr("Deleting file...");
    if (remaining < 1)
        return tr("Finalizing deletion...");
    return tr("Deleting %1 of %Ln files...", nullptr, total).arg(QLocale().toString(remaining));
}

QString FlowProgressOverlay::deleteCompletedText(int total, int remaining)
{
    if (total < 2 || remaining < 1)
        return {};
    // Example: total 10 and remaining 7 give "3/10 completed". A single file or a finished count
    // returns empty, which hides the line.
    return tr("%1/%2 completed").arg(QLocale().toString(total - remaining), QLocale().toString(total));
}

FlowProgressOverlay::FlowProgressOverlay(AddToVectorStoreFlow &addFlow, BatchDeleteFlow &deleteFlow, QWidget *covered)
    : OverlayWidget(covered), m_addFlow(addFlow), m_deleteFlow(deleteFlow)
{

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->addStretch(1);

    m_spinner = new SpinnerWidget(24, this);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    const QFont caption = WindowStyle::body();
    m_progress = new QLabel(this);
    m_progress->setFont(caption);
    m_progress->setAlignment(Qt::AlignHCenter);
    m_completed = new QLabel(this);
    m_completed->setFont(caption);
    m_completed->setAlignment(Qt::AlignHCenter);
    m_completed->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(m_progress);
    texts->addWidget(m_completed);
    layout->addLayout(texts);

    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setAccessibleName(tr("Cancel"));
    m_cancel->setAccessibleDescription(tr("Stop deleting files"));
    m_cancel->setFlat(true);
    m_cancel->setCursor(Qt::PointingHandCursor);
    QFont buttonFont = WindowStyle::body(18);
    buttonFont.setWeight(QFont::Medium);
    m_cancel->setFont(buttonFont);
    // The fill colour and the focus border are built from theme colours, not fixed values.
    Theme::follow(m_cancel, [this] {
        // White on the destructive colour darkened until it reads (4.5:1).
        const QColor fill = Theme::readableOn(WindowStyle::destructive(), Qt::white);
        m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: white; background-color: %1;"
                                               " border-radius: 8px; padding: 8px 16px; }"
                                               "QPushButton:focus { border: 2px solid %2; }")
                                    .arg(fill.name(), WindowStyle::primaryText().name()));
    });
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // Cancel calls the delete flow directly, because only a deletion shows the button.
    connect(m_cancel, &QPushButton::clicked, &m_deleteFlow, &BatchDeleteFlow::cancelDeletion);
    connect(&m_addFlow, &AddToVectorStoreFlow::isAddingToVectorStoreChanged, this, &FlowProgressOverlay::refresh);
    connect(&m_deleteFlow, &BatchDeleteFlow::isDeletingFilesChanged, this, &FlowProgressOverlay::refresh);
    connect(&m_deleteFlow, &BatchDeleteFlow::progressChanged, this, &FlowProgressOverlay::refresh);

    // The first refresh sets the texts and visibility from the flows' state at construction.
    refresh();
}

FlowProgressOverlay::~FlowProgressOverlay() = default;

QLabel *FlowProgressOverlay::progressLabel() const
{
    return m_progress;
}

QLabel *FlowProgressOverlay::completedLabel() const
{
    return m_completed;
}

QPushButton *FlowProgressOverlay::cancelButton() const
{
    return m_cancel;
}

void FlowProgressOverlay::keyPressEvent(QKeyEvent *event)
{
    // Nothing under the veil takes keys while it is up; Escape cancels a deletion.
    if (event->key() == Qt::Key_Escape && m_cancel->isVisible())
        m_cancel->click();
    // Every key is accepted, so none reaches the table underneath.
    event->accept();
}

bool FlowProgressOverlay::focusNextPrevChild(bool)
{
    // Tab stays on the veil instead of reaching the table beneath it.
    if (m_cancel->isVisible())
        m_cancel->setFocus(Qt::TabFocusReason);
    else
        setFocus(Qt::TabFocusReason);
    // Returning true tells Qt the focus move was handled, so Tab never leaves the veil.
    return true;
}

void FlowProgressOverlay::refresh()
{
    const bool adding = m_addFlow.isAddingToVectorStore();
    const bool deleting = !adding && m_deleteFlow.isDeletingFiles();
    // When neither flow runs, the texts are left as they were and only visibility changes below.
    if (adding) {
        m_progress->setText(addProgressText(m_addFlow.addingCount()));
        m_completed->clear();
        m_completed->hide();
        m_cancel->hide();
    } else if (deleting) {
        const int total = m_deleteFlow.totalFilesToDelete();
        const int remaining = m_deleteFlow.remainingFilesToDelete();
        m_progress->setText(deleteProgressText(total, remaining));
        const QString completed = deleteCompletedText(total, remaining);
        m_completed->setText(completed);
        m_completed->setVisible(!completed.isEmpty());
        m_cancel->show();
    }
    m_spinner->setAccessibleName(m_progress->text());
    setAccessibleName(m_progress->text());

    const bool shown = adding || deleting;
    // This acts only when the wanted state differs from the current one. A progress update while
    // the veil is already up therefore never moves focus back.
    if (shown == isHidden()) {
        setVisible(shown);
        if (shown) {
            // The veil is raised above the table's other children so it covers all of them.
            raise();
            if (m_cancel->isVisible())
                m_cancel->setFocus(Qt::OtherFocusReason);
            else
                setFocus(Qt::OtherFocusReason);
        }
    }
}

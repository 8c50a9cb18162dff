/*
 * A window-modal dialog that lists the upload purposes as picker rows and reports the user's
 * choice. The choice lives in m_selectedPurpose. setSelectedPurpose updates it, and refreshChecks
 * then moves the check mark and the current row to match. Current-row changes from the list feed
 * back into setSelectedPurpose. The message and Upload button texts follow the pending-file count
 * held by the shared ColumnFileViewState. m_answered stops a reject that follows Upload from also
 * reporting a cancel.
 */
#include "ui/browser/flows/PurposePickerView.h"

#include "ui/browser/flows/ColumnFileViewState.h"
#include "ui/browser/flows/PickerRows.h"
#include "ui/common/WindowStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Item data role holding the raw purpose value, which refreshChecks compares against
// m_selectedPurpose.
constexpr int purposeRole = Qt::UserRole + 1;

} // namespace

QList<QPair<QString, QString>> PurposePickerView::purposeOptions()
{
    // The descriptions are translated when asked for, in the language loaded then.
    static const std::pair<const char *, const char *> options[] = {
        {"assistants", QT_TR_NOOP("Used in the Assistants API")},
        {"batch", QT_TR_NOOP("Used in the Batch API")},
        {"fine-tune", QT_TR_NOOP("Used for fine-tuning")},
        {"vision", QT_TR_NOOP("Images used for vision fine-tuning")},
        {"user_data", QT_TR_NOOP("Flexible file type for any purpose")},
        {"evals", QT_TR_NOOP("Used for eval data sets")},
    };
    QList<QPair<QString, QString>> translated;
    for (const auto &[purpose, description] : options)
        translated.append({QString::fromLatin1(purpose), tr(description)});
    return translated;
}

QString PurposePickerView::messageText(int fileCount)
{
    // Two or more files get the %Ln sentence, which plurals and formats the count for the locale,
    // e.g. 3 gives "these 3 files". Zero and one both take the singular text.
    return fileCount >= 2 ? tr("Select the purpose for these %Ln files. This determines how the files can be used "
                               "in the OpenAI API.",
                               nullptr, fileCount)
                          : tr("Select the purpose for this file. This determines how the file can be used in the "
                               "OpenAI API.");
}

QString PurposePickerView::uploadButtonTitle(int fileCount)
{
    // Same split as messageText: 0 or 1 file reads "Upload File", while 5 reads "Upload 5 Files".
    return fileCount >= 2 ? tr("Upload %Ln Files", nullptr, fileCount) : tr("Upload File");
}

PurposePickerView::PurposePickerView(const QString &selectedPurpose, QWidget *parent)
    : QDialog(parent), m_selectedPurpose(selectedPurpose)
{
    setWindowTitle(tr("Select File Purpose"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(450, 400);
    setAccessibleName(tr("Select File Purpose"));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);

    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setFont(WindowStyle::sheetFont(11, false));
    m_message->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_message);

    m_list = new QListWidget(this);
    m_list->setAccessibleName(tr("File purpose"));
    PickerRows::styleList(m_list);
    // Rows are added in purposeOptions order, so a row index maps straight to an entry of
    // purposeOptions, which the currentRowChanged handler relies on.
    for (const auto &[purpose, description] : purposeOptions()) {
        QListWidgetItem *item = PickerRows::addRow(m_list, purpose, description);
        item->setData(purposeRole, purpose);
        item->setData(Qt::AccessibleTextRole, purpose);
        item->setData(Qt::AccessibleDescriptionRole, description);
        item->setToolTip(description);
    }
    layout->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    // Cancel never becomes the default button on focus, so Return keeps going to Upload.
    m_cancel->setAutoDefault(false);
    m_upload = new QPushButton(this);
    m_upload->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_upload);
    layout->addLayout(buttons);

    setTabOrder(m_list, m_upload);
    setTabOrder(m_upload, m_cancel);

    // Arrow keys move the choice as clicks do.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1, meaning no current item, is ignored.
        if (row >= 0 && row < purposeOptions().size())
            setSelectedPurpose(purposeOptions().at(row).first);
    });
    connect(m_upload, &QPushButton::clicked, this, [this] {
        // Setting m_answered first keeps a later reject of this dialog from also reporting a
        // cancel.
        m_answered = true;
        Q_EMIT uploadRequested();
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &PurposePickerView::reject);
    // The texts are recomputed whenever the shared pending-file list changes, even while the
    // dialog is open.
    connect(&ColumnFileViewState::shared(), &ColumnFileViewState::pendingUploadURLsChanged, this,
            &PurposePickerView::refreshTexts);

    refreshTexts();
    // Runs after the rows exist and marks the initial purpose; the currentRowChanged this causes
    // maps back to the same purpose, so setSelectedPurpose returns early without emitting. A
    // purpose not in the list leaves every row unchecked.
    refreshChecks();
    m_list->setFocus();
}

PurposePickerView::~PurposePickerView() = default;

const QString &PurposePickerView::selectedPurpose() const
{
    return m_selectedPurpose;
}

void PurposePickerView::setSelectedPurpose(const QString &purpose)
{
    // Returning early on an equal purpose also ends the loop between refreshChecks moving the
    // current row and currentRowChanged calling back here.
    if (purpose == m_selectedPurpose)
        return;
    m_selectedPurpose = purpose;
    // The checks move before the signal, so listeners see the dialog already showing the new
    // choice.
    refreshChecks();
    Q_EMIT selectedPurposeChanged(purpose);
}

QLabel *PurposePickerView::messageLabel() const
{
    return m_message;
}

QListWidget *PurposePickerView::purposeList() const
{
    return m_list;
}

QPushButton *PurposePickerView::uploadButton() const
{
    return m_upload;
}

QPushButton *PurposePickerView::cancelButton() const
{
    return m_cancel;
}

void PurposePickerView::reject()
{
    // Cancel, Escape and closing the window all cancel, once.
    if (!m_answered) {
        m_answered = true;
        Q_EMIT cancelRequested();
    }
    // The base reject runs on every call, so the dialog closes even when the cancel was already
    // reported.
    QDialog::reject();
}

void PurposePickerView::refreshTexts()
{
    const int count = int(ColumnFileViewState::shared().pendingUploadURLs().size());
    m_message->setText(messageText(count));
    m_upload->setText(uploadButtonTitle(count));
}

void PurposePickerView::refreshChecks()
{
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const bool chosen = item->data(purposeRole).toString() == m_selectedPurpose;
        PickerRows::setChosen(m_list, item, chosen);
        // Only the chosen row becomes current, and only when it is not already current. Setting it
        // re-enters setSelectedPurpose, which returns at once because the purpose is unchanged.
        if (chosen && m_list->currentRow() != row)
            m_list->setCurrentRow(row);
    }
}

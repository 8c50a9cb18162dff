/*
 * Builds a read-only table of a batch's failures under a plain-text summary, one row for each
 * failed file with its name, ID and reason. There are two ways to copy. The Copy button puts the
 * whole outcome's text() on the clipboard, while Ctrl+C in the table runs copySelection on the
 * selected cells only. The dialog holds its own BatchOutcome by value, so text() does not depend
 * on the caller's object.
 */
#include "ui/window/BatchDetailsDialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

BatchDetailsDialog::BatchDetailsDialog(const BatchOutcome &outcome, QWidget *parent)
    : QDialog(parent), m_outcome(outcome)
{
    setWindowTitle(tr("Failed Files"));
    auto *layout = new QVBoxLayout(this);
    auto *summary = new QLabel(outcome.summaryText(), this);
    // Plain text, so a summary that contains markup is shown exactly as written.
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary);

    // The row count is the number of failures, and the three columns match the three cells built
    // for each row below.
    m_table = new QTableWidget(int(outcome.failures.size()), 3, this);
    m_table->setHorizontalHeaderLabels({tr("Name"), tr("ID"), tr("Reason")});
    m_table->setAccessibleName(tr("Failed files"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < outcome.failures.size(); ++row) {
        const BatchFailure &failure = outcome.failures.at(row);
        // A failure without a name falls back to the file name of its source; for example, a
        // source ending in report.pdf shows "report.pdf".
        const QString name = !failure.name.isEmpty() ? failure.name : failure.source.fileName();
        const QStringList cells{name, failure.id, failure.reason};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells.at(column));
            // Word wrap is off and only the last column stretches, so the tooltip carries any text
            // that a narrow cell cuts off.
            item->setToolTip(cells.at(column));
            // Without ItemIsEditable, cells can be selected but never edited, in line with
            // NoEditTriggers.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnToContents(0);
    m_table->resizeColumnToContents(1);
    layout->addWidget(m_table, 1);
    // Ctrl+C in the table copies the selected cells, a row a line and a tab between cells.
    auto *copyShortcut = new QShortcut(QKeySequence::Copy, m_table);
    // WidgetShortcut fires only while the table has focus, so Ctrl+C elsewhere in the dialog, such
    // as in the selectable summary, is left alone.
    copyShortcut->setContext(Qt::WidgetShortcut);
    connect(copyShortcut, &QShortcut::activated, this, &BatchDetailsDialog::copySelection);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_copy = buttons->addButton(tr("Copy"), QDialogButtonBox::ActionRole);
    // Copying must not close the dialog.
    m_copy->setAutoDefault(false);
    connect(m_copy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(text()); });
    // The Close button reports rejected, so it and Escape both close the dialog through reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(720, 360);
}

BatchDetailsDialog::~BatchDetailsDialog() = default;

QTableWidget *BatchDetailsDialog::table() const
{
    return m_table;
}

QPushButton *BatchDetailsDialog::copyButton() const
{
    return m_copy;
}

QString BatchDetailsDialog::text() const
{
    return m_outcome.summaryText() + QLatin1Char('\n') + m_outcome.failuresText();
}

void BatchDetailsDialog::copySelection()
{
    QModelIndexList selected = m_table->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // selectedIndexes follows the selection ranges rather than screen order, so the cells are
    // sorted row-major first. For example, cells (1,2), (0,0) and (1,0) give "A\n" and then
    // "B\tR\n": the chosen cells of a row are joined in column order, with no gap for unselected
    // columns.
    std::sort(selected.begin(), selected.end(), [](const QModelIndex &a, const QModelIndex &b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    QString text;
    int row = selected.first().row();
    QStringList cells;
    for (const QModelIndex &index : std::as_const(selected)) {
        if (index.row() != row) {
            text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
            cells.clear();
            row = index.row();
        }
        cells.append(index.data().toString());
    }
    // The last row is flushed after the loop, so the copied text always ends in a newline.
    text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    QGuiApplication::clipboard()->setText(text);
}

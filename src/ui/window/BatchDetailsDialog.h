#pragma once

#include "viewmodel/BatchOutcome.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

// Show Details of a batch summary: every failed file with its id and the service's reason, in a
// read-only table whose cells can be selected and copied, and "Copy" for all of it as text.
class BatchDetailsDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BatchDetailsDialog)

public:
    explicit BatchDetailsDialog(const BatchOutcome &outcome, QWidget *parent = nullptr);
    ~BatchDetailsDialog() override;

    QTableWidget *table() const;
    QPushButton *copyButton() const;
    // What Copy puts on the clipboard.
    QString text() const;

private:
    void copySelection();

    BatchOutcome m_outcome;
    QTableWidget *m_table = nullptr;
    QPushButton *m_copy = nullptr;
};

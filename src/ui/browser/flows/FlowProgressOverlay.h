#pragma once

#include "ui/common/OverlayWidget.h"

class AddToVectorStoreFlow;
class BatchDeleteFlow;
class QLabel;
class SpinnerWidget;
class QPushButton;

// The veil over the whole file table while an add batch or a deletion runs, with its texts and,
// for a deletion, the Cancel button. It takes all mouse and keyboard input while shown.
class FlowProgressOverlay final : public OverlayWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlowProgressOverlay)

public:
    static QString addProgressText(int fileCount);
    static QString deleteProgressText(int total, int remaining);
    // The second line under the deletion figure; empty when none is shown.
    static QString deleteCompletedText(int total, int remaining);

    // Covers `covered` (its parent) and follows its size.
    FlowProgressOverlay(AddToVectorStoreFlow &addFlow, BatchDeleteFlow &deleteFlow, QWidget *covered);
    ~FlowProgressOverlay() override;

    QLabel *progressLabel() const;
    QLabel *completedLabel() const;
    QPushButton *cancelButton() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void refresh();

    AddToVectorStoreFlow &m_addFlow;
    BatchDeleteFlow &m_deleteFlow;
    SpinnerWidget *m_spinner = nullptr;
    QLabel *m_progress = nullptr;
    QLabel *m_completed = nullptr;
    QPushButton *m_cancel = nullptr;
};

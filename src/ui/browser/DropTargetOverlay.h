#pragma once

#include <QWidget>

// The dashed "Drop files here to upload" frame shown while files are dragged over the list. Purely
// visual: the drag events go to the list area behind it.
class DropTargetOverlay final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DropTargetOverlay)

public:
    explicit DropTargetOverlay(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

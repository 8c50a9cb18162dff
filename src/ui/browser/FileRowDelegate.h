#pragma once

#include <QStyledItemDelegate>

// Draws the cells of one file row: the document icon and name, purpose or status with its
// indicator, the date and the size, on the accent colour when the row is selected.
class FileRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileRowDelegate)

public:
    explicit FileRowDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

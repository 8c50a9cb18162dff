#pragma once

#include "ui/browser/SortField.h"

#include <QList>
#include <QWidget>

#include <array>

class QPushButton;

// The row of column titles; each title is a button asking to sort by its field. The current
// field's title carries a chevron pointing up when ascending, down when descending.
class ColumnHeadersView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColumnHeadersView)

public:
    explicit ColumnHeadersView(QWidget *parent = nullptr);

    void setMode(bool profileMode);
    void setSort(SortField field, bool ascending);
    // Left edge and width of each column, in this widget's coordinates, so titles line up with cells.
    void setColumnGeometry(const QList<QPair<int, int>> &columns);

    QPushButton *button(int column) const;
    // The column whose title carries the chevron.
    int chevronColumn() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void headerClicked(SortField field);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void placeButtons();

    std::array<QPushButton *, 4> m_buttons{};
    QList<QPair<int, int>> m_columns;
    bool m_profileMode = true;
    SortField m_field = SortField::createdAt;
    bool m_ascending = false;
};

#pragma once

#include <QWidget>

class ViewModel;

// The detail pane's file table: toolbar, column headers, rows, paging and overlays.
class ColumnFileView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColumnFileView)

public:
    explicit ColumnFileView(ViewModel &viewModel, QWidget *parent = nullptr);
    ~ColumnFileView() override;

    ViewModel &viewModel() const;

private:
    ViewModel &m_viewModel;
};

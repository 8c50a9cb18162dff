#include "ui/browser/ColumnFileView.h"

#include "model/ViewModel.h"

ColumnFileView::ColumnFileView(ViewModel &viewModel, QWidget *parent) : QWidget(parent), m_viewModel(viewModel) {}

ColumnFileView::~ColumnFileView() = default;

ViewModel &ColumnFileView::viewModel() const
{
    return m_viewModel;
}

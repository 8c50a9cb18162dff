#pragma once

#include <QtGlobal>

class ViewModel;

// The state behind the view model's service operations (request generations, coalesced reloads,
// the HTTP client). Owned by the view model.
class ServiceOperations final
{
    Q_DISABLE_COPY_MOVE(ServiceOperations)

public:
    explicit ServiceOperations(ViewModel &viewModel);
    ~ServiceOperations();

private:
    ViewModel &m_viewModel;
};

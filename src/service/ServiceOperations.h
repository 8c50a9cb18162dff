#pragma once

#include <QtGlobal>

#include <memory>

class HttpClient;
class ViewModel;

// The state behind the view model's service operations (request generations, coalesced reloads,
// the HTTP client). Owned by the view model.
class ServiceOperations final
{
    Q_DISABLE_COPY_MOVE(ServiceOperations)

public:
    explicit ServiceOperations(ViewModel &viewModel);
    ~ServiceOperations();

    HttpClient &httpClient() const;

private:
    ViewModel &m_viewModel;
    std::unique_ptr<HttpClient> m_httpClient;
};

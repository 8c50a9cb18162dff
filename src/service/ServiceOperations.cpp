/*
 * Creates the HTTP client with its default arguments and owns it for the lifetime of the
 * operations object.
 */
#include "service/ServiceOperations.h"

#include "model/ViewModel.h"
#include "service/HttpClient.h"

ServiceOperations::ServiceOperations(ViewModel &viewModel)
    : m_viewModel(viewModel), m_httpClient(std::make_unique<HttpClient>())
{}

ServiceOperations::~ServiceOperations() = default;

HttpClient &ServiceOperations::httpClient() const
{
    return *m_httpClient;
}

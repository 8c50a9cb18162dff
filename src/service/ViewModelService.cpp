/*
 * The view model reaches its HTTP client through its service operations.
 */
#include "model/ViewModel.h"
#include "service/ServiceOperations.h"

HttpClient &ViewModel::httpClient() const
{
    return m_service->httpClient();
}

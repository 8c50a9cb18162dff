#include "viewmodel/ServiceOperations.h"
#include "viewmodel/ViewModel.h"

HttpClient &ViewModel::httpClient() const
{
    return m_service->httpClient();
}

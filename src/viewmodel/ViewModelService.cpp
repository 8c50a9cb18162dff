/*
 * Returns the HTTP client held in m_parts, by reference.
 */
#include "viewmodel/ViewModel.h"
#include "viewmodel/ViewModelParts.h"

HttpClient &ViewModel::httpClient() const
{
    return *m_parts->client;
}

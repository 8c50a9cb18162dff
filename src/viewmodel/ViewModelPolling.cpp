// Polling the processing status of store files while the service is still indexing them.

#include "viewmodel/StatusWatch.h"
#include "viewmodel/ViewModel.h"
#include "viewmodel/ViewModelParts.h"

void ViewModel::startStatusPolling()
{
    m_parts->statusWatch->start();
}

void ViewModel::checkFileStatus(const QString &fileId, const QString &storeId)
{
    m_parts->statusWatch->check(fileId, storeId, {});
}

double ViewModel::pollingInterval() const
{
    return m_parts->statusWatch->interval();
}

void ViewModel::setPollingInterval(double seconds)
{
    m_parts->statusWatch->setInterval(seconds);
}

bool ViewModel::hasStatusPollingTimer() const
{
    return m_parts->statusWatch->isRunning();
}

#include "model/ViewModel.h"
#include "service/HttpClient.h"
#include "service/ServiceOperations.h"

#include <QTimer>

void ViewModel::fetchVectorStores(const QUuid &) {}
void ViewModel::fetchVectorFiles(const QString &, bool) {}
void ViewModel::loadMoreVectorFiles() {}
void ViewModel::fetchProfileFiles(const QUuid &, bool) {}
void ViewModel::loadMoreProfileFiles() {}
void ViewModel::uploadFileToVectorStore(const QString &, const QString &, Completion completion)
{
    QTimer::singleShot(0, this, [completion] { completion(false); });
}
void ViewModel::uploadProfileFile(const QString &, const QString &, Completion completion)
{
    QTimer::singleShot(0, this, [completion] { completion(false); });
}
void ViewModel::startStatusPolling() {}
void ViewModel::checkFileStatus(const QString &, const QString &) {}
void ViewModel::deleteVectorFile(const QStringList &, const QString &, Completion completion)
{
    QTimer::singleShot(0, this, [completion] { completion(false); });
}
void ViewModel::deleteProfileFile(const QStringList &, Completion completion)
{
    QTimer::singleShot(0, this, [completion] { completion(false); });
}
double ViewModel::pollingInterval() const
{
    return m_pollingInterval;
}
void ViewModel::setPollingInterval(double seconds)
{
    m_pollingInterval = seconds;
}
bool ViewModel::hasStatusPollingTimer() const
{
    return m_statusPollingTimer != nullptr;
}
HttpClient &ViewModel::httpClient() const
{
    return m_service->httpClient();
}

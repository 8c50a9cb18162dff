// Polling the processing status of store files while the service is still indexing them.

#include "api/AnswerError.h"
#include "api/HttpClient.h"
#include "api/StandardRequest.h"
#include "model/BaseUrl.h"
#include "model/ResponseFormats.h"
#include "util/Log.h"
#include "util/UrlEncoding.h"
#include "viewmodel/ServiceOperations.h"
#include "viewmodel/ViewModel.h"

#include <QTimer>

#include <cmath>

void ViewModel::startStatusPolling()
{
    logLine(QStringLiteral("DEBUG: Starting status polling for in-progress files"));
    if (m_statusPollingTimer) {
        // Later, not now: this may run inside the old timer's own tick.
        m_statusPollingTimer->stop();
        m_statusPollingTimer->deleteLater();
    }
    m_statusPollingTimer = new QTimer(this);
    m_statusPollingTimer->setInterval(static_cast<int>(std::lround(m_pollingInterval * 1000.0)));
    connect(m_statusPollingTimer, &QTimer::timeout, this, [this] { m_service->pollTick(); });
    m_statusPollingTimer->start();
}

void ViewModel::checkFileStatus(const QString &fileId, const QString &storeId)
{
    m_service->checkFileStatus(fileId, storeId, {});
}

double ViewModel::pollingInterval() const
{
    return m_pollingInterval;
}

void ViewModel::setPollingInterval(double seconds)
{
    m_pollingInterval = seconds;
    if (m_statusPollingTimer)
        m_statusPollingTimer->setInterval(static_cast<int>(std::lround(seconds * 1000.0)));
}

bool ViewModel::hasStatusPollingTimer() const
{
    return m_statusPollingTimer != nullptr;
}

void ServiceOperations::pollTick()
{
    ViewModel &vm = m_viewModel;
    if (vm.filesInProgress().isEmpty() || !vm.selectedVectorStore())
        return;
    // A round that has not finished is not doubled: with thousands of files in progress a round can
    // outlast the interval, and piled-up rounds would ask for the same file again and again.
    if (!m_roundQueue.isEmpty() || !m_roundInFlight.isEmpty()) {
        logLine(QStringLiteral("DEBUG: Skipping this status poll: the previous round is still running (") +
                QString::number(m_roundInFlight.size() + m_roundQueue.size()) + QStringLiteral(" files left)"));
        return;
    }
    logLine(QStringLiteral("DEBUG: Polling status for ") + QString::number(vm.filesInProgress().size()) +
            QStringLiteral(" in-progress files"));
    // Every file is asked for under the store selected now, whichever store listed it.
    m_roundStoreId = vm.selectedVectorStore()->id;
    m_roundQueue = vm.filesInProgress().values();
    pumpStatusRound();
}

void ServiceOperations::pumpStatusRound()
{
    const QSet<QString> &inProgress = m_viewModel.filesInProgress();
    while (m_roundInFlight.size() < maxStatusChecksInFlight && !m_roundQueue.isEmpty()) {
        const QString id = m_roundQueue.takeFirst();
        // A file finished meanwhile is not asked for again, nor one whose check is still out.
        if (!inProgress.contains(id) || m_roundInFlight.contains(id))
            continue;
        const bool sent = checkFileStatus(id, m_roundStoreId, [this, id] {
            m_roundInFlight.remove(id);
            pumpStatusRound();
        });
        if (sent)
            m_roundInFlight.insert(id);
    }
}

bool ServiceOperations::checkFileStatus(const QString &fileId, const QString &storeId, std::function<void()> done)
{
    ViewModel &vm = m_viewModel;
    logLine(QStringLiteral("DEBUG: Checking status for file ") + fileId);
    if (vm.selectedProfileId() &&
        vm.refusesStoreOfAnotherProfile(storeId, *vm.selectedProfileId(), QStringLiteral("status request")))
        return false;
    const std::optional<QUrl> url =
        urlFromComposedText(cleanBaseUrl(vm.baseUrl()) + QStringLiteral("/v1/vector_stores/") +
                            encodePathComponent(storeId) + QStringLiteral("/files/") + encodePathComponent(fileId));
    if (!url) {
        logLine(QStringLiteral("DEBUG: Invalid URL when checking file status"));
        return false;
    }
    m_httpClient->send("GET", makeStandardRequest(*url, vm.apiKey()), QByteArray(), &vm,
                       [this, fileId, done = std::move(done)](const HttpResponse &response) {
                           handleStatusAnswer(fileId, response);
                           if (done)
                               done();
                       });
    return true;
}

void ServiceOperations::handleStatusAnswer(const QString &fileId, const HttpResponse &response)
{
    if (response.hasTransportError()) {
        logLine(QStringLiteral("DEBUG: Error checking file status: ") + transportError(response).description);
        return;
    }
    // Refusals are retried on the next tick without a word.
    if (!response.isSuccess())
        return;
    const DecodeResult<FileStatusResponse> answer = decodeFileStatusResponse(response.body);
    if (!answer) {
        logLine(QStringLiteral("DEBUG: Error checking file status: ") + answer.error().description);
        return;
    }
    if (answer->status)
        applyStatus(fileId, *answer->status, answer->lastError, answer->usageBytes);
}

void ServiceOperations::applyStatus(const QString &fileId, const QString &status,
                                    const std::optional<QString> &lastError, std::optional<qint64> usageBytes)
{
    ViewModel &vm = m_viewModel;
    logLine(QStringLiteral("DEBUG: File ") + fileId + QStringLiteral(" status: ") + status);
    if (!isInProgressStatus(status)) {
        logLine(QStringLiteral("DEBUG: File ") + fileId + QStringLiteral(" is no longer in progress (status: ") +
                status + QStringLiteral("), removing from polling"));
        QSet<QString> inProgress = vm.filesInProgress();
        inProgress.remove(fileId);
        vm.setFilesInProgress(inProgress);
    }
    QList<VectorFile> files = vm.files();
    const auto found =
        std::find_if(files.begin(), files.end(), [&](const VectorFile &file) { return file.id == fileId; });
    if (found == files.end())
        return;
    if (found->status.toLower() == status.toLower())
        return;
    const QString oldStatus = found->status;
    VectorFile updated = *found;
    updated.status = status;
    // The listing said 0 while the file was indexed; the size the store really uses comes with the
    // status that ends it.
    if (usageBytes)
        updated.usageBytes = *usageBytes;
    updated.metadata.insert(QStringLiteral("status"), status);
    if (lastError)
        updated.metadata.insert(QStringLiteral("last_error"), *lastError);
    *found = updated;
    vm.setFiles(files);
    logLine(QStringLiteral("DEBUG: Updated file ") + fileId + QStringLiteral(" status from ") + oldStatus +
            QStringLiteral(" to ") + status);
}

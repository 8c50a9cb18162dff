#include "viewmodel/StatusWatch.h"

#include "api/AnswerError.h"
#include "api/HttpClient.h"
#include "api/ServiceRequests.h"
#include "model/BaseUrl.h"
#include "model/ResponseFormats.h"
#include "util/Log.h"
#include "util/UrlEncoding.h"
#include "viewmodel/ViewModel.h"

#include <QTimer>

#include <cmath>
#include <utility>

StatusWatch::StatusWatch(ViewModel &viewModel, HttpClient &client) : m_viewModel(viewModel), m_client(client) {}

StatusWatch::~StatusWatch()
{
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
        m_timer = nullptr;
    }
}

void StatusWatch::start()
{
    logLine(QStringLiteral("DEBUG: Starting status polling for in-progress files"));
    if (m_timer) {
        // Later, not now: this may run inside the old timer's own tick.
        m_timer->stop();
        m_timer->deleteLater();
    }
    m_timer = new QTimer(&m_viewModel);
    m_timer->setInterval(static_cast<int>(std::lround(m_interval * 1000.0)));
    QObject::connect(m_timer, &QTimer::timeout, &m_viewModel, [this] { tick(); });
    m_timer->start();
}

void StatusWatch::stop()
{
    if (!m_timer)
        return;
    m_timer->stop();
    // Later, not now: the assignment may come from inside the timer's own tick.
    m_timer->deleteLater();
    m_timer = nullptr;
}

bool StatusWatch::isRunning() const
{
    return m_timer != nullptr;
}

double StatusWatch::interval() const
{
    return m_interval;
}

void StatusWatch::setInterval(double seconds)
{
    m_interval = seconds;
    if (m_timer)
        m_timer->setInterval(static_cast<int>(std::lround(seconds * 1000.0)));
}

void StatusWatch::tick()
{
    ViewModel &vm = m_viewModel;
    if (vm.filesInProgress().isEmpty() || !vm.selectedVectorStore())
        return;
    // A round that has not finished is not doubled: with thousands of files in progress a round can
    // outlast the interval, and piled-up rounds would ask for the same file again and again. The tick
    // passes without a word, as a tick with nothing to do does.
    if (!m_queue.isEmpty() || !m_inFlight.isEmpty())
        return;
    logLine(QStringLiteral("DEBUG: Polling status for ") + QString::number(vm.filesInProgress().size()) +
            QStringLiteral(" in-progress files"));
    // Every file is asked for under the store selected now, whichever store listed it.
    m_storeId = vm.selectedVectorStore()->id;
    m_queue = vm.filesInProgress().values();
    pump();
}

void StatusWatch::pump()
{
    const QSet<QString> &inProgress = m_viewModel.filesInProgress();
    while (m_inFlight.size() < maxChecksInFlight && !m_queue.isEmpty()) {
        const QString id = m_queue.takeFirst();
        // A file finished meanwhile is not asked for again, nor one whose check is still out.
        if (!inProgress.contains(id) || m_inFlight.contains(id))
            continue;
        const bool sent = check(id, m_storeId, [this, id] {
            m_inFlight.remove(id);
            pump();
        });
        if (sent)
            m_inFlight.insert(id);
    }
}

bool StatusWatch::check(const QString &fileId, const QString &storeId, std::function<void()> done)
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
    sendGet(m_client, *url, vm.apiKey(), &vm, [this, fileId, done = std::move(done)](const HttpResponse &response) {
        handleAnswer(fileId, response);
        if (done)
            done();
    });
    return true;
}

void StatusWatch::handleAnswer(const QString &fileId, const HttpResponse &response)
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
void StatusWatch::applyStatus(const QString &fileId, const QString &status, const std::optional<QString> &lastError,
                              std::optional<qint64> usageBytes)
{
    ViewModel &vm = m_viewModel;
    logLine(QStringLiteral("DEBUG: File ") + fileId + QStringLiteral(" status: ") + status);
    if (!isInProgressStatus(status)) {
        logLine(QStringLiteral("DEBUG: File ") + fileId + QStringLiteral(" is no longer in progress (status: ") +
                status + QStringLiteral("), removing from polling"));
        QSet<QString> inProgress = vm.filesInProgress();
        inProgress.remove(fileId);
        vm.setFilesInProgress(inProgress);
        // Its store's counts and usage change with it.
        if (vm.selectedProfileId())
            vm.noteStoreChanged(m_storeId, *vm.selectedProfileId());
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

/*
 * Downloads one file's content through a QSaveFile. start opens the temporary file and sends the
 * request with that file as its sink. The response callback either commits the file or ends with a
 * reason. cancel ends at once and sets m_cancelled, which stops progress signals and retries. end
 * is the single exit: it discards any uncommitted file, clears m_running and emits finished.
 * Because m_running is checked, a late response after cancel is ignored.
 */
#include "viewmodel/FileCopyDownload.h"

#include "api/HttpClient.h"
#include "api/ServiceRequests.h"
#include "model/BaseUrl.h"
#include "util/Log.h"
#include "util/UrlEncoding.h"
#include "viewmodel/FailureReason.h"

#include <QSaveFile>
#include <QTimer>

FileCopyDownload::FileCopyDownload(HttpClient &client, const QString &baseUrl, const QString &apiKey,
                                   const QString &fileId, const QString &targetPath, QObject *parent)
    : QObject(parent), m_client(client), m_baseUrl(cleanBaseUrl(baseUrl)), m_apiKey(apiKey), m_fileId(fileId),
      m_targetPath(targetPath)
{}

FileCopyDownload::~FileCopyDownload()
{
    // QSaveFile removes its temporary file when it is destroyed without a commit.
    if (m_file)
        m_file->cancelWriting();
}

bool FileCopyDownload::isRunning() const
{
    return m_running;
}

QString FileCopyDownload::targetPath() const
{
    return m_targetPath;
}

void FileCopyDownload::start()
{
    // A second start while one is running does nothing.
    if (m_running)
        return;
    const std::optional<QUrl> url = urlFromComposedText(m_baseUrl + QStringLiteral("/v1/files/") +
                                                        encodePathComponent(m_fileId) + QStringLiteral("/content"));
    if (!url) {
        // Even this early failure is reported after start returns, the same way a real end is.
        QTimer::singleShot(0, this, [this] { Q_EMIT finished(false, tr("The base URL is not valid")); });
        return;
    }
    m_file = std::make_unique<QSaveFile>(m_targetPath);
    // Without a temporary file in the target folder there is no safe way to write there.
    m_file->setDirectWriteFallback(false);
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString reason = m_file->errorString();
        // Reset so that neither end nor the destructor touches a file that never opened.
        m_file.reset();
        QTimer::singleShot(0, this, [this, reason] { Q_EMIT finished(false, reason); });
        return;
    }
    m_running = true;
    // Clears a cancellation left over from an earlier run of this object.
    m_cancelled = false;
    logLine(QStringLiteral("DEBUG: Saving a copy of file ") + m_fileId);
    HttpClient::SendOptions options;
    options.sink = m_file.get();
    // Retries stop once cancel has been called.
    options.mayRetry = [this] { return !m_cancelled; };
    options.downloadProgress = [this](qint64 received, qint64 total) {
        // After cancel no further progress is emitted, and false is returned to the transfer.
        if (m_cancelled)
            return false;
        Q_EMIT progress(received, total);
        return true;
    };
    sendDownload(m_client, *url, m_apiKey, this, options, [this](const HttpResponse &response) {
        // Cancelled: already ended, and the temporary file is gone.
        if (!m_running)
            return;
        if (!response.isSuccess()) {
            end(false, failureReason(response));
            return;
        }
        // Commit is what moves the finished temporary file onto the target path; failing here
        // still leaves nothing behind.
        if (!m_file->commit()) {
            const QString reason = m_file->errorString();
            end(false, reason.isEmpty() ? tr("The copy could not be saved") : reason);
            return;
        }
        // Dropped after the commit so that end finds no file and does not cancel the write that
        // just succeeded.
        m_file.reset();
        end(true, QString());
    });
}

void FileCopyDownload::cancel()
{
    if (!m_running)
        return;
    // The request stops at its next piece of data; the temporary file goes now.
    m_cancelled = true;
    end(false, tr("Cancelled"));
}

void FileCopyDownload::end(bool saved, const QString &message)
{
    // Only a failed or cancelled run still holds the file here; discarding it removes the
    // temporary copy.
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
    m_running = false;
    logLine(saved ? QStringLiteral("DEBUG: Saved a copy of file ") + m_fileId
                  : QStringLiteral("DEBUG: No copy of file ") + m_fileId + QStringLiteral(" saved: ") + message);
    Q_EMIT finished(saved, message);
}

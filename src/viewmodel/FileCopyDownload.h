#pragma once

#include <QObject>
#include <QString>

#include <memory>

class HttpClient;
class QSaveFile;

// Saves a copy of one account file: its content is streamed into a temporary file beside the
// target, which takes the target's name only once every byte arrived. Cancelling or a failure
// leaves nothing behind. No window: progress and the end come as signals.
class FileCopyDownload final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileCopyDownload)

public:
    FileCopyDownload(HttpClient &client, const QString &baseUrl, const QString &apiKey, const QString &fileId,
                     const QString &targetPath, QObject *parent = nullptr);
    ~FileCopyDownload() override;

    void start();
    // Ends at once: the temporary file is removed and finished(false, ...) is emitted.
    void cancel();
    bool isRunning() const;
    QString targetPath() const;

Q_SIGNALS:
    // Bytes received so far, of total (-1 when the service does not say).
    void progress(qint64 received, qint64 total);
    // Saved, or not with the reason (the service's own message when it refused).
    void finished(bool saved, const QString &message);

private:
    void end(bool saved, const QString &message);

    HttpClient &m_client;
    QString m_baseUrl;
    QString m_apiKey;
    QString m_fileId;
    QString m_targetPath;
    std::unique_ptr<QSaveFile> m_file;
    bool m_running = false;
    bool m_cancelled = false;
};

#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class CliSession;
class DeleteBatchRunner;
class UploadBatch;

// The "files" commands: list, delete and upload, each on the window's own engine (listings through
// the paged listing, deletions through the batch runner, uploads through the upload batch).
class FileCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileCommands)

public:
    using Finished = std::function<void(int exitStatus)>;

    FileCommands(CliSession &session, Finished finished, QObject *parent = nullptr);
    ~FileCommands() override;

    // Runs the command of the session's command line; `finished` follows once, later or at once.
    void start();

private:
    void list();
    void listFiles(const QSet<QString> &attached);
    void listStoreFiles(const QStringList &storeIds, const std::shared_ptr<QSet<QString>> &attached);
    void remove();
    void deletionEnded();
    void upload();
    void uploadEnded();
    void finish(int exitStatus);

    CliSession &m_session;
    Finished m_finished;
    std::unique_ptr<DeleteBatchRunner> m_deletion;
    std::unique_ptr<UploadBatch> m_upload;
    QList<QUrl> m_urls;
};

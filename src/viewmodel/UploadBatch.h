#pragma once

#include "viewmodel/BatchOutcome.h"
#include "viewmodel/ViewModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class UploadCacheDirectory;

// One batch of uploads from the file table: each source file is first copied into its own private
// directory inside a private, locked directory of the batch under the cache location (so two files
// of the same name never meet and the name sent stays the original one), then handed to the view
// model. The batch directory and everything in it is removed when the last file has finished,
// whatever the outcome.
//
// Cancel stops the bodies still going out (the service keeps nothing of an upload it never received
// whole). A file the service confirms only after Cancel is deleted again from the account and, for a
// store, never attached; a file confirmed before Cancel stays and counts as uploaded.
class UploadBatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UploadBatch)

public:
    enum class Kind { profileFiles, vectorStore };

    // Profile files go to the account of `sender` (the selected profile when not given) under
    // `purpose`; store uploads go into the store `storeId`.
    static std::unique_ptr<UploadBatch> forProfile(ViewModel &viewModel, const QList<QUrl> &urls,
                                                   const QString &purpose,
                                                   const std::optional<RequestProfile> &sender = std::nullopt);
    static std::unique_ptr<UploadBatch> forVectorStore(ViewModel &viewModel, const QList<QUrl> &urls,
                                                       const QString &storeId,
                                                       const std::optional<RequestProfile> &sender = std::nullopt);
    ~UploadBatch() override;

    // Prints the start line, copies each file and starts its upload. `ended` follows once every
    // file has finished (at once when every copy failed).
    void start();
    // Stops the transfers still running; nothing is tried again.
    void cancel();

    Kind kind() const;
    int total() const;
    int finishedCount() const;
    bool isCancelled() const;
    // The private directory of the batch while it exists (empty before start and after the end).
    QString batchDirectory() const;
    // Bytes sent so far and in all, for one file and for the whole batch (in bytes of the files; the
    // form around each is left out).
    qint64 bytesSent(int index) const;
    qint64 bytesTotal(int index) const;
    qint64 bytesSent() const;
    qint64 bytesTotal() const;
    // The file name of each source, in order.
    QString fileName(int index) const;
    bool isFinished(int index) const;
    // The id the service gave the file, once it has one (empty before, and for a failed upload).
    QString fileId(int index) const;
    // How the batch went so far (complete once `ended` was emitted).
    BatchOutcome outcome() const;

Q_SIGNALS:
    // Bytes went out for a file (or a file finished).
    void progressChanged();
    // Every file has finished; the temporary copies are gone. `withErrors` is true when the last
    // file to finish was one whose copy failed.
    void ended(bool withErrors);

private:
    struct FileState
    {
        qint64 sent = 0;
        qint64 total = 0;
        QString fileId;
        QString reason;
        bool finished = false;
        bool succeeded = false;
        // Failed or was confirmed only after Cancel: counted as cancelled, not as a failure.
        bool cancelled = false;
    };

    UploadBatch(ViewModel &viewModel, Kind kind, const QList<QUrl> &urls, const QString &purpose,
                const QString &storeId, const std::optional<RequestProfile> &sender);
    QString copyToPrivateDirectory(int index, const QUrl &url, QString *errorText);
    UploadOptions optionsFor(int index);
    void fileFinished(bool copyFailed);
    void uploadDone(int index, const QString &copyPath, bool success);
    void deleteAgain(int index);
    void endIfDone();
    void removeCopies();

    ViewModel &m_viewModel;
    // The profile bound when the batch was made: every file of it goes to that account.
    RequestProfile m_sender;
    Kind m_kind;
    QList<QUrl> m_urls;
    QList<FileState> m_files;
    QString m_purpose;
    QString m_storeId;
    std::unique_ptr<UploadCacheDirectory> m_batchDir;
    int m_finished = 0;
    int m_pendingDeletions = 0;
    bool m_lastCopyFailed = false;
    bool m_cancelled = false;
    bool m_ended = false;
};

#pragma once

#include "viewmodel/ViewModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QTemporaryDir;

// One batch of uploads from the file table: each source file is first copied into its own private
// directory inside a private directory of the batch (so two files of the same name never meet and
// the name sent stays the original one), then handed to the view model. The batch directory and
// everything in it is removed when the last file has finished, whatever the outcome.
class UploadBatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UploadBatch)

public:
    enum class Kind { profileFiles, vectorStore };

    // Profile files go to the selected profile's account under `purpose`; store uploads go into
    // the store `storeId`.
    static std::unique_ptr<UploadBatch> forProfile(ViewModel &viewModel, const QList<QUrl> &urls,
                                                   const QString &purpose);
    static std::unique_ptr<UploadBatch> forVectorStore(ViewModel &viewModel, const QList<QUrl> &urls,
                                                       const QString &storeId);
    ~UploadBatch() override;

    // Prints the start line, copies each file and starts its upload. `ended` follows once every
    // file has finished (at once when every copy failed).
    void start();

    Kind kind() const;
    int total() const;
    int finishedCount() const;
    // The private directory of the batch while it exists (empty before start and after the end).
    QString batchDirectory() const;

Q_SIGNALS:
    // Every file has finished; the temporary copies are gone. `withErrors` is true when the last
    // file to finish was one whose copy failed.
    void ended(bool withErrors);

private:
    UploadBatch(ViewModel &viewModel, Kind kind, const QList<QUrl> &urls, const QString &purpose,
                const QString &storeId);
    QString copyToPrivateDirectory(int index, const QUrl &url, QString *errorText);
    void fileFinished(bool copyFailed);
    void uploadDone(const QUrl &source, const QString &copyPath, bool success);
    void removeCopies();

    ViewModel &m_viewModel;
    // The selected profile when the batch was made: every file of it goes to that account.
    RequestProfile m_sender;
    Kind m_kind;
    QList<QUrl> m_urls;
    QString m_purpose;
    QString m_storeId;
    std::unique_ptr<QTemporaryDir> m_batchDir;
    int m_finished = 0;
    bool m_ended = false;
};

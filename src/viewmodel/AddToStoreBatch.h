#pragma once

#include "model/FileType.h"
#include "model/VectorStore.h"
#include "viewmodel/BatchOutcome.h"

#include <QObject>
#include <QStringList>

class ViewModel;

// One batch of the add-to-vector-store flow: checks the file type and that the files and the
// store belong to the same profile, then attaches every file with its own request, all in
// parallel, using the store's own profile for key and host. Counting happens on the thread that
// owns the batch (the main thread).
class AddToStoreBatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddToStoreBatch)

public:
    AddToStoreBatch(ViewModel &viewModel, const QStringList &fileIds, FileType fileType, const VectorStore &store,
                    QObject *parent = nullptr);
    ~AddToStoreBatch() override;

    // Runs the checks and sends the requests. `ended` follows, at once when a check stops the
    // batch, else once every request has answered.
    void start();

    int size() const;
    int completed() const;
    int succeeded() const;
    const VectorStore &store() const;
    // The files that were not added and why; every file when a check stopped the batch.
    const QList<BatchFailure> &failures() const;

Q_SIGNALS:
    void ended();

private:
    void sendOne(const QString &fileId, const QString &apiKey, const QString &urlText);
    void countFinished(const QString &fileId, const QString &failure);
    void finishAddIfComplete();
    // Ends the batch; `reason`, when given, is why none of its files was sent.
    void stop(const QString &reason = {});
    void addFailure(const QString &fileId, const QString &reason);

    ViewModel &m_viewModel;
    QStringList m_fileIds;
    FileType m_fileType;
    VectorStore m_store;
    int m_completed = 0;
    int m_succeeded = 0;
    QList<BatchFailure> m_failures;
    bool m_ended = false;
};

// The text of a file type as logged ("profileFile", "vectorFile", "unknown").
QString fileTypeName(FileType type);

/*
 * Runs one upload batch. start() makes a locked batch directory, copies each source into a
 * numbered subfolder and hands each copy to the view model with callbacks built by optionsFor.
 * Each answer arrives as a queued call into uploadDone, which records it, removes that copy and
 * calls fileFinished; a failed copy counts as finished at once. When every file has finished, the
 * directory is removed and endIfDone emits ended, but not before deletions started for files
 * confirmed after Cancel have answered. Every callback holds a QPointer and does nothing once the
 * batch is gone.
 */
#include "viewmodel/UploadBatch.h"

#include "util/Log.h"
#include "viewmodel/UploadCacheDirectory.h"
#include "viewmodel/ViewModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

// Copies are read and written in chunks of 1 << 20 = 1,048,576 bytes, so a large source is never
// held whole in memory.
constexpr qint64 copyChunkSize = 1 << 20;

// The last path segment of the URL; it is empty for a URL ending in a slash, which
// copyToPrivateDirectory rejects.
QString sourceName(const QUrl &url)
{
    return url.fileName();
}

} // namespace

std::unique_ptr<UploadBatch> UploadBatch::forProfile(ViewModel &viewModel, const QList<QUrl> &urls,
                                                     const QString &purpose,
                                                     const std::optional<RequestProfile> &sender)
{
    // The constructor is private; each factory fills either purpose or storeId for its Kind and
    // leaves the other empty.
    return std::unique_ptr<UploadBatch>(new UploadBatch(viewModel, Kind::profileFiles, urls, purpose, {}, sender));
}

std::unique_ptr<UploadBatch> UploadBatch::forVectorStore(ViewModel &viewModel, const QList<QUrl> &urls,
                                                         const QString &storeId,
                                                         const std::optional<RequestProfile> &sender)
{
    return std::unique_ptr<UploadBatch>(new UploadBatch(viewModel, Kind::vectorStore, urls, {}, storeId, sender));
}

// m_files gets one default FileState per URL up front, so m_files[i] always belongs to m_urls[i];
// without a sender, the profile current at construction is bound for the whole batch.
UploadBatch::UploadBatch(ViewModel &viewModel, Kind kind, const QList<QUrl> &urls, const QString &purpose,
                         const QString &storeId, const std::optional<RequestProfile> &sender)
    : m_viewModel(viewModel), m_sender(sender ? *sender : viewModel.currentRequestProfile()), m_kind(kind),
      m_urls(urls), m_files(urls.size()), m_purpose(purpose), m_storeId(storeId)
{}

UploadBatch::~UploadBatch()
{
    // Copies never outlive the batch, even when it is torn down before its uploads answered.
    removeCopies();
}

UploadBatch::Kind UploadBatch::kind() const
{
    return m_kind;
}

int UploadBatch::total() const
{
    return int(m_urls.size());
}

int UploadBatch::finishedCount() const
{
    return m_finished;
}

bool UploadBatch::isCancelled() const
{
    return m_cancelled;
}

QString UploadBatch::batchDirectory() const
{
    // Empty before start() creates the directory, after removeCopies() resets it, and when
    // creating it failed.
    return m_batchDir && m_batchDir->isValid() ? m_batchDir->path() : QString();
}

qint64 UploadBatch::bytesSent(int index) const
{
    return m_files.at(index).sent;
}

qint64 UploadBatch::bytesTotal(int index) const
{
    return m_files.at(index).total;
}

qint64 UploadBatch::bytesSent() const
{
    // A file whose copy failed keeps total 0 and adds nothing to either sum.
    qint64 sum = 0;
    for (const FileState &file : m_files)
        sum += file.sent;
    return sum;
}

qint64 UploadBatch::bytesTotal() const
{
    qint64 sum = 0;
    for (const FileState &file : m_files)
        sum += file.total;
    return sum;
}

QString UploadBatch::fileName(int index) const
{
    return sourceName(m_urls.at(index));
}

QString UploadBatch::fileId(int index) const
{
    return m_files.at(index).fileId;
}

bool UploadBatch::isFinished(int index) const
{
    return m_files.at(index).finished;
}

BatchOutcome UploadBatch::outcome() const
{
    BatchOutcome outcome;
    outcome.kind = BatchOutcome::Kind::upload;
    outcome.total = total();
    outcome.cancelled = m_cancelled;
    outcome.sender = m_sender;
    outcome.storeId = m_storeId;
    outcome.purpose = m_purpose;
    for (int index = 0; index < m_files.size(); ++index) {
        const FileState &file = m_files.at(index);
        // A file is listed as failed only when it finished, did not succeed and was not cancelled;
        // unfinished and cancelled files appear in neither count.
        if (file.succeeded)
            ++outcome.succeeded;
        else if (file.finished && !file.cancelled)
            outcome.failures.append(BatchFailure{file.fileId, fileName(index), file.reason, m_urls.at(index)});
    }
    return outcome;
}

void UploadBatch::start()
{
    // With no URLs no directory is made and ended(false) is emitted inside start() itself.
    if (m_urls.isEmpty()) {
        m_ended = true;
        Q_EMIT ended(false);
        return;
    }
    const bool profile = m_kind == Kind::profileFiles;
    if (profile)
        logLine(QStringLiteral("DEBUG: Starting upload of %1 profile files with purpose: %2")
                    .arg(m_urls.size())
                    .arg(m_purpose));
    else
        logLine(
            QStringLiteral("DEBUG: Starting upload of %1 files to vector store %2").arg(m_urls.size()).arg(m_storeId));

    m_batchDir = std::make_unique<UploadCacheDirectory>();

    const QPointer<UploadBatch> self(this);
    // The loop also stops once the batch has ended, so no upload is started after ended was
    // emitted.
    for (int index = 0; index < m_urls.size() && !m_ended; ++index) {
        const QUrl url = m_urls.at(index);
        QString errorText;
        const QString copyPath = copyToPrivateDirectory(index, url, &errorText);
        // A failed copy is finished at once with its reason and passes copyFailed true, so if it
        // is the last file to finish, ended reports errors.
        if (copyPath.isEmpty()) {
            logLine(QStringLiteral("DEBUG: Error processing %1 %2: %3")
                        .arg(profile ? QStringLiteral("profile file") : QStringLiteral("file"), sourceName(url),
                             errorText));
            m_files[index].reason = errorText;
            m_files[index].finished = true;
            fileFinished(true);
            continue;
        }
        // The copy's size becomes the file's total, fixed for the rest of the batch; progress
        // reports are scaled to it.
        m_files[index].total = QFileInfo(copyPath).size();
        logLine((profile ? QStringLiteral("DEBUG: Created local copy of profile file at ")
                         : QStringLiteral("DEBUG: Created local copy of file at ")) +
                copyPath);
        // The answer is handled in a task of its own on this thread, never inside the call.
        auto completion = [self, index, copyPath](bool success) {
            // The completion may run after the batch is gone, so the pointer is checked before
            // queuing and again when the queued task runs.
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, index, copyPath, success] {
                    if (self)
                        self->uploadDone(index, copyPath, success);
                },
                Qt::QueuedConnection);
        };
        if (profile)
            m_viewModel.uploadProfileFile(copyPath, m_purpose, m_sender, completion, optionsFor(index));
        else
            m_viewModel.uploadFileToVectorStore(copyPath, m_storeId, m_sender, completion, optionsFor(index));
    }
    Q_EMIT progressChanged();
}

UploadOptions UploadBatch::optionsFor(int index)
{
    const QPointer<UploadBatch> self(this);
    UploadOptions options;
    options.progress = [self, index](qint64 sent, qint64 total) {
        if (!self)
            return false;
        // Counted in bytes of the file, not of the form around it, so the batch's total stays
        // what it was at the start.
        FileState &file = self->m_files[index];
        // sent and total count the whole request body; with 500 of 1000 sent and an 800-byte file,
        // file.sent becomes 400, never more than file.total. A total of 0 leaves sent unchanged.
        if (total > 0)
            file.sent = qMin(file.total, qint64(double(sent) / double(total) * double(file.total)));
        Q_EMIT self->progressChanged();
        // A body that has gone out whole is never cut off: the service may have kept it, and only
        // its answer tells which file to delete again.
        return !(self->m_cancelled && total > 0 && sent < total);
    };
    // Retries are allowed only while the batch exists and Cancel has not been pressed.
    options.mayRetry = [self] { return self && !self->m_cancelled; };
    options.created = [self, index](const QString &fileId) {
        if (!self)
            return;
        // The id is stored first, because deleteAgain deletes by it when the confirmation came
        // after Cancel.
        self->m_files[index].fileId = fileId;
        if (self->m_cancelled)
            self->deleteAgain(index);
    };
    options.failed = [self, index](const QString &reason) {
        if (!self)
            return;
        FileState &file = self->m_files[index];
        file.reason = reason;
        // Once set, cancelled stays set, and a failure after Cancel is marked cancelled so
        // outcome() does not list it as a failure.
        file.cancelled = file.cancelled || self->m_cancelled;
    };
    return options;
}

void UploadBatch::cancel()
{
    // Only sets the flag; running transfers stop through the progress and mayRetry callbacks. A
    // second call, or one after the end, does nothing.
    if (m_cancelled || m_ended)
        return;
    logLine(QStringLiteral("DEBUG: User cancelled upload"));
    m_cancelled = true;
}

void UploadBatch::deleteAgain(int index)
{
    FileState &file = m_files[index];
    file.cancelled = true;
    logLine(QStringLiteral("DEBUG: Upload of %1 was confirmed after it was cancelled; deleting file %2")
                .arg(fileName(index), file.fileId));
    // Counted so endIfDone waits for this deletion; its result is ignored and only the count goes
    // down.
    ++m_pendingDeletions;
    const QPointer<UploadBatch> self(this);
    m_viewModel.deleteProfileFile({file.fileId}, m_sender, [self](bool) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (!self)
                    return;
                --self->m_pendingDeletions;
                self->endIfDone();
            },
            Qt::QueuedConnection);
    });
}

QString UploadBatch::copyToPrivateDirectory(int index, const QUrl &url, QString *errorText)
{
    // Called only from start() after m_batchDir was made; an invalid batch directory fails every
    // file with the directory's error.
    if (!m_batchDir->isValid()) {
        *errorText = m_batchDir->errorString();
        return {};
    }
    const QString name = sourceName(url);
    // Names that cannot name a file inside the slot, such as "." or "..", are rejected along with
    // non-local URLs.
    if (!url.isLocalFile() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        *errorText = tr("Not a local file");
        return {};
    }
    QFile source(url.toLocalFile());
    if (!source.open(QIODevice::ReadOnly)) {
        *errorText = source.errorString();
        return {};
    }

    // One private directory per file keeps two sources of the same name apart while the copy keeps
    // the name that is sent.
    QDir batchDir(m_batchDir->path());
    // The slot is the file's index: the third source goes to <batch>/2/<name>, so two sources with
    // the same name never share a folder.
    const QString slot = QString::number(index);
    if (!batchDir.mkdir(slot, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        *errorText = tr("Cannot create a private directory for the copy");
        return {};
    }
    const QString copyPath = batchDir.filePath(slot + QLatin1Char('/') + name);
    QFile copy(copyPath);
    // NewOnly makes the open fail when a file already exists at the path instead of writing into
    // it.
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *errorText = copy.errorString();
        return {};
    }
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(copyChunkSize);
        // An empty read with an error aborts and removes the partial copy; an empty read without
        // one is taken as the end of the file.
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            *errorText = source.errorString();
            copy.remove();
            return {};
        }
        if (chunk.isEmpty())
            break;
        // A short write is treated as failure, and the partial copy is removed.
        if (copy.write(chunk) != chunk.size()) {
            *errorText = copy.errorString();
            copy.remove();
            return {};
        }
    }
    if (!copy.flush()) {
        *errorText = copy.errorString();
        copy.remove();
        return {};
    }
    return copyPath;
}

void UploadBatch::uploadDone(int index, const QString &copyPath, bool success)
{
    const bool profile = m_kind == Kind::profileFiles;
    const QUrl &source = m_urls.at(index);
    if (profile)
        logLine((success ? QStringLiteral("DEBUG: Profile file uploaded successfully: ")
                         : QStringLiteral("DEBUG: Failed to upload profile file: ")) +
                sourceName(source));
    else
        logLine((success ? QStringLiteral("DEBUG: File uploaded successfully: ")
                         : QStringLiteral("DEBUG: Failed to upload file: ")) +
                sourceName(source));
    FileState &file = m_files[index];
    // finished is set here, before the counts, so outcome() treats this file as done.
    file.finished = true;
    // A file deleted again after Cancel did not stay uploaded.
    file.succeeded = success && !file.cancelled;
    // On success sent is set to total, so the file shows complete even when the last progress
    // report fell short.
    if (file.succeeded)
        file.sent = file.total;
    else if (!file.cancelled && file.reason.isEmpty())
        file.reason = tr("Upload failed");
    // A copy that cannot be removed now goes with the batch directory at the end.
    QFile::remove(copyPath);
    // rmdir removes the slot folder only when it is empty.
    QDir().rmdir(QFileInfo(copyPath).path());
    Q_EMIT progressChanged();
    // An upload answer, failed or not, passes false, so only a failed copy finishing last makes
    // ended report errors.
    fileFinished(false);
}

void UploadBatch::fileFinished(bool copyFailed)
{
    // Called exactly once per file: from start() for a failed copy, from uploadDone otherwise; it
    // returns early until the count reaches the number of URLs.
    ++m_finished;
    if (m_finished != int(m_urls.size()) || m_ended)
        return;
    const bool profile = m_kind == Kind::profileFiles;
    if (copyFailed)
        logLine(profile ? QStringLiteral("DEBUG: All profile file uploads completed with errors")
                        : QStringLiteral("DEBUG: All uploads completed with errors"));
    else
        logLine(profile ? QStringLiteral("DEBUG: All profile file uploads completed")
                        : QStringLiteral("DEBUG: All uploads completed"));
    // Kept for endIfDone, which may emit ended later, after pending deletions answer.
    m_lastCopyFailed = copyFailed;
    // The copies go as soon as the last file finishes, even while deletions after Cancel are still
    // out.
    removeCopies();
    endIfDone();
}

void UploadBatch::endIfDone()
{
    // Both the last file and the last pending deletion call this; whichever comes second emits
    // ended, and m_ended keeps it to one emission.
    if (m_ended || m_finished != int(m_urls.size()) || m_pendingDeletions > 0)
        return;
    m_ended = true;
    Q_EMIT ended(m_lastCopyFailed);
}

void UploadBatch::removeCopies()
{
    // Called from fileFinished and from the destructor; after the reset, a later call does
    // nothing.
    if (m_batchDir)
        m_batchDir->remove();
    m_batchDir.reset();
}

#include "viewmodel/UploadBatch.h"

#include "util/Log.h"
#include "viewmodel/ViewModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

namespace {

constexpr qint64 copyChunkSize = 1 << 20;

QString sourceName(const QUrl &url)
{
    return url.fileName();
}

} // namespace

std::unique_ptr<UploadBatch> UploadBatch::forProfile(ViewModel &viewModel, const QList<QUrl> &urls,
                                                     const QString &purpose)
{
    return std::unique_ptr<UploadBatch>(new UploadBatch(viewModel, Kind::profileFiles, urls, purpose, {}));
}

std::unique_ptr<UploadBatch> UploadBatch::forVectorStore(ViewModel &viewModel, const QList<QUrl> &urls,
                                                         const QString &storeId)
{
    return std::unique_ptr<UploadBatch>(new UploadBatch(viewModel, Kind::vectorStore, urls, {}, storeId));
}

UploadBatch::UploadBatch(ViewModel &viewModel, Kind kind, const QList<QUrl> &urls, const QString &purpose,
                         const QString &storeId)
    : m_viewModel(viewModel), m_sender(viewModel.currentRequestProfile()), m_kind(kind), m_urls(urls),
      m_purpose(purpose), m_storeId(storeId)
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

QString UploadBatch::batchDirectory() const
{
    return m_batchDir && m_batchDir->isValid() ? m_batchDir->path() : QString();
}

void UploadBatch::start()
{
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

    // QTemporaryDir creates the directory with mode 0700.
    m_batchDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quenfold-upload-XXXXXX"));

    const QPointer<UploadBatch> self(this);
    for (int index = 0; index < m_urls.size() && !m_ended; ++index) {
        const QUrl url = m_urls.at(index);
        QString errorText;
        const QString copyPath = copyToPrivateDirectory(index, url, &errorText);
        if (copyPath.isEmpty()) {
            logLine(QStringLiteral("DEBUG: Error processing %1 %2: %3")
                        .arg(profile ? QStringLiteral("profile file") : QStringLiteral("file"), sourceName(url),
                             errorText));
            fileFinished(true);
            continue;
        }
        logLine((profile ? QStringLiteral("DEBUG: Created local copy of profile file at ")
                         : QStringLiteral("DEBUG: Created local copy of file at ")) +
                copyPath);
        // The answer is handled in a task of its own on this thread, never inside the call.
        auto completion = [self, url, copyPath](bool success) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, url, copyPath, success] {
                    if (self)
                        self->uploadDone(url, copyPath, success);
                },
                Qt::QueuedConnection);
        };
        if (profile)
            m_viewModel.uploadProfileFile(copyPath, m_purpose, m_sender, completion);
        else
            m_viewModel.uploadFileToVectorStore(copyPath, m_storeId, m_sender, completion);
    }
}

QString UploadBatch::copyToPrivateDirectory(int index, const QUrl &url, QString *errorText)
{
    if (!m_batchDir->isValid()) {
        *errorText = m_batchDir->errorString();
        return {};
    }
    const QString name = sourceName(url);
    if (!url.isLocalFile() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        *errorText = QStringLiteral("Not a local file");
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
    const QString slot = QString::number(index);
    if (!batchDir.mkdir(slot, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        *errorText = QStringLiteral("Cannot create a private directory for the copy");
        return {};
    }
    const QString copyPath = batchDir.filePath(slot + QLatin1Char('/') + name);
    QFile copy(copyPath);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *errorText = copy.errorString();
        return {};
    }
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(copyChunkSize);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            *errorText = source.errorString();
            copy.remove();
            return {};
        }
        if (chunk.isEmpty())
            break;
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

void UploadBatch::uploadDone(const QUrl &source, const QString &copyPath, bool success)
{
    const bool profile = m_kind == Kind::profileFiles;
    if (profile)
        logLine((success ? QStringLiteral("DEBUG: Profile file uploaded successfully: ")
                         : QStringLiteral("DEBUG: Failed to upload profile file: ")) +
                sourceName(source));
    else
        logLine((success ? QStringLiteral("DEBUG: File uploaded successfully: ")
                         : QStringLiteral("DEBUG: Failed to upload file: ")) +
                sourceName(source));
    // A copy that cannot be removed now goes with the batch directory at the end.
    QFile::remove(copyPath);
    QDir().rmdir(QFileInfo(copyPath).path());
    fileFinished(false);
}

void UploadBatch::fileFinished(bool copyFailed)
{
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
    m_ended = true;
    removeCopies();
    Q_EMIT ended(copyFailed);
}

void UploadBatch::removeCopies()
{
    if (m_batchDir)
        m_batchDir->remove();
    m_batchDir.reset();
}

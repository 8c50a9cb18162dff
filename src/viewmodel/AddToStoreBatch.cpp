/*
 * Attaches a list of account files to one vector store with one POST per file, all sent at once.
 * start runs its checks in order: file type, same profile judged on the first listed file, the
 * store's profile still present, a valid URL, then a non-empty list. A failed check calls stop
 * with a reason, which records every file as failed and emits ended straight away. Each answer
 * reaches countFinished, which counts a success or adds a named failure; once the count equals the
 * number of ids, finishAddIfComplete refreshes or notes the store, reports partial failure and
 * ends the batch. m_ended makes ended fire once.
 */
#include "viewmodel/AddToStoreBatch.h"

#include "api/HttpClient.h"
#include "api/ServiceRequests.h"
#include "model/BaseUrl.h"
#include "util/Log.h"
#include "util/UrlEncoding.h"
#include "viewmodel/FailureReason.h"
#include "viewmodel/ViewModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>

// The switch has no default, so unknown and any value outside the enumerators both fall out to the
// final return.
QString fileTypeName(FileType type)
{
    switch (type) {
    case FileType::profileFile:
        return QStringLiteral("profileFile");
    case FileType::vectorFile:
        return QStringLiteral("vectorFile");
    case FileType::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

namespace {

// The service's own message of a refused request, when the body carries one.
std::optional<QString> serviceErrorMessage(const QByteArray &body)
{
    // Expects a body shaped {"error":{"message":"…"}}; a body that is not JSON, or any other
    // shape, yields nullopt.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue error = document.object().value(QStringLiteral("error"));
    if (!error.isObject())
        return std::nullopt;
    const QJsonValue message = error.toObject().value(QStringLiteral("message"));
    if (!message.isString())
        return std::nullopt;
    return message.toString();
}

} // namespace

AddToStoreBatch::AddToStoreBatch(ViewModel &viewModel, const QStringList &fileIds, FileType fileType,
                                 const VectorStore &store, QObject *parent)
    : QObject(parent), m_viewModel(viewModel), m_fileIds(fileIds), m_fileType(fileType), m_store(store)
{}

AddToStoreBatch::~AddToStoreBatch() = default;

int AddToStoreBatch::size() const
{
    return int(m_fileIds.size());
}

int AddToStoreBatch::completed() const
{
    return m_completed;
}

int AddToStoreBatch::succeeded() const
{
    return m_succeeded;
}

const VectorStore &AddToStoreBatch::store() const
{
    return m_store;
}

const QList<BatchFailure> &AddToStoreBatch::failures() const
{
    return m_failures;
}

void AddToStoreBatch::addFailure(const QString &fileId, const QString &reason)
{
    // The name is looked up in the view model's current profile-file list; an id no longer listed
    // keeps an empty name, and source stays empty because nothing local was sent.
    QString name;
    for (const ProfileFile &file : m_viewModel.profileFiles()) {
        if (file.id == fileId) {
            name = file.name;
            break;
        }
    }
    m_failures.append(BatchFailure{fileId, name, reason, {}});
}

void AddToStoreBatch::stop(const QString &reason)
{
    // Once ended, a later stop neither records failures nor emits ended a second time.
    if (m_ended)
        return;
    // An empty reason, the default, ends without marking any file: it is used when the requests
    // already ran or there were none.
    if (!reason.isEmpty()) {
        for (const QString &fileId : std::as_const(m_fileIds))
            addFailure(fileId, reason);
    }
    m_ended = true;
    Q_EMIT ended();
}

void AddToStoreBatch::start()
{
    logLine(QStringLiteral("DEBUG: Adding %1 files to vector store - Type: %2, Store: %3")
                .arg(m_fileIds.size())
                .arg(fileTypeName(m_fileType), m_store.name));

    if (m_fileType != FileType::profileFile) {
        logLine(QStringLiteral("DEBUG: Only profile files can be added to vector stores"));
        stop(tr("Only account files can be added to a vector store"));
        return;
    }

    // Judged on the first file: the picker only offers stores of that file's profile, and this
    // catches a store list that changed under the sheet.
    if (!m_fileIds.isEmpty()) {
        // When the first file is not in the listed files, the profile check is skipped and the
        // batch goes on to the later checks.
        const ProfileFileList &listed = m_viewModel.profileFiles();
        const auto first = std::find_if(listed.cbegin(), listed.cend(),
                                        [&](const ProfileFile &file) { return file.id == m_fileIds.first(); });
        if (first != listed.cend()) {
            if (first->profileId != m_store.profileId) {
                logLine(QStringLiteral("DEBUG: Security error - Files and vector store belong to different profiles"));
                m_viewModel.setError(
                    ServiceError::client(403, tr("Security error: Cannot add files across different profiles")));
                stop(tr("The files and the vector store belong to different profiles"));
                return;
            }
            logLine(QStringLiteral("DEBUG: Verified that files and vector store belong to the same profile: ") +
                    m_store.profileName);
        }
    }

    // The store's own profile, not the selected one, supplies host and key; if it was removed,
    // every file fails with this reason.
    const std::optional<ApiProfile> profile = m_viewModel.profileWithId(m_store.profileId);
    if (!profile) {
        logLine(QStringLiteral("DEBUG: No profile found for vector store"));
        stop(tr("The vector store's profile no longer exists"));
        return;
    }

    // The store id passes through encodePathComponent before being joined; urlFromComposedText
    // then decides whether the composed text is usable, and a refusal fails every file with the
    // invalid-URL description.
    const QString urlText = cleanBaseUrl(profile->baseUrl) + QStringLiteral("/v1/vector_stores/") +
                            encodePathComponent(m_store.id) + QStringLiteral("/files");
    if (!urlFromComposedText(urlText)) {
        logLine(QStringLiteral("DEBUG: Invalid URL for adding files to vector store"));
        stop(ServiceError::invalidUrl().description);
        return;
    }

    if (m_fileIds.isEmpty()) {
        // Nothing to count: the completion check would never act.
        stop();
        return;
    }

    // The key and host are the store's own profile's, taken together now (not the selected one's).
    const QString apiKey = profile->apiKey;
    // No window or batching: every request is sent in this loop, and each sendOne parses the same
    // URL text again.
    for (const QString &fileId : std::as_const(m_fileIds))
        sendOne(fileId, apiKey, urlText);
}

void AddToStoreBatch::sendOne(const QString &fileId, const QString &apiKey, const QString &urlText)
{
    // The body is the compact JSON object {"file_id": <id>}.
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("file_id"), fileId}}).toJson(QJsonDocument::Compact);

    logLine(QStringLiteral("DEBUG: Starting upload for file %1 to vector store %2").arg(fileId, m_store.id));
    sendJsonPost(
        m_viewModel.httpClient(), *urlFromComposedText(urlText), apiKey, body, this,
        [this, fileId](const HttpResponse &response) {
            // Three failure paths, namely a transport error, no status code, or a status outside
            // 200–299, each pass failureReason(response) to countFinished; a 2xx passes an empty
            // string, which countFinished reads as success.
            if (response.hasTransportError()) {
                logLine(QStringLiteral("DEBUG: Network error for file %1: %2").arg(fileId, response.errorString));
                countFinished(fileId, failureReason(response));
                return;
            }
            if (!response.statusCode) {
                countFinished(fileId, failureReason(response));
                return;
            }
            const int status = *response.statusCode;
            logLine(QStringLiteral("DEBUG: Add file to vector store HTTP status code: "
                                   "%1 for file %2")
                        .arg(status)
                        .arg(fileId));
            if (status >= 200 && status < 300) {
                logLine(QStringLiteral("DEBUG: File %1 successfully added to vector store").arg(fileId));
                countFinished(fileId, {});
                return;
            }
            // The service's message only picks the log text; the reason recorded for the file
            // still comes from failureReason.
            if (const auto message = serviceErrorMessage(response.body))
                logLine(QStringLiteral("DEBUG: Error adding file %1 to vector store: %2").arg(fileId, *message));
            else
                logLine(QStringLiteral("DEBUG: Failed to add file %1 to vector store with "
                                       "status code: %2")
                            .arg(fileId)
                            .arg(status));
            countFinished(fileId, failureReason(response));
        });
}

void AddToStoreBatch::countFinished(const QString &fileId, const QString &failure)
{
    // An empty failure text is the success marker; anything else becomes a BatchFailure for this
    // id.
    if (failure.isEmpty())
        ++m_succeeded;
    else
        addFailure(fileId, failure);
    // Every answer is counted, success or not, so m_completed reaches the size once each request
    // has answered once.
    ++m_completed;
    finishAddIfComplete();
}

void AddToStoreBatch::finishAddIfComplete()
{
    // Example: three files, two added. m_completed 3 equals the size 3, so the store is refreshed
    // if on screen, noted as changed, and the error "Failed to add 1 of 3 files" is set.
    if (m_completed != int(m_fileIds.size()))
        return;
    logLine(QStringLiteral("DEBUG: All %1 files processed. Successfully added: %2").arg(m_completed).arg(m_succeeded));
    const std::optional<VectorStore> &onScreen = m_viewModel.selectedVectorStore();
    // The store's files are reloaded only when it is the selected store; another store is just
    // noted as changed.
    if (m_succeeded >= 1 && onScreen && onScreen->id == m_store.id)
        m_viewModel.fetchVectorFiles(m_store.id, false);
    if (m_succeeded >= 1)
        m_viewModel.noteStoreChanged(m_store.id, m_store.profileId);
    if (m_succeeded < m_completed)
        m_viewModel.setError(ServiceError::client(
            1001, tr("Failed to add %1 of %2 files to the vector store", nullptr, m_completed)
                      .arg(QLocale().toString(m_completed - m_succeeded), QLocale().toString(m_completed))));
    // No reason is given here because the failed files were already recorded one by one.
    stop();
}

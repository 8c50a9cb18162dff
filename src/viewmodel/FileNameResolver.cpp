/*
 * Keeps m_known, a per-profile cache of file details filled by learn() from listings and by
 * answers to single-file requests. request queues the ids not known yet, and pump sends up to
 * maxInFlight of them. answered caches each answer and emits resolved. m_round is raised by
 * cancel, and answers from an earlier round are dropped. m_sent and m_failed keep a round from
 * asking about the same id twice.
 */
#include "viewmodel/FileNameResolver.h"

#include "api/HttpClient.h"
#include "api/ServiceRequests.h"
#include "model/BaseUrl.h"
#include "model/RecordBuilding.h"
#include "model/ResponseFormats.h"
#include "util/Log.h"
#include "util/UrlEncoding.h"

FileNameResolver::FileNameResolver(HttpClient &client, QObject *parent) : QObject(parent), m_client(client) {}

FileNameResolver::~FileNameResolver() = default;

const ResolvedFile *FileNameResolver::find(const QUuid &profileId, const QString &fileId) const
{
    const auto account = m_known.constFind(profileId);
    if (account == m_known.cend())
        return nullptr;
    const auto file = account->constFind(fileId);
    return file == account->cend() ? nullptr : &*file;
}

void FileNameResolver::learn(const QList<ProfileFile> &files)
{
    for (const ProfileFile &file : files)
        learnFile(file);
}

void FileNameResolver::learn(const ProfileFileList &files)
{
    for (const ProfileFile &file : files)
        learnFile(file);
}

void FileNameResolver::learnFile(const ProfileFile &file)
{
    // Replaces any earlier entry for the file, including one marked deleted.
    m_known[file.profileId].insert(file.id, ResolvedFile{false, file.name, file.purpose, file.bytes, file.createdAt});
}

void FileNameResolver::request(const QUuid &profileId, const QString &baseUrl, const QString &apiKey,
                               const QStringList &fileIds)
{
    // New credentials start a new round, so answers sent with the old ones are ignored. With the
    // same credentials only the queue is replaced, and m_sent and m_failed still keep those ids
    // from being asked again.
    if (profileId != m_profileId || baseUrl != m_baseUrl || apiKey != m_apiKey) {
        cancel();
        m_profileId = profileId;
        m_baseUrl = baseUrl;
        m_apiKey = apiKey;
    } else {
        m_queue.clear();
    }
    QSet<QString> queued;
    for (const QString &id : fileIds) {
        // Skips ids already known, in flight, failed this round or already queued. For example
        // ["a", "b", "a"] with "b" known queues only "a".
        if (!find(profileId, id) && !m_sent.contains(id) && !m_failed.contains(id) && !queued.contains(id)) {
            queued.insert(id);
            m_queue.push_back(id);
        }
    }
    pump();
}

void FileNameResolver::cancel()
{
    m_queue.clear();
    m_sent.clear();
    m_failed.clear();
    // Outstanding callbacks still carry the old round and are now ignored. m_inFlight is left as
    // is, since those requests are still open.
    ++m_round;
}

int FileNameResolver::inFlight() const
{
    return m_inFlight;
}

int FileNameResolver::waiting() const
{
    return int(m_queue.size());
}

void FileNameResolver::pump()
{
    while (m_inFlight < maxInFlight && !m_queue.empty()) {
        const QString id = m_queue.front();
        m_queue.pop_front();
        const std::optional<QUrl> url =
            urlFromComposedText(cleanBaseUrl(m_baseUrl) + QStringLiteral("/v1/files/") + encodePathComponent(id));
        // An id that makes no valid URL is dropped without being marked failed, so a later request
        // can queue it again.
        if (!url)
            continue;
        ++m_inFlight;
        m_sent.insert(id);
        sendGet(m_client, *url, m_apiKey, this, [this, round = m_round, id](const HttpResponse &response) {
            // The slot is freed before the round check, so stale answers release their share of
            // the bound too.
            --m_inFlight;
            // A transport error becomes status 0 and takes the failure branch.
            answered(round, id, response.hasTransportError() ? 0 : response.statusCode.value_or(0), response.body);
            pump();
        });
    }
}

void FileNameResolver::answered(quint64 round, const QString &fileId, int status, const QByteArray &body)
{
    if (round != m_round)
        return;
    m_sent.remove(fileId);
    if (status == 404) {
        // Cached as deleted, so the file is not asked about again this session.
        m_known[m_profileId].insert(fileId, ResolvedFile{true, {}, {}, 0, {}});
    } else if (status >= 200 && status < 300) {
        const DecodeResult<FileUploadResponse> decoded = decodeFileUploadResponse(body);
        if (!decoded) {
            // An unreadable success counts as a failure: nothing is cached, and the id is skipped
            // for the rest of this round only.
            m_failed.insert(fileId);
            logLine(QStringLiteral("DEBUG: Unreadable answer naming file ") + fileId);
            return;
        }
        const FileUploadResponse &file = decoded.value();
        m_known[m_profileId].insert(
            fileId, ResolvedFile{false, file.filename, file.purpose, file.bytes, dateFromUnixSeconds(file.createdAt)});
    } else {
        // Not cached: a later view of the store asks again.
        m_failed.insert(fileId);
        logLine(QStringLiteral("DEBUG: Could not name file ") + fileId + QStringLiteral(" (status ") +
                QString::number(status) + QStringLiteral(")"));
        return;
    }
    Q_EMIT resolved(m_profileId, {fileId});
}

#pragma once

#include "model/ProfileFile.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <deque>

class HttpClient;

// What the account says about one file: its name, purpose and size, or that it is gone.
struct ResolvedFile
{
    bool deleted = false; // the account answered 404
    QString name;
    QString purpose;
    qint64 bytes = 0;
    QDateTime createdAt;
};

// Names the files that a store lists only by id. Names come from the account listing when it has
// been loaded (learn()), else from `GET /v1/files/{id}`, at most maxInFlight at a time. What is
// learnt is kept for the session, per profile, so each file is asked about once. A new request()
// or cancel() drops what is still waiting; the answers of requests already sent are then ignored
// but still count towards the bound until they arrive, so the service never sees more at once.
class FileNameResolver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileNameResolver)

public:
    static constexpr int maxInFlight = 8;

    explicit FileNameResolver(HttpClient &client, QObject *parent = nullptr);
    ~FileNameResolver() override;

    // What is known of the file in the profile's account, or nullptr.
    const ResolvedFile *find(const QUuid &profileId, const QString &fileId) const;
    // Files of an account listing (each carries its profile): known without asking.
    void learn(const QList<ProfileFile> &files);
    void learn(const ProfileFileList &files);
    // Asks for the files among `fileIds` not known yet, in order, with the key and base URL given
    // together (they must belong to `profileId`). Replaces whatever an earlier call left waiting.
    void request(const QUuid &profileId, const QString &baseUrl, const QString &apiKey, const QStringList &fileIds);
    // Drops the waiting requests and ignores the answers of those sent.
    void cancel();

    int inFlight() const;
    int waiting() const;

Q_SIGNALS:
    // These files are now known (named or deleted).
    void resolved(const QUuid &profileId, const QStringList &fileIds);

private:
    void learnFile(const ProfileFile &file);
    void pump();
    void answered(quint64 round, const QString &fileId, int status, const QByteArray &body);

    HttpClient &m_client;
    QHash<QUuid, QHash<QString, ResolvedFile>> m_known;
    std::deque<QString> m_queue;
    QSet<QString> m_sent;   // ids of this round sent and not answered yet
    QSet<QString> m_failed; // ids of this round that could not be named: not asked again in it
    QUuid m_profileId;
    QString m_baseUrl;
    QString m_apiKey;
    quint64 m_round = 0;
    int m_inFlight = 0;
};

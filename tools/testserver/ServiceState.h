#pragma once

#include "OrderedJson.h"
#include "Paging.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QRandomGenerator>
#include <QString>
#include <QUrlQuery>

#include <map>
#include <memory>
#include <optional>
#include <utility>

class QIODevice;

// What a service route answers: status, body and extra headers. A file's content is a stream
// instead, sent in pieces as the client takes it.
struct ApiReply
{
    int status = 200;
    OrderedJson body;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::shared_ptr<QIODevice> stream;

    // A 200 with this body.
    static ApiReply ok(OrderedJson body)
    {
        ApiReply reply;
        reply.body = std::move(body);
        return reply;
    }
};

// How an attached file moves from "in_progress" to its final status.
struct ProcessingConfig
{
    // Status reads of the store file that still answer "in_progress"; negative turns counting off.
    int statusReads = 1;
    // Milliseconds after attaching at which the file is done; 0 turns the clock off.
    qint64 afterMs = 0;
    // Share of attachments that end "failed" (0..1), spread evenly over the attachments.
    double failureShare = 0;
    QString failureCode = QStringLiteral("server_error");
    QString failureMessage = QStringLiteral("The file could not be processed.");
};

// Running totals of what the accounts went through, reported by the control routes.
struct StateCounters
{
    qint64 filesCreated = 0;
    qint64 filesDeleted = 0;
    qint64 storesCreated = 0;
    qint64 storesDeleted = 0;
    qint64 storeFilesCreated = 0;
    qint64 storeFilesDeleted = 0;
    qint64 statusReads = 0;
};

// The accounts, files, vector stores and attachments the server holds in memory, and the answers of
// the service's routes over them. Every bearer key is an account of its own.
class ServiceState final
{
public:
    struct File
    {
        QString id;
        QString filename;
        QString purpose;
        qint64 bytes = 0;
        qint64 createdAt = 0;
        quint64 seq = 0;
        // The bytes uploaded or seeded; without them the content is generated from the id and name.
        std::optional<QByteArray> content;
    };
    struct StoreFile
    {
        QString fileId;
        qint64 createdAt = 0;
        quint64 seq = 0;
        QString status;
        QString errorCode;
        QString errorMessage;
        qint64 usageBytes = 0;
        qint64 attachedMs = 0;
        int reads = 0;
        bool willFail = false;
        QJsonObject attributes;
    };
    struct Store
    {
        QString id;
        std::optional<QString> name;
        std::optional<QString> description;
        qint64 createdAt = 0;
        quint64 seq = 0;
        qint64 lastActiveAt = 0;
        // Days after last activity at which the store expires; absent: never.
        std::optional<int> expiresDays;
        QJsonObject metadata;
        QHash<QString, StoreFile> files;
        std::map<SortKey, QString> order;
        QHash<QString, SortKey> removed;
    };
    struct Account
    {
        QHash<QString, File> files;
        std::map<SortKey, QString> fileOrder;
        QHash<QString, SortKey> deletedFiles;
        QHash<QString, Store> stores;
        std::map<SortKey, QString> storeOrder;
        QHash<QString, SortKey> deletedStores;
    };

    explicit ServiceState(quint32 randomSeed = 1);

    void clear();
    bool hasAccount(const QString &key) const { return m_accounts.contains(key); }
    bool hasFile(const QString &key, const QString &fileId) const;
    // Creates the account when it does not exist; existing content stays.
    void addAccount(const QString &key);
    void removeAccount(const QString &key);
    QStringList accountKeys() const { return m_accounts.keys(); }

    ProcessingConfig processing() const { return m_processing; }
    void setProcessing(const ProcessingConfig &config) { m_processing = config; }
    const StateCounters &counters() const { return m_counters; }
    void resetCounters() { m_counters = {}; }

    // Direct insertion for seeds and generators. Empty ids get fresh ones; the id used is returned.
    QString insertFile(const QString &key, File file);
    QString insertStore(const QString &key, Store store);
    // Attaches with a fixed outcome when status is given ("completed", "failed", "in_progress", "cancelled").
    bool insertStoreFile(const QString &key, const QString &storeId, StoreFile storeFile);

    // Service routes. The key must name an existing account.
    ApiReply listFiles(const QString &key, const QUrlQuery &query);
    ApiReply createFile(const QString &key, const QString &filename, const QString &purpose, qint64 bytes,
                        std::optional<QByteArray> content = std::nullopt);
    ApiReply getFile(const QString &key, const QString &fileId) const;
    ApiReply deleteFile(const QString &key, const QString &fileId);
    ApiReply listStores(const QString &key, const QUrlQuery &query);
    ApiReply createStore(const QString &key, const QJsonObject &body);
    ApiReply getStore(const QString &key, const QString &storeId);
    ApiReply deleteStore(const QString &key, const QString &storeId);
    ApiReply modifyStore(const QString &key, const QString &storeId, const QJsonObject &body);
    ApiReply fileContent(const QString &key, const QString &fileId) const;
    ApiReply storeFileContent(const QString &key, const QString &storeId, const QString &fileId,
                              const QUrlQuery &query);
    ApiReply searchStore(const QString &key, const QString &storeId, const QJsonObject &body);
    ApiReply listStoreFiles(const QString &key, const QString &storeId, const QUrlQuery &query);
    ApiReply attachFile(const QString &key, const QString &storeId, const QJsonObject &body);
    ApiReply getStoreFile(const QString &key, const QString &storeId, const QString &fileId);
    ApiReply removeStoreFile(const QString &key, const QString &storeId, const QString &fileId);

    // Everything one account holds, oldest first, in the service's object forms.
    OrderedJson accountState(const QString &key);

    static ApiReply error(int status, const QString &message, const QString &type, const OrderedJson &param,
                          const OrderedJson &code);
    static bool isUploadPurpose(const QString &purpose);
    // The line a file without stored bytes repeats for its whole size.
    static QByteArray generatedLine(const File &file);
    // Uploads up to this size keep their bytes; larger ones are served as generated text.
    static constexpr qint64 maxKeptContentBytes = 32 * 1024 * 1024;

private:
    QString newId(const QString &prefix, int length);
    qint64 now() const;
    void refresh(const Account &account, StoreFile &storeFile) const;
    void refreshAll(const Account &account, Store &store) const;
    // The text a file's content, parsing and search work on (generated text capped to a sensible length).
    static QString textOf(const File &file);
    static std::optional<ApiReply> readExpiry(const QJsonObject &body, Store &store);
    std::optional<ApiReply> readPaging(const QUrlQuery &query, int defaultLimit, int maxLimit, PageRequest &request,
                                       QString &after, QString &before) const;

    OrderedJson fileObject(const File &file) const;
    OrderedJson storeObject(const Store &store) const;
    OrderedJson storeFileObject(const Store &store, const StoreFile &storeFile) const;
    static OrderedJson listObject(const OrderedJson &data, const QString &firstId, const QString &lastId, bool hasMore);

    QHash<QString, Account> m_accounts;
    ProcessingConfig m_processing;
    StateCounters m_counters;
    QRandomGenerator m_random;
    quint64 m_nextSeq = 1;
    double m_failureCredit = 0;
};

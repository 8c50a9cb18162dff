#pragma once

#include "model/ResponseFormats.h"
#include "model/StoreAnswers.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class DeleteBatchRunner;
class HttpClient;
class QIODevice;
class RequestWindow;
class QUrl;
struct HttpResponse;

// Why an operation failed, as a person reads it: the service's message, else the status or the
// network layer's text. `status` is 0 when no answer came.
struct OperationFailure
{
    int status = 0;
    QString message;
};

// A value or the failure that kept it from coming.
template <typename T> struct OperationResult
{
    std::optional<T> value;
    OperationFailure failure;

    bool ok() const { return value.has_value(); }
};

// One comparison of a store search's attribute filter. The value is sent as a number or a boolean
// when its text reads as one, else as text.
struct AttributeFilter
{
    QString key;
    QString comparison; // eq, ne, gt, gte, lt, lte
    QString value;

    static QStringList comparisons();
};

// What deleting a store with its files would do: its files, and those another store of the account
// still holds, which stay in the account.
struct StoreDeletionPlan
{
    QString storeId;
    QStringList storeFiles;
    QStringList filesToDelete;
    // Kept file id -> names of the other stores holding it.
    QHash<QString, QStringList> keptFiles;
};

struct StoreDeletionOutcome
{
    bool storeDeleted = false;
    QSet<QString> deletedFiles;
    // Failed file id -> why.
    QHash<QString, QString> failedFiles;
    int keptFiles = 0;
    bool cancelled = false;
    // Set when the store itself could not be deleted (or was left because files failed).
    OperationFailure failure;
};

// The store operations of one account, free of any window: creating, renaming and deleting stores,
// searching one, and reading what a store file holds. Given the account's base URL and key and the
// HTTP client; results come back through the completions (never once this object is gone) and the
// progress signals.
class StoreOperations final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreOperations)

public:
    template <typename T> using Completion = std::function<void(const OperationResult<T> &)>;

    StoreOperations(HttpClient &client, const QString &baseUrl, const QString &apiKey, QObject *parent = nullptr);
    ~StoreOperations() override;

    // expiryDays 0: the store never expires.
    void createStore(const QString &name, const QStringList &fileIds, int expiryDays, Completion<StoreData> done);
    void renameStore(const QString &storeId, const QString &name, Completion<StoreData> done);
    void fetchStore(const QString &storeId, Completion<StoreData> done);
    // maxResults 1..50.
    void searchStore(const QString &storeId, const QString &query, int maxResults, bool rewriteQuery,
                     const std::optional<AttributeFilter> &filter, Completion<SearchResultsPage> done);
    // Every page of a store file's parsed text, in order.
    void fetchStoreFileContent(const QString &storeId, const QString &fileId, Completion<QStringList> done);

    // Lists every store's files to tell which of this store's files another store holds; reports
    // listingProgress. One plan or deletion runs at a time; cancel() ends it.
    void planStoreDeletion(const QString &storeId, Completion<StoreDeletionPlan> done);
    // Deletes the plan's filesToDelete from the account through a batch deletion run (reports
    // deletionProgress), then the store; a file that could not be deleted leaves the store in place.
    void deleteStore(const StoreDeletionPlan &plan, std::function<void(const StoreDeletionOutcome &)> done);
    // Plans first when alsoDeleteFiles; without, only the store goes.
    void deleteStore(const QString &storeId, bool alsoDeleteFiles,
                     std::function<void(const StoreDeletionOutcome &)> done);
    void cancel();
    bool isBusy() const;

    // The request body of a search, as sent.
    static QByteArray searchBody(const QString &query, int maxResults, bool rewriteQuery,
                                 const std::optional<AttributeFilter> &filter);

Q_SIGNALS:
    // Stores whose files have been listed so far, of all stores (0 while the stores are listed).
    void listingProgress(int storesListed, int storeCount);
    // Files deleted or failed so far, of the files to delete.
    void deletionProgress(int done, int total);

private:
    struct Listing;
    std::optional<QUrl> urlOf(const QString &path) const;
    void listStoresForPlan(const std::shared_ptr<Listing> &listing, const QString &after);
    void listNextStoreFiles(const std::shared_ptr<Listing> &listing, const QString &after);
    void finishPlan(const std::shared_ptr<Listing> &listing);
    void deleteStoreItself(const StoreDeletionPlan &plan, StoreDeletionOutcome outcome,
                           const std::function<void(const StoreDeletionOutcome &)> &done);
    void sendDeletion(const QString &fileId, const std::function<void(bool)> &completion,
                      const std::function<bool()> &mayRetry, const std::function<void(const QString &)> &failed,
                      const std::shared_ptr<RequestWindow> &window);
    static OperationFailure failureOf(const HttpResponse &response);
    static void answerStore(const HttpResponse &response, const Completion<StoreData> &done);

    HttpClient &m_client;
    QString m_baseUrl;
    QString m_apiKey;
    bool m_busy = false;
    bool m_cancelled = false;
    QPointer<DeleteBatchRunner> m_runner;
};

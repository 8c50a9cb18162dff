// Removing one file from a vector store, or deleting one file from the account.

#include "api/AnswerError.h"
#include "api/HttpClient.h"
#include "api/ServiceRequests.h"
#include "model/BaseUrl.h"
#include "util/Log.h"
#include "util/UrlEncoding.h"
#include "viewmodel/FailureReason.h"
#include "viewmodel/ViewModel.h"
#include "viewmodel/ViewModelParts.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// The completion of a deletion that was refused or failed, told why first.
void failDeletion(const DeletionOptions &options, const ViewModel::Completion &completion, const QString &reason)
{
    // The failed callback is optional. When it is set, it runs before completion(false), so the
    // reason is already delivered when the caller learns of the failure.
    if (options.failed)
        options.failed(reason);
    completion(false);
}

// The checks shared by both deletions; true when the deletion may go ahead.
bool mayDelete(ViewModel &vm, const QStringList &fileIds, const RequestProfile &profile,
               const ViewModel::Completion &completion, const DeletionOptions &options)
{
    // An empty id list is refused with the same "No API key" reason as an empty key. The refusal
    // is posted through a zero-delay timer on vm, so the completion runs later from the event
    // loop, as a network answer would, and never before this call has returned; the timer is also
    // dropped if vm is destroyed first.
    if (profile.apiKey.isEmpty() || fileIds.isEmpty()) {
        QTimer::singleShot(0, &vm, [completion, options] {
            failDeletion(options, completion, QCoreApplication::translate("ViewModel", "No API key"));
        });
        return false;
    }
    // The error is set at once, but the failure is reported only later through the posted timer,
    // matching the other refusal.
    if (!vm.isNetworkReachable()) {
        vm.setError(ServiceError::noConnection());
        logLine(QStringLiteral("DEBUG: Network not reachable, skipping delete request"));
        QTimer::singleShot(0, &vm, [completion, options] {
            failDeletion(options, completion, ServiceError::noConnection().description);
        });
        return false;
    }
    return true;
}

// A run's deletions: a 429 waits its turn, and nothing is tried again once the run is cancelled
// or the profile is gone.
HttpClient::SendOptions sendOptions(const ViewModel &vm, const RequestProfile &profile, const DeletionOptions &deletion)
{
    HttpClient::SendOptions options;
    options.rateLimitIsFlowControl = true;
    options.window = deletion.window;
    // vm is captured by reference and the profile id by value, so each retry checks the current
    // profile list. With a null profile id, the profile check is skipped. The caller's own
    // mayRetry, when set, must also return true: for example, once the profile has been deleted,
    // hasProfile is false and no retry is made, whatever the caller answers.
    options.mayRetry = [&vm, profileId = profile.profileId, mayRetry = deletion.mayRetry] {
        if (!profileId.isNull() && !vm.hasProfile(profileId))
            return false;
        return !mayRetry || mayRetry();
    };
    return options;
}

// A DELETE whose earlier attempt lost its answer may have taken effect then: a 404 now means the
// file is gone, which is what was asked.
bool alreadyDeleted(const HttpResponse &response, const QString &fileId, const DeletionOptions &options)
{
    // A transport failure, or any status other than 404, never counts as deleted here; the caller
    // treats it as a failure.
    if (response.hasTransportError() || response.statusCode != 404)
        return false;
    // This case is accepted even when notFoundIsDeleted is false, because the 404 follows this
    // run's own earlier attempt.
    if (response.earlierAttemptLostItsAnswer) {
        logLine(QStringLiteral("DEBUG: File ") + fileId +
                QStringLiteral(" answered 404 after a retry; the earlier attempt had deleted it"));
        return true;
    }
    // A 404 on a first attempt counts as success only when the caller opted in.
    if (options.notFoundIsDeleted) {
        logLine(QStringLiteral("DEBUG: File ") + fileId + QStringLiteral(" was not found (404); counted as deleted"));
        return true;
    }
    return false;
}

} // namespace

// Both short forms use the currently selected profile and leave the options to the long forms.
void ViewModel::deleteVectorFile(const QStringList &fileIds, const QString &storeId, Completion completion)
{
    deleteVectorFile(fileIds, storeId, currentRequestProfile(), std::move(completion));
}

void ViewModel::deleteProfileFile(const QStringList &fileIds, Completion completion)
{
    deleteProfileFile(fileIds, currentRequestProfile(), std::move(completion));
}

// Only fileIds.first() is used, and it forms the last path segment of the request.
void ViewModel::deleteVectorFile(const QStringList &fileIds, const QString &storeId, const RequestProfile &profile,
                                 Completion completion, const DeletionOptions &options)
{
    if (!mayDelete(*this, fileIds, profile, completion, options))
        return;
    // The ownership check comes after the key and reachability checks and before any URL is built,
    // so a store of another profile never receives a request carrying this profile's key.
    if (refusesStoreOfAnotherProfile(storeId, profile.profileId, QStringLiteral("delete request"))) {
        QTimer::singleShot(0, this, [completion, options] {
            failDeletion(options, completion,
                         QCoreApplication::translate("ViewModel", "The store belongs to another profile"));
        });
        return;
    }
    // The result has the form base + "/v1/vector_stores/" + store + "/files/" + file, with both
    // ids passed through encodePathComponent.
    const QString url = cleanBaseUrl(profile.baseUrl) + QStringLiteral("/v1/vector_stores/") +
                        encodePathComponent(storeId) + QStringLiteral("/files/") + encodePathComponent(fileIds.first());
    const std::optional<QUrl> requestUrl = urlFromComposedText(url);
    if (!requestUrl) {
        // Unlike the reachability refusal, here the error is set inside the posted lambda, so it
        // appears together with the failed completion.
        QTimer::singleShot(0, this, [this, completion, options] {
            setError(ServiceError::invalidUrl());
            failDeletion(options, completion, ServiceError::invalidUrl().description);
        });
        return;
    }
    // The callback holds copies of the store id, the profile id and the first file id, because it
    // runs after this call has returned. Only a transport failure sets the view model's error; an
    // HTTP error answer reports its reason to the caller alone.
    sendDelete(*m_parts->client, *requestUrl, profile.apiKey, this, sendOptions(*this, profile, options),
               [this, storeId, profileId = profile.profileId, fileId = fileIds.first(), options,
                completion](const HttpResponse &response) {
                   if (response.hasTransportError()) {
                       setError(transportError(response));
                       failDeletion(options, completion, failureReason(response));
                   } else if (response.isSuccess() || alreadyDeleted(response, fileId, options)) {
                       // The store's listing is reloaded and the change noted before
                       // completion(true), so the reload has already been started when the caller
                       // continues.
                       m_parts->storeFiles->reloadAfterDeletion(storeId);
                       noteStoreChanged(storeId, profileId);
                       completion(true);
                   } else {
                       failDeletion(options, completion, failureReason(response));
                   }
               });
}

// Deletes the first id of fileIds from the account. There is no store-ownership check and, on
// success, no reload: only the completion runs.
void ViewModel::deleteProfileFile(const QStringList &fileIds, const RequestProfile &profile, Completion completion,
                                  const DeletionOptions &options)
{
    if (!mayDelete(*this, fileIds, profile, completion, options))
        return;
    const QString url =
        cleanBaseUrl(profile.baseUrl) + QStringLiteral("/v1/files/") + encodePathComponent(fileIds.first());
    const std::optional<QUrl> requestUrl = urlFromComposedText(url);
    if (!requestUrl) {
        QTimer::singleShot(0, this, [this, completion, options] {
            setError(ServiceError::invalidUrl());
            failDeletion(options, completion, ServiceError::invalidUrl().description);
        });
        return;
    }
    sendDelete(*m_parts->client, *requestUrl, profile.apiKey, this, sendOptions(*this, profile, options),
               [this, fileId = fileIds.first(), options, completion](const HttpResponse &response) {
                   if (response.hasTransportError()) {
                       setError(transportError(response));
                       failDeletion(options, completion, failureReason(response));
                   } else if (response.isSuccess() || alreadyDeleted(response, fileId, options)) {
                       completion(true);
                   } else {
                       failDeletion(options, completion, failureReason(response));
                   }
               });
}

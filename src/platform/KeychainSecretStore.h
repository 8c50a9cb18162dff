#pragma once

#include "platform/SecretStore.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace QKeychain {
class Job;
}

// The secret store over QtKeychain (the Secret Service on Linux). Each job runs on a worker thread
// with its own event loop (one for the whole process) while the caller waits on a semaphore, so the UI event loop is
// never re-entered and a keyring that does not answer costs one time limit, once: after any failure or time-out the
// store is unavailable for the rest of the session. The insecure fallback is off.
class KeychainSecretStore final : public SecretStore
{
public:
    static constexpr int defaultTimeLimitMs = 3000;

    explicit KeychainSecretStore(const QString &serviceName, int timeLimitMs = defaultTimeLimitMs);
    ~KeychainSecretStore() override;

    ReadResult get(const QString &key) override;
    bool set(const QString &key, const QByteArray &data,
             std::optional<Accessibility> accessibility = std::nullopt) override;
    bool remove(const QString &key) override;
    bool isAvailable() const override;

private:
    struct Outcome;
    // Builds the job on the worker thread; the job reports its outcome through the callback.
    using JobFactory = std::function<QKeychain::Job *(QObject *parent)>;
    // Runs one job and waits up to the time limit. Empty when it did not finish in time.
    std::shared_ptr<Outcome> run(const JobFactory &factory);
    void markUnavailable(const QString &reason);

    QString m_serviceName;
    int m_timeLimitMs;
    bool m_available = true;
    // Shared by every store of the process; lives until the application object is destroyed.
    QObject *m_worker = nullptr;
};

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
// store is unavailable for the rest of the session. A background write is not waited for until the
// next call on the store. The insecure fallback is off.
class KeychainSecretStore final : public SecretStore
{
public:
    static constexpr int defaultTimeLimitMs = 3000;

    explicit KeychainSecretStore(const QString &serviceName, int timeLimitMs = defaultTimeLimitMs);
    ~KeychainSecretStore() override;

    ReadResult get(const QString &key) override;
    bool set(const QString &key, const QByteArray &data,
             std::optional<Accessibility> accessibility = std::nullopt) override;
    void setInBackground(const QString &key, const QByteArray &data) override;
    bool remove(const QString &key) override;
    bool isAvailable() const override;

private:
    struct Outcome;
    // Builds the job on the worker thread; the job reports its outcome through the callback.
    using JobFactory = std::function<QKeychain::Job *(QObject *parent)>;
    // Runs one job and waits up to the time limit. Empty when it did not finish in time.
    std::shared_ptr<Outcome> run(const JobFactory &factory);
    // Hands one job to the worker and returns at once.
    std::shared_ptr<Outcome> submit(const JobFactory &factory);
    // Waits for the write left running in the background, if any, within its own time limit, and
    // takes its outcome into account.
    void settlePendingWrite() const;
    static JobFactory writeJob(const QString &service, const QString &key, const QByteArray &data);
    void markUnavailable(const QString &reason) const;

    QString m_serviceName;
    int m_timeLimitMs;
    mutable bool m_available = true;
    // A write not yet confirmed; the worker runs jobs in order, so later calls see its effect.
    mutable std::shared_ptr<Outcome> m_pendingWrite;
    // Shared by every store of the process; lives until the application object is destroyed.
    QObject *m_worker = nullptr;
};

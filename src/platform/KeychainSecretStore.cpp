/*
 * Runs QtKeychain jobs on one process-wide worker thread and turns their asynchronous answers into
 * blocking calls. Each public call first settles any background write and returns at once if the
 * store is already unavailable. Otherwise it builds a job factory that submit posts to the worker;
 * the job's finished handler fills a shared Outcome and releases its semaphore, which run waits on
 * within the time limit. Both sides hold the Outcome, so a job that answers after the caller gave
 * up still writes into a live object. A time-out or a keyring error other than a missing entry
 * marks the store unavailable for good.
 */
#include "platform/KeychainSecretStore.h"

#include "util/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <qt6keychain/keychain.h>

#include <algorithm>
#include <utility>

// Filled on the worker thread; the caller reads it only after acquiring done, which the handler
// releases last.
struct KeychainSecretStore::Outcome
{
    QSemaphore done;
    // Set when the job is submitted, so a background write is later waited for only for what is
    // left of its limit.
    QDeadlineTimer deadline;
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

namespace {

// One worker thread for every store in the process. libsecret binds its connection to the main
// context of the thread that first used it; a second thread, or a new one after the first ended,
// would wait for answers delivered to a context nobody runs.
QObject *sharedWorker()
{
    // A static local is initialised once, even when first used from several threads at the same
    // time.
    static QObject *worker = [] {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("SecretStore"));
        auto *object = new QObject;
        object->moveToThread(thread);
        // The worker object is deleted when its thread ends.
        QObject::connect(thread, &QThread::finished, object, &QObject::deleteLater);
        thread->start();
        // Runs when the application object is destroyed; calling sharedWorker here only returns
        // the existing object.
        qAddPostRoutine([] {
            QThread *running = sharedWorker()->thread();
            running->quit();
            // A job that never answered does not hold the loop; if the thread still does not
            // stop, it is left to the process rather than destroyed while running.
            if (running->wait(QDeadlineTimer(KeychainSecretStore::defaultTimeLimitMs)))
                delete running;
        });
        return object;
    }();
    return worker;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(const QString &serviceName, int timeLimitMs)
    : m_serviceName(serviceName), m_timeLimitMs(timeLimitMs), m_worker(sharedWorker())
{}

KeychainSecretStore::~KeychainSecretStore()
{
    // A write left running finishes (or runs out of time) before the store goes.
    settlePendingWrite();
}

std::shared_ptr<KeychainSecretStore::Outcome> KeychainSecretStore::run(const JobFactory &factory)
{
    const auto outcome = submit(factory);
    // On time-out the job keeps running on the worker. Its lambda still holds the Outcome, so a
    // late answer is written there and never read.
    if (!outcome->done.tryAcquire(1, m_timeLimitMs))
        return nullptr;
    return outcome;
}

std::shared_ptr<KeychainSecretStore::Outcome> KeychainSecretStore::submit(const JobFactory &factory)
{
    auto outcome = std::make_shared<Outcome>();
    outcome->deadline = QDeadlineTimer(m_timeLimitMs);
    QObject *worker = m_worker;
    // Queued onto the worker's thread, so the job is built there, parented to the worker and
    // started there, and that thread's event loop delivers its answer.
    QMetaObject::invokeMethod(
        m_worker,
        [outcome, factory, worker] {
            QKeychain::Job *job = factory(worker);
            // The job deletes itself after finished, so no pointer to it is kept anywhere.
            job->setAutoDelete(true);
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job *finished) {
                outcome->error = finished->error();
                outcome->errorString = finished->errorString();
                if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
                    outcome->data = read->binaryData();
                // Released only after the fields are written, so the waiting thread sees all of
                // them once it acquires.
                outcome->done.release();
            });
            job->start();
        },
        Qt::QueuedConnection);
    return outcome;
}

void KeychainSecretStore::settlePendingWrite() const
{
    if (!m_pendingWrite)
        return;
    // Cleared before waiting, so each pending write is settled once. With a 3000 ms deadline and
    // 1200 ms gone, it waits 1800 ms; a deadline already past gives 0, which only checks.
    const std::shared_ptr<Outcome> pending = std::exchange(m_pendingWrite, nullptr);
    const int waitMs = pending->deadline.isForever() ? -1 : int(std::max<qint64>(0, pending->deadline.remainingTime()));
    if (!pending->done.tryAcquire(1, waitMs)) {
        markUnavailable(QStringLiteral("no answer in time"));
        return;
    }
    if (pending->error != QKeychain::NoError)
        markUnavailable(pending->errorString);
}

KeychainSecretStore::JobFactory KeychainSecretStore::writeJob(const QString &service, const QString &key,
                                                              const QByteArray &data)
{
    // Captures copies, since the factory runs later on the worker thread.
    return [service, key, data](QObject *parent) {
        auto *job = new QKeychain::WritePasswordJob(service, parent);
        job->setKey(key);
        job->setBinaryData(data);
        return job;
    };
}

void KeychainSecretStore::markUnavailable(const QString &reason) const
{
    // m_available is mutable, so the const calls can mark the store unavailable too.
    m_available = false;
    logLine(QStringLiteral("DEBUG: Secret store unavailable for this session: ") + reason);
}

SecretStore::ReadResult KeychainSecretStore::get(const QString &key)
{
    settlePendingWrite();
    if (!m_available)
        return {ReadStatus::Unavailable, {}};
    const QString service = m_serviceName;
    const auto outcome = run([service, key](QObject *parent) {
        auto *job = new QKeychain::ReadPasswordJob(service, parent);
        job->setKey(key);
        return job;
    });
    if (!outcome) {
        markUnavailable(QStringLiteral("no answer in time"));
        return {ReadStatus::Unavailable, {}};
    }
    switch (outcome->error) {
    case QKeychain::NoError:
        return {ReadStatus::Found, outcome->data};
    // A missing entry is an ordinary answer and leaves the store available.
    case QKeychain::EntryNotFound:
        return {ReadStatus::Absent, {}};
    default:
        markUnavailable(outcome->errorString);
        return {ReadStatus::Unavailable, {}};
    }
}

bool KeychainSecretStore::set(const QString &key, const QByteArray &data, std::optional<Accessibility> accessibility)
{
    // The Secret Service has no accessibility classes; items are readable while the keyring is unlocked.
    Q_UNUSED(accessibility);
    // Settled first, so a failed background write makes this call refuse as well.
    settlePendingWrite();
    if (!m_available)
        return false;
    const auto outcome = run(writeJob(m_serviceName, key, data));
    if (!outcome) {
        markUnavailable(QStringLiteral("no answer in time"));
        return false;
    }
    if (outcome->error != QKeychain::NoError) {
        markUnavailable(outcome->errorString);
        return false;
    }
    return true;
}

void KeychainSecretStore::setInBackground(const QString &key, const QByteArray &data)
{
    // The previous background write is settled before the new one replaces it, so at most one is
    // pending. Its failure shows only through later calls.
    settlePendingWrite();
    if (!m_available)
        return;
    m_pendingWrite = submit(writeJob(m_serviceName, key, data));
}

bool KeychainSecretStore::remove(const QString &key)
{
    settlePendingWrite();
    if (!m_available)
        return false;
    const QString service = m_serviceName;
    const auto outcome = run([service, key](QObject *parent) {
        auto *job = new QKeychain::DeletePasswordJob(service, parent);
        job->setKey(key);
        return job;
    });
    if (!outcome) {
        markUnavailable(QStringLiteral("no answer in time"));
        return false;
    }
    switch (outcome->error) {
    case QKeychain::NoError:
    // Removing a key that is not there counts as success.
    case QKeychain::EntryNotFound:
        return true;
    default:
        markUnavailable(outcome->errorString);
        return false;
    }
}

bool KeychainSecretStore::isAvailable() const
{
    // May block for the rest of a background write's time limit.
    settlePendingWrite();
    return m_available;
}

/*
 * Removes each target file from its store and, when retrying, attaches it to that store again.
 * start fixes the request profile, then sends every removal at once without waiting for the
 * others. Each removal's answer either finishes that target or hands it to addAgain, which runs a
 * one-file AddToStoreBatch. Each path ends in exactly one finishOne call per target. finishOne
 * counts successes, records failures, and emits ended when the count of finished targets reaches
 * the number of targets. start is meant to be called once.
 */
#include "viewmodel/FailedFileRepair.h"

#include "viewmodel/AddToStoreBatch.h"
#include "viewmodel/StoreMembership.h"

#include <QPointer>
#include <QTimer>

FailedFileRepair::FailedFileRepair(ViewModel &viewModel, const QList<Target> &targets, bool addAgain, QObject *parent)
    : QObject(parent), m_viewModel(viewModel), m_targets(targets), m_addAgain(addAgain)
{}

FailedFileRepair::~FailedFileRepair() = default;

int FailedFileRepair::size() const
{
    return int(m_targets.size());
}

int FailedFileRepair::succeeded() const
{
    return m_succeeded;
}

const QList<BatchFailure> &FailedFileRepair::failures() const
{
    return m_failures;
}

const QList<FailedFileRepair::Target> &FailedFileRepair::targets() const
{
    return m_targets;
}

bool FailedFileRepair::addsAgain() const
{
    return m_addAgain;
}

const RequestProfile &FailedFileRepair::sender() const
{
    return m_profile;
}

void FailedFileRepair::start(const std::optional<RequestProfile> &sender)
{
    // Fixed once here, so every removal, re-add and membership update of the run uses the same
    // profile even if the selection changes meanwhile.
    m_profile = sender ? *sender : m_viewModel.currentRequestProfile();
    if (m_targets.isEmpty()) {
        // With no targets there is nothing to finish, so ended is sent from a zero-delay timer
        // instead; it still arrives after start returns, as the header promises.
        QTimer::singleShot(0, this, [this] { Q_EMIT ended(); });
        return;
    }
    for (const Target &target : std::as_const(m_targets))
        removeOne(target);
}

void FailedFileRepair::removeOne(const Target &target)
{
    // The callback checks this guard, so an answer arriving after the repair was destroyed does
    // nothing.
    QPointer<FailedFileRepair> self(this);
    // The text reported through options.failed reaches the completion callback through this shared
    // string, since both lambdas outlive this call.
    auto reason = std::make_shared<QString>();
    DeletionOptions options;
    // Gone from the store already is what was asked for.
    options.notFoundIsDeleted = true;
    options.failed = [reason](const QString &why) { *reason = why; };
    m_viewModel.deleteVectorFile(
        {target.fileId}, target.storeId, m_profile,
        [self, target, reason](bool removed) {
            if (!self)
                return;
            if (!removed) {
                // finishOne reads an empty text as success, so a removal that gave no reason still
                // gets a non-empty one.
                self->finishOne(target, reason->isEmpty() ? tr("Could not remove the file from the store") : *reason);
                return;
            }
            // Whatever follows, the store no longer holds the file, nor its failure.
            self->m_viewModel.storeMembership().forgetFailed(self->m_profile.profileId, target.storeId, target.fileId);
            if (self->m_addAgain)
                self->addAgain(target);
            else
                self->finishOne(target, QString());
        },
        options);
}

void FailedFileRepair::addAgain(const Target &target)
{
    std::optional<VectorStore> store;
    // Only a store of the run's profile counts; a store with the same id under another profile is
    // never used.
    for (const VectorStore &listed : m_viewModel.vectorStores()) {
        if (listed.id == target.storeId && listed.profileId == m_profile.profileId)
            store = listed;
    }
    if (!store) {
        finishOne(target, tr("The vector store is no longer listed"));
        return;
    }
    // Parented to this repair, so it cannot outlive it; it is also released by deleteLater once it
    // has ended.
    auto *batch = new AddToStoreBatch(m_viewModel, {target.fileId}, FileType::profileFile, *store, this);
    connect(batch, &AddToStoreBatch::ended, this, [this, batch, target] {
        // The batch holds one file, so its first failure is the only one that matters.
        QString failure = batch->failures().isEmpty() ? QString() : batch->failures().first().reason;
        // Nothing attached is no success, whatever the batch had to say.
        if (failure.isEmpty() && batch->succeeded() == 0)
            failure = tr("Could not add the file to the vector store again");
        // Membership is recorded only when the service actually attached the file.
        if (batch->succeeded() > 0)
            m_viewModel.storeMembership().addFile(m_profile.profileId, target.storeId, target.fileId);
        // Deferred deletion, because this runs inside the batch's own signal.
        batch->deleteLater();
        finishOne(target, failure);
    });
    batch->start();
}

void FailedFileRepair::finishOne(const Target &target, const QString &failure)
{
    // Each target arrives here once, so with 3 targets the third call, whatever its outcome, emits
    // ended.
    ++m_done;
    if (failure.isEmpty()) {
        ++m_succeeded;
    } else {
        QString name;
        // Looks up a readable name for the failure entry; if no file of this profile matches, the
        // name stays empty.
        for (const ProfileFile &file : m_viewModel.profileFiles()) {
            if (file.id == target.fileId && file.profileId == m_profile.profileId)
                name = file.name;
        }
        m_failures.append(BatchFailure{target.fileId, name, failure, {}, target.storeId});
    }
    if (m_done == m_targets.size())
        Q_EMIT ended();
}

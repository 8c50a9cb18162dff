#pragma once

#include "viewmodel/BatchOutcome.h"
#include "viewmodel/ViewModel.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The actions of "Failed to Index" on store files whose processing failed. Remove from Store takes
// each file out of the store it failed in; Retry Indexing then attaches it to that store again, so the
// service processes it anew. The key and host are those of the profile selected at start, for every
// request of the run, and the store memberships follow what the service did.
class FailedFileRepair final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FailedFileRepair)

public:
    struct Target
    {
        QString fileId;
        QString storeId;
    };

    FailedFileRepair(ViewModel &viewModel, const QList<Target> &targets, bool addAgain, QObject *parent = nullptr);
    ~FailedFileRepair() override;

    // Sends the removals with the key and host of `sender`, else of the profile selected now; `ended`
    // follows once every file is done, always later, never inside the call.
    void start(const std::optional<RequestProfile> &sender = std::nullopt);
    const QList<Target> &targets() const;
    bool addsAgain() const;
    // The profile whose key and host the run used.
    const RequestProfile &sender() const;
    int size() const;
    // Files taken out (and, when retrying, attached again).
    int succeeded() const;
    const QList<BatchFailure> &failures() const;

Q_SIGNALS:
    void ended();

private:
    void removeOne(const Target &target);
    void addAgain(const Target &target);
    void finishOne(const Target &target, const QString &failure);

    ViewModel &m_viewModel;
    QList<Target> m_targets;
    bool m_addAgain = false;
    RequestProfile m_profile;
    int m_done = 0;
    int m_succeeded = 0;
    QList<BatchFailure> m_failures;
};

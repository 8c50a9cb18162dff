#pragma once

#include "viewmodel/ListingFailure.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

class ViewModel;

// The listings (a profile's stores, its account files, a store's files) whose last run failed and that
// have not succeeded since, from the view model's listingFailed and listingSucceeded. The window tells
// "not loaded" from "none" by it, and a Retry tries each of them again.
class FailedListings final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FailedListings)

public:
    explicit FailedListings(ViewModel &viewModel);

    // One text per listing: the kind, the profile and the store (empty but for a store's files).
    static QString subjectOf(ListingFailure::Kind kind, const QUuid &profileId, const QString &storeId);
    static QString subjectOf(const ListingFailure &failure);

    bool contains(ListingFailure::Kind kind, const QUuid &profileId, const QString &storeId = QString()) const;
    // The latest failure of each such listing, by subject.
    const QHash<QString, ListingFailure> &all() const;

Q_SIGNALS:
    // A listing failed, or one that had failed succeeded.
    void changed();

private:
    QHash<QString, ListingFailure> m_failures;
};

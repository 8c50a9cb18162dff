/*
 * Tracks the listings whose latest attempt failed, keyed by a subject text built from kind,
 * profile and store. A new failure replaces the stored one for the same subject. A success removes
 * it.
 */
#include "viewmodel/FailedListings.h"

#include "viewmodel/ViewModel.h"

FailedListings::FailedListings(ViewModel &viewModel)
{
    connect(&viewModel, &ViewModel::listingFailed, this, [this](const ListingFailure &failure) {
        m_failures.insert(subjectOf(failure), failure);
        Q_EMIT changed();
    });
    connect(&viewModel, &ViewModel::listingSucceeded, this,
            [this](ListingFailure::Kind kind, const QUuid &profileId, const QString &storeId) {
                // changed is emitted only when an entry was actually dropped, so successes of
                // listings that never failed stay silent.
                if (m_failures.remove(subjectOf(kind, profileId, storeId)) > 0)
                    Q_EMIT changed();
            });
}

QString FailedListings::subjectOf(ListingFailure::Kind kind, const QUuid &profileId, const QString &storeId)
{
    // For example, a store-files listing becomes the kind number, the profile's braced UUID and
    // the store id, joined by '|'. For the other kinds the text simply ends with '|'.
    return QString::number(int(kind)) + QLatin1Char('|') + profileId.toString() + QLatin1Char('|') + storeId;
}

QString FailedListings::subjectOf(const ListingFailure &failure)
{
    return subjectOf(failure.kind, failure.profileId, failure.storeId);
}

bool FailedListings::contains(ListingFailure::Kind kind, const QUuid &profileId, const QString &storeId) const
{
    return m_failures.contains(subjectOf(kind, profileId, storeId));
}

const QHash<QString, ListingFailure> &FailedListings::all() const
{
    return m_failures;
}

// Listing the vector stores of one profile, with its own key and base URL, following every page.

#include "util/Log.h"
#include "viewmodel/StoreListing.h"
#include "viewmodel/ViewModel.h"
#include "viewmodel/ViewModelParts.h"

void ViewModel::fetchVectorStores(const QUuid &profileId)
{
    const auto found = std::find_if(m_profiles.cbegin(), m_profiles.cend(),
                                    [&](const ApiProfile &profile) { return profile.id == profileId; });
    if (found == m_profiles.cend()) {
        logLine(QStringLiteral("DEBUG: No profile found with ID ") + uuidText(profileId));
        return;
    }
    m_parts->stores->list(*found);
}

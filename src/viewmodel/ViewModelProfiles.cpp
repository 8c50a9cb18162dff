/*
 * Loads, migrates, saves, edits and deletes API profiles and the selected profile id. Loading
 * tries the secret-store list first, then the settings backup, and only then the legacy single-key
 * items. The selection is read from the secret store, then from the settings file, and falls back
 * to the first profile. Each edit copies m_profiles, changes the copy, assigns it through
 * setProfiles so observers are notified, and then saves through writeProfiles, which writes the
 * list and the selection to both stores and flushes the settings.
 */
#include "util/Log.h"
#include "viewmodel/ProfileStore.h"
#include "viewmodel/ViewModel.h"

#include <QSet>

#include <algorithm>

// The profile store's operations: the list and the selection are written through to the secret
// store (with keys) and to the settings file (without keys) on every change.

namespace {

// The accessibility level used for selection writes in loading, writing and adding; the write in
// deleteProfile passes none.
constexpr auto afterFirstUnlock = SecretStore::Accessibility::AfterFirstUnlock;

// Turns the Latin-1 key constants into QString for the store calls.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

QString countText(qsizetype count)
{
    return QString::number(count);
}

} // namespace

void ViewModel::loadProfiles()
{
    logLine(QStringLiteral("DEBUG: Loading profiles..."));
    m_profileStore->switchSynchronizationOn();

    const ProfileStore::ListRead stored = m_profileStore->readSecretList();
    switch (stored.state) {
    case ProfileStore::ListState::Readable:
        // A readable list returns here, even when it holds zero profiles, so the backup and the
        // legacy items are read only when the secret list is absent or unreadable.
        setProfiles(stored.profiles);
        logLine(QStringLiteral("DEBUG: Successfully loaded ") + countText(m_profiles.size()) +
                QStringLiteral(" profiles from keychain"));
        loadSelectedProfileId();
        return;
    case ProfileStore::ListState::Unreadable:
        logLine(QStringLiteral("DEBUG: Error decoding profiles from keychain: ") + stored.error);
        break;
    case ProfileStore::ListState::Absent:
        logLine(QStringLiteral("DEBUG: No profiles data found in keychain"));
        break;
    }

    // Reached only when the secret list was absent or unreadable.
    const ProfileStore::ListRead backup = m_profileStore->readBackupList();
    switch (backup.state) {
    case ProfileStore::ListState::Readable: {
        setProfiles(backup.profiles);
        logLine(QStringLiteral("DEBUG: Successfully loaded ") + countText(m_profiles.size()) +
                QStringLiteral(" profiles from UserDefaults backup"));
        // Profiles restored from the backup can have empty keys. That is only logged; they are
        // still loaded and selected.
        const bool keysMissing =
            std::any_of(m_profiles.cbegin(), m_profiles.cend(), [](const ApiProfile &p) { return p.apiKey.isEmpty(); });
        if (keysMissing)
            logLine(
                QStringLiteral("DEBUG: The UserDefaults backup keeps no API keys; enter each profile's API key again"));
        loadSelectedProfileId();
        // A secret store that could not be read may still hold the real keys: never write the
        // keyless copy over it.
        const bool saved = !stored.storeUnavailable && m_profileStore->writeSecretList(m_profiles);
        logLine(QStringLiteral("DEBUG: Re-saved profiles to keychain from UserDefaults backup - success: ") +
                boolText(saved));
        return;
    }
    case ProfileStore::ListState::Unreadable:
        logLine(QStringLiteral("DEBUG: Error decoding profiles from UserDefaults: ") + backup.error);
        break;
    case ProfileStore::ListState::Absent:
        logLine(QStringLiteral("DEBUG: No profiles data found in UserDefaults backup"));
        break;
    }

    // Reached only when neither copy gave a list, so migration never adds to a list that was
    // actually loaded.
    logLine(QStringLiteral("DEBUG: No profiles found in any storage, checking for legacy credentials"));
    migrateLegacyCredentials();
}

void ViewModel::loadSelectedProfileId()
{
    const QString secretKey = key(ProfileStore::selectedProfileIdKey);
    // Text that does not parse as a UUID is treated like missing text and falls through to the
    // settings copy.
    if (const auto text = m_profileStore->readSecretText(secretKey)) {
        if (const auto id = uuidFromText(*text)) {
            logLine(QStringLiteral("DEBUG: Loaded selected profile ID from keychain: ") + uuidText(*id));
            setSelectedProfileId(*id);
            return;
        }
    }
    if (const auto text = m_profileStore->readSetting(key(userDefaultsSelectedProfileKey))) {
        if (const auto id = uuidFromText(*text)) {
            logLine(QStringLiteral("DEBUG: Loaded selected profile ID from UserDefaults: ") + uuidText(*id));
            setSelectedProfileId(*id);
            // The id found in the settings is copied back into the secret store, so the next load
            // finds it there; the result of that write is ignored.
            m_profileStore->writeSecretText(secretKey, *text, afterFirstUnlock);
            return;
        }
    }
    // With no profiles and no stored id, the selection is left unchanged.
    if (m_profiles.isEmpty())
        return;
    setSelectedProfileId(m_profiles.first().id);
    logLine(QStringLiteral("DEBUG: No selected profile ID found, defaulting to first profile: ") +
            uuidText(m_profiles.first().id));
}

void ViewModel::migrateLegacyCredentials()
{
    // Without a legacy key, nothing is migrated. A missing legacy base URL becomes an empty
    // string.
    const auto legacyKey = m_profileStore->readSecretText(key(ProfileStore::legacyApiKeyKey));
    if (!legacyKey)
        return;
    const QString legacyBaseUrl =
        m_profileStore->readSecretText(key(ProfileStore::legacyBaseUrlKey)).value_or(QString());

    const ApiProfile profile = ApiProfile::create(QStringLiteral("Default"), *legacyKey, legacyBaseUrl);
    QList<ApiProfile> updated = m_profiles;
    updated.append(profile);
    setProfiles(updated);
    setSelectedProfileId(profile.id);
    // The settings copy keeps no keys, so the old items are the key's only home until the secret
    // store has taken the new list.
    if (!writeProfiles())
        return;
    // Reached only when writeProfiles reported that the secret list was written.
    m_profileStore->removeSecret(key(ProfileStore::legacyApiKeyKey));
    m_profileStore->removeSecret(key(ProfileStore::legacyBaseUrlKey));
}

void ViewModel::saveProfiles()
{
    // The write result is dropped here; migrateLegacyCredentials needs it and calls writeProfiles
    // directly instead.
    writeProfiles();
}

bool ViewModel::writeProfiles()
{
    // The JSON writer cannot fail on these records, so the encoding error of other platforms has no
    // counterpart here.
    const bool saved = m_profileStore->writeSecretList(m_profiles);
    logLine(QStringLiteral("DEBUG: Saving profiles to keychain - success: ") + boolText(saved));

    // The backup is written whatever happened to the secret write, and the log line carries no
    // result for it.
    m_profileStore->writeBackupList(m_profiles);
    logLine(QStringLiteral("DEBUG: Saving profiles to UserDefaults as backup"));

    // With no selection, neither store is touched, so an id stored earlier stays in both.
    if (m_selectedProfileId) {
        const QString text = uuidText(*m_selectedProfileId);
        const bool selectionSaved =
            m_profileStore->writeSecretText(key(ProfileStore::selectedProfileIdKey), text, afterFirstUnlock);
        logLine(QStringLiteral("DEBUG: Saving selected profile ID to keychain - success: ") + boolText(selectionSaved));
        m_profileStore->writeSetting(key(userDefaultsSelectedProfileKey), text);
    }

    m_profileStore->switchSynchronizationOn();
    m_profileStore->flushSettings();
    logLine(QStringLiteral("DEBUG: Saved ") + countText(m_profiles.size()) + QStringLiteral(" profiles"));
    // The result reflects only the secret-list write, not the backup or the selection writes.
    return saved;
}

void ViewModel::addProfile(const QString &name, const QString &apiKey, const QString &baseUrl)
{
    const ApiProfile profile = ApiProfile::create(name, apiKey, baseUrl);
    const QString idText = uuidText(profile.id);
    logLine(QStringLiteral("DEBUG: Adding new profile: ") + name + QStringLiteral(" with ID: ") + idText);

    QList<ApiProfile> updated = m_profiles;
    updated.append(profile);
    setProfiles(updated);

    // The key and base URL are set before the selection, so anything reacting to
    // selectedProfileIdChanged already reads the new profile's values.
    setApiKey(profile.apiKey);
    setBaseUrl(profile.baseUrl);
    setSelectedProfileId(profile.id);

    saveProfiles();

    // The selection is written again here, separately from the write inside saveProfiles, and the
    // settings are flushed once more.
    const bool saved =
        m_profileStore->writeSecretText(key(ProfileStore::selectedProfileIdKey), idText, afterFirstUnlock);
    logLine(QStringLiteral("DEBUG: Setting new profile as active in keychain, save result: ") + boolText(saved));

    m_profileStore->writeSetting(key(userDefaultsSelectedProfileKey), idText);
    m_profileStore->flushSettings();
    logLine(QStringLiteral("DEBUG: Setting new profile as active in UserDefaults"));

    // Validation only logs what both stores now hold and changes nothing.
    validateProfileStorage();
    fetchVectorStores(profile.id);
}

void ViewModel::updateProfile(const QUuid &id, const QString &name, const QString &apiKey, const QString &baseUrl)
{
    const auto found =
        std::find_if(m_profiles.cbegin(), m_profiles.cend(), [&id](const ApiProfile &p) { return p.id == id; });
    // An unknown id changes nothing: nothing is saved or fetched.
    if (found == m_profiles.cend())
        return;

    QList<ApiProfile> updated = m_profiles;
    // The offset taken in m_profiles is valid in the copy, because the copy has the same order.
    ApiProfile &profile = updated[found - m_profiles.cbegin()];
    profile.name = name;
    profile.apiKey = apiKey;
    profile.baseUrl = baseUrl;
    setProfiles(updated);

    saveProfiles();

    // The comparison is false when nothing is selected, so then only the stores are fetched again.
    if (m_selectedProfileId == id) {
        setApiKey(apiKey);
        setBaseUrl(baseUrl);
        // Every observer of the selection sees a change and reloads.
        setSelectedProfileId(std::nullopt);
        setSelectedProfileId(id);
    }

    fetchVectorStores(id);
}

void ViewModel::deleteProfile(const QUuid &id)
{
    // With fewer than two profiles, nothing is deleted. With two or more and an unknown id, the
    // unchanged list is still assigned, notified and saved.
    if (m_profiles.size() < 2)
        return;

    QList<ApiProfile> remaining = m_profiles;
    remaining.removeIf([&id](const ApiProfile &p) { return p.id == id; });
    setProfiles(remaining);
    saveProfiles();

    // The stores of the removed profile are dropped from the loaded list, whatever profile is
    // selected.
    QList<VectorStore> stores = m_vectorStores;
    stores.removeIf([&id](const VectorStore &store) { return store.profileId == id; });
    setVectorStores(stores);

    if (m_selectedProfileId != id)
        return;
    // The first remaining profile becomes selected. Its id is written to the secret store without
    // an accessibility level and is not written to the settings file.
    if (!m_profiles.isEmpty()) {
        const ApiProfile first = m_profiles.first();
        setApiKey(first.apiKey);
        setBaseUrl(first.baseUrl);
        setSelectedProfileId(first.id);
        m_profileStore->writeSecretText(key(ProfileStore::selectedProfileIdKey), uuidText(first.id));
    } else {
        setApiKey(QString());
        setBaseUrl(QString());
        setSelectedProfileId(std::nullopt);
        m_profileStore->removeSecret(key(ProfileStore::selectedProfileIdKey));
    }
}

// The first name not already taken is returned: with "Default" and "Default 2" in use, the result
// is "Default 3". The loop ends because the set of names is finite.
QString ViewModel::nextDefaultProfileName() const
{
    QSet<QString> names;
    for (const ApiProfile &profile : m_profiles)
        names.insert(profile.name);
    const QString base = QStringLiteral("Default");
    if (!names.contains(base))
        return base;
    for (qsizetype number = 2;; ++number) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(number);
        if (!names.contains(candidate))
            return candidate;
    }
}

// Reads both stored lists only to log their state and size.
void ViewModel::validateProfileStorage()
{
    const ProfileStore::ListRead stored = m_profileStore->readSecretList();
    switch (stored.state) {
    case ProfileStore::ListState::Absent:
        logLine(QStringLiteral("DEBUG: Validation - No profiles found in keychain!"));
        break;
    case ProfileStore::ListState::Unreadable:
        logLine(QStringLiteral("DEBUG: Validation - Error decoding profiles from keychain: ") + stored.error);
        break;
    case ProfileStore::ListState::Readable:
        logLine(QStringLiteral("DEBUG: Validation - Keychain has ") + countText(stored.profiles.size()) +
                QStringLiteral(" profiles"));
        break;
    }

    const ProfileStore::ListRead backup = m_profileStore->readBackupList();
    switch (backup.state) {
    case ProfileStore::ListState::Absent:
        logLine(QStringLiteral("DEBUG: Validation - No profiles found in UserDefaults!"));
        break;
    case ProfileStore::ListState::Unreadable:
        logLine(QStringLiteral("DEBUG: Validation - Error decoding profiles from UserDefaults: ") + backup.error);
        break;
    case ProfileStore::ListState::Readable:
        logLine(QStringLiteral("DEBUG: Validation - UserDefaults has ") + countText(backup.profiles.size()) +
                QStringLiteral(" profiles"));
        break;
    }
}

bool ViewModel::isSecretStoreAvailable() const
{
    return m_profileStore->isSecretStoreAvailable();
}

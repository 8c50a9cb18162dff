#pragma once

#include "model/ApiProfile.h"
#include "platform/SecretStore.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class SettingsStore;

// Where profiles live between runs: the secret store holds the list with its keys, the settings
// file a copy without keys (restorable, never a place a key is written in the clear).
class ProfileStore final
{
public:
    enum class ListState { Absent, Unreadable, Readable };

    struct ListRead
    {
        ListState state = ListState::Absent;
        QList<ApiProfile> profiles;
        // The reader's reason when the stored data could not be read as a list.
        QString error;
        // The secret store did not answer; its items are unknown, not absent.
        bool storeUnavailable = false;
    };

    // Keys of the secret items besides the list.
    static constexpr auto selectedProfileIdKey = "selectedProfileId";
    static constexpr auto legacyApiKeyKey = "apiKey";
    static constexpr auto legacyBaseUrlKey = "baseUrl";

    ProfileStore(SecretStore &secrets, SettingsStore &settings);
    ProfileStore(const ProfileStore &) = delete;
    ProfileStore &operator=(const ProfileStore &) = delete;

    ListRead readSecretList() const;
    ListRead readBackupList() const;
    bool writeSecretList(const QList<ApiProfile> &profiles);
    void writeBackupList(const QList<ApiProfile> &profiles);

    // A secret item as UTF-8 text; absent when missing, unreadable as UTF-8 or the store is unavailable.
    std::optional<QString> readSecretText(const QString &key) const;
    bool writeSecretText(const QString &key, const QString &text,
                         std::optional<SecretStore::Accessibility> accessibility = std::nullopt);
    // Same, for a write whose outcome nobody waits for: the caller goes on at once.
    void writeSecretTextInBackground(const QString &key, const QString &text);
    bool removeSecret(const QString &key);

    std::optional<QString> readSetting(const QString &key) const;
    void writeSetting(const QString &key, const QString &value);
    void flushSettings();

    void switchSynchronizationOn();
    bool isSecretStoreAvailable() const;

    // The settings copy of a list: the stored JSON form with every key blanked, in padded base64.
    static QString backupText(const QList<ApiProfile> &profiles);
    // Strict standard base64 (padded, nothing outside the alphabet, no line breaks).
    static std::optional<QByteArray> decodeBackupText(const QString &text);

private:
    SecretStore &m_secrets;
    SettingsStore &m_settings;
};

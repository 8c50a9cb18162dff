/*
 * Moves profile lists and single secret items between the caller and two stores. The secret store
 * keeps the full list with its keys as JSON; the settings file keeps a copy without keys as padded
 * base64. Both list readers return a ListRead that is Absent when nothing usable is stored,
 * Unreadable with the parser's reason when the JSON did not parse, or Readable with the profiles.
 * Only the secret reader can flag the store as unavailable. The other methods pass straight
 * through to SecretStore and SettingsStore.
 */
#include "viewmodel/ProfileStore.h"

#include "platform/SettingsStore.h"
#include "viewmodel/ViewModel.h"

#include <QStringDecoder>

ProfileStore::ProfileStore(SecretStore &secrets, SettingsStore &settings) : m_secrets(secrets), m_settings(settings) {}

ProfileStore::ListRead ProfileStore::readSecretList() const
{
    ListRead result;
    const SecretStore::ReadResult stored = m_secrets.get(QString::fromLatin1(ViewModel::profilesKey));
    if (stored.status != SecretStore::ReadStatus::Found) {
        // A missing item and an unanswering store both leave the state Absent; only this flag
        // tells them apart, so the caller need not treat an unavailable store as empty.
        result.storeUnavailable = stored.status == SecretStore::ReadStatus::Unavailable;
        return result;
    }
    if (auto profiles = profilesFromJson(stored.data, &result.error)) {
        result.state = ListState::Readable;
        result.profiles = *profiles;
    } else {
        result.state = ListState::Unreadable;
    }
    return result;
}

ProfileStore::ListRead ProfileStore::readBackupList() const
{
    ListRead result;
    const std::optional<QString> text = m_settings.string(QString::fromLatin1(ViewModel::userDefaultsProfilesKey));
    if (!text)
        return result;
    const std::optional<QByteArray> bytes = decodeBackupText(*text);
    // Text that is not strict base64 counts as Absent rather than Unreadable, so no error reason
    // is set.
    if (!bytes)
        return result;
    if (auto profiles = profilesFromJson(*bytes, &result.error)) {
        result.state = ListState::Readable;
        result.profiles = *profiles;
    } else {
        result.state = ListState::Unreadable;
    }
    return result;
}

bool ProfileStore::writeSecretList(const QList<ApiProfile> &profiles)
{
    return m_secrets.set(QString::fromLatin1(ViewModel::profilesKey), profilesToJson(profiles),
                         SecretStore::Accessibility::AfterFirstUnlock);
}

void ProfileStore::writeBackupList(const QList<ApiProfile> &profiles)
{
    m_settings.setString(QString::fromLatin1(ViewModel::userDefaultsProfilesKey), backupText(profiles));
}

std::optional<QString> ProfileStore::readSecretText(const QString &key) const
{
    const SecretStore::ReadResult stored = m_secrets.get(key);
    if (stored.status != SecretStore::ReadStatus::Found)
        return std::nullopt;
    // A stateless decoder decodes the whole item in one call, and hasError reports any invalid
    // UTF-8 in it; such an item counts as missing rather than being returned with replacement
    // characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(stored.data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool ProfileStore::writeSecretText(const QString &key, const QString &text,
                                   std::optional<SecretStore::Accessibility> accessibility)
{
    return m_secrets.set(key, text.toUtf8(), accessibility);
}

void ProfileStore::writeSecretTextInBackground(const QString &key, const QString &text)
{
    m_secrets.setInBackground(key, text.toUtf8());
}

bool ProfileStore::removeSecret(const QString &key)
{
    return m_secrets.remove(key);
}

std::optional<QString> ProfileStore::readSetting(const QString &key) const
{
    return m_settings.string(key);
}

void ProfileStore::writeSetting(const QString &key, const QString &value)
{
    m_settings.setString(key, value);
}

void ProfileStore::flushSettings()
{
    m_settings.sync();
}

void ProfileStore::switchSynchronizationOn()
{
    m_secrets.setSynchronizable(true);
}

bool ProfileStore::isSecretStoreAvailable() const
{
    return m_secrets.isAvailable();
}

QString ProfileStore::backupText(const QList<ApiProfile> &profiles)
{
    // Keys live only in the secret store; the copy in the settings file is readable by anyone who
    // can read the file.
    QList<ApiProfile> withoutKeys = profiles;
    for (ApiProfile &profile : withoutKeys)
        profile.apiKey.clear();
    return QString::fromLatin1(profilesToJson(withoutKeys).toBase64());
}

std::optional<QByteArray> ProfileStore::decodeBackupText(const QString &text)
{
    // Padded base64 always has a length that is a multiple of 4, so a length of 3 or 5 is rejected
    // before any decoding.
    if (text.size() % 4 != 0)
        return std::nullopt;
    // After this check every character is ASCII, so the toLatin1 conversion below keeps every
    // character as it is.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool inAlphabet = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                                u == u'+' || u == u'/' || u == u'=';
        if (!inAlphabet)
            return std::nullopt;
    }
    // With AbortOnBase64DecodingErrors, malformed input such as a misplaced '=' gives no value
    // instead of partly decoded bytes.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64Encoding |
                                                                             QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

/*
 * Gives each instance a unique service name, "test.quenfold." followed by a fresh UUID, and a
 * settings.ini inside its own temporary directory. The view model receives both through config(),
 * and tests reach them directly through this class. Secrets go through one keychain store created
 * for that service name. Settings are read and written by opening a new SettingsStore on the file
 * for each call, so a read sees whatever has been synced to disk by then.
 */
#include "ProfileTestEnvironment.h"

#include "platform/SettingsStore.h"

#include <QFile>
#include <QUuid>

namespace {

// The keyring of a test machine busy with a build may take seconds to answer; a test that is about the
// time limit sets its own.
constexpr int kSecretStoreTimeLimitMs = 20000;

} // namespace

ProfileTestEnvironment::ProfileTestEnvironment()
    : m_serviceName(QStringLiteral("test.quenfold.") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_secrets(std::make_unique<KeychainSecretStore>(m_serviceName, kSecretStoreTimeLimitMs))
{}

ProfileTestEnvironment::~ProfileTestEnvironment() = default;

QString ProfileTestEnvironment::serviceName() const
{
    return m_serviceName;
}

QString ProfileTestEnvironment::settingsPath() const
{
    return m_dir.filePath(QStringLiteral("settings.ini"));
}

ViewModelConfig ProfileTestEnvironment::config() const
{
    ViewModelConfig config;
    config.secretServiceName = m_serviceName;
    config.settingsPath = settingsPath();
    // The view model gets the same generous time limit as the direct store here, so both wait
    // equally on a slow keyring.
    config.secretStoreTimeLimitMs = kSecretStoreTimeLimitMs;
    config.useReachabilityMonitor = false;
    return config;
}

SecretStore &ProfileTestEnvironment::secrets()
{
    return *m_secrets;
}

SecretStore::ReadResult ProfileTestEnvironment::secret(const QString &key)
{
    return m_secrets->get(key);
}

bool ProfileTestEnvironment::putSecret(const QString &key, const QByteArray &data)
{
    return m_secrets->set(key, data);
}

std::optional<QString> ProfileTestEnvironment::storedSetting(const QString &key) const
{
    const SettingsStore settings(settingsPath());
    return settings.string(key);
}

void ProfileTestEnvironment::putSetting(const QString &key, const QString &value)
{
    SettingsStore settings(settingsPath());
    settings.setString(key, value);
    // sync() puts the value in the file before the store goes away, so a view model or a later
    // storedSetting() reads it.
    settings.sync();
}

QByteArray ProfileTestEnvironment::settingsFileBytes() const
{
    QFile file(settingsPath());
    // A settings file that has not been written yet gives empty bytes rather than an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

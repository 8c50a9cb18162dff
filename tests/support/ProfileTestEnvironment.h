#pragma once

#include "platform/KeychainSecretStore.h"
#include "viewmodel/ViewModel.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A private place for one test's profiles: its own secret-store service name in the session's
// Secret Service and its own settings file, so no test meets another's items or a user's.
class ProfileTestEnvironment final
{
public:
    ProfileTestEnvironment();
    ~ProfileTestEnvironment();
    ProfileTestEnvironment(const ProfileTestEnvironment &) = delete;
    ProfileTestEnvironment &operator=(const ProfileTestEnvironment &) = delete;

    QString serviceName() const;
    QString settingsPath() const;
    // A view model configuration over this environment, without a reachability monitor.
    ViewModelConfig config() const;

    // Direct access to the same secret items the view model uses.
    SecretStore &secrets();
    SecretStore::ReadResult secret(const QString &key);
    bool putSecret(const QString &key, const QByteArray &data);

    // The settings file read afresh from disk.
    std::optional<QString> storedSetting(const QString &key) const;
    void putSetting(const QString &key, const QString &value);
    QByteArray settingsFileBytes() const;

private:
    QTemporaryDir m_dir;
    QString m_serviceName;
    std::unique_ptr<KeychainSecretStore> m_secrets;
};

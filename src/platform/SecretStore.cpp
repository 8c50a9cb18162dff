/*
 * Gives the optional store features a fallback: a background write is a plain synchronous set, and
 * synchronisation and access groups are ignored.
 */
#include "platform/SecretStore.h"

SecretStore::~SecretStore() = default;

void SecretStore::setInBackground(const QString &key, const QByteArray &data)
{
    set(key, data);
}

void SecretStore::setSynchronizable(bool enabled)
{
    Q_UNUSED(enabled);
}

void SecretStore::setAccessGroup(const std::optional<QString> &group)
{
    Q_UNUSED(group);
}

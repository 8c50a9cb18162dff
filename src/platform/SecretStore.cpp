#include "platform/SecretStore.h"

SecretStore::~SecretStore() = default;

void SecretStore::setSynchronizable(bool enabled)
{
    Q_UNUSED(enabled);
}

void SecretStore::setAccessGroup(const std::optional<QString> &group)
{
    Q_UNUSED(group);
}

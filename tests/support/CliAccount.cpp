/*
 * Starts a test server, then stores a profile "Main" for its base URL and selects it.
 */
#include "CliAccount.h"

#include "model/ApiProfile.h"

CliAccount::CliAccount(const QString &binary, const QJsonObject &seed, const QString &apiKey)
    : server(seed), cli(binary, env)
{
    const ApiProfile profile = ApiProfile::create(QStringLiteral("Main"), apiKey, server.baseUrlText());
    stored = CliRunner::storeProfiles(env, {profile}, profile.id);
}

#pragma once

#include "CliRunner.h"
#include "ProfileTestEnvironment.h"
#include "TestServer.h"

#include <QJsonObject>
#include <QString>

// What a quenfold-cli test starts from: its own test server with `seed`, private profiles, and one
// profile "Main" with `apiKey` on that server, stored and selected as the window leaves them.
struct CliAccount
{
    CliAccount(const QString &binary, const QJsonObject &seed, const QString &apiKey);
    CliAccount(const CliAccount &) = delete;
    CliAccount &operator=(const CliAccount &) = delete;

    TestServer server;
    ProfileTestEnvironment env;
    CliRunner cli;
    // The profile reached the secret store.
    bool stored = false;
};

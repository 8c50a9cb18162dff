#pragma once

#include "model/ApiProfile.h"

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class ProfileTestEnvironment;

// Runs the real quenfold-cli binary on one test's profiles: its secret-store service name and a
// private configuration directory, so it never reads a user's profiles or another test's.
class CliRunner final
{
public:
    struct Result
    {
        // -1 when the process did not start or did not end.
        int exitCode = -1;
        QByteArray out;
        QByteArray err;

        QStringList outLines() const;
        // What a failed comparison prints.
        QString describe() const;
    };

    CliRunner(const QString &binary, const ProfileTestEnvironment &env);

    // Runs the binary with `arguments`, `input` on its standard input (closed after it).
    Result run(const QStringList &arguments, const QByteArray &input = {}) const;
    // Runs a /bin/sh script in which "$CLI" is the binary.
    Result runShell(const QString &script) const;

    QString binary() const;

    // Stores `profiles` (with their keys) and the selection in the environment's secret store, as the
    // window leaves them.
    static bool storeProfiles(ProfileTestEnvironment &env, const QList<ApiProfile> &profiles, const QUuid &selected);

private:
    Result runProcess(const QString &program, const QStringList &arguments, const QByteArray &input) const;

    QString m_binary;
    QTemporaryDir m_configHome;
    QProcessEnvironment m_environment;
};

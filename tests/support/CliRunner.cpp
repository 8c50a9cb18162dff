/*
 * Runs the command-line binary, or a /bin/sh script that reaches it as "$CLI", as a child process
 * whose environment points at one test's secret-store service and a private configuration
 * directory. Each run is synchronous: it starts the process, writes any input, closes standard
 * input, waits for the end, and collects both output streams and the exit code. storeProfiles
 * writes the profile list and the selection into that same secret store, ahead of a run that reads
 * them.
 */
#include "CliRunner.h"

#include "ProfileTestEnvironment.h"
#include "viewmodel/ProfileStore.h"
#include "viewmodel/ViewModel.h"

#include <QProcess>

QStringList CliRunner::Result::outLines() const
{
    // Splits on newlines and drops the one empty entry that a final newline leaves, so "a\nb\n"
    // gives ["a", "b"] and empty output gives no lines at all.
    QStringList lines = QString::fromUtf8(out).split(u'\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString CliRunner::Result::describe() const
{
    // Each stream is cut to its first 4000 bytes, so that a failure message stays readable.
    return QStringLiteral("exit %1\n--- stdout ---\n%2\n--- stderr ---\n%3")
        .arg(exitCode)
        .arg(QString::fromUtf8(out.left(4000)), QString::fromUtf8(err.left(4000)));
}

CliRunner::CliRunner(const QString &binary, const ProfileTestEnvironment &env)
    : m_binary(binary), m_environment(QProcessEnvironment::systemEnvironment())
{
    // The service name and configuration home are the only links to the test's profiles; the child
    // sees nothing else of them.
    m_environment.insert(QStringLiteral("QUENFOLD_SECRET_SERVICE"), env.serviceName());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configHome.path());
    m_environment.insert(QStringLiteral("CLI"), m_binary);
    // Plain C texts, so the tests read the same words and numbers on every machine.
    m_environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // LANGUAGE is removed as well, because it can choose message languages ahead of LC_ALL.
    m_environment.remove(QStringLiteral("LANGUAGE"));
}

bool CliRunner::storeProfiles(ProfileTestEnvironment &env, const QList<ApiProfile> &profiles, const QUuid &selected)
{
    // The && stops at the first failed write, so the selection is not written when the profile
    // list could not be.
    return env.putSecret(QString::fromLatin1(ViewModel::profilesKey), profilesToJson(profiles)) &&
           env.putSecret(QString::fromLatin1(ProfileStore::selectedProfileIdKey), uuidText(selected).toUtf8());
}

QString CliRunner::binary() const
{
    return m_binary;
}

CliRunner::Result CliRunner::run(const QStringList &arguments, const QByteArray &input) const
{
    return runProcess(m_binary, arguments, input);
}

CliRunner::Result CliRunner::runShell(const QString &script) const
{
    return runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, {});
}

CliRunner::Result CliRunner::runProcess(const QString &program, const QStringList &arguments,
                                        const QByteArray &input) const
{
    Result result;
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(program, arguments);
    // A failed start returns the default result: exitCode -1 and no output.
    if (!process.waitForStarted(10000))
        return result;
    if (!input.isEmpty())
        process.write(input);
    // Closing standard input even when there is no input lets a binary that reads until end of
    // input finish instead of waiting.
    process.closeWriteChannel();
    // A guard against a hung process, not a measure of speed.
    if (!process.waitForFinished(240000)) {
        // After a kill, the output gathered so far is kept for describe(), but exitCode stays -1.
        process.kill();
        process.waitForFinished(5000);
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // A crash also leaves exitCode at -1; only a normal exit reports its code.
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

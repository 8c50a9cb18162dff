#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>

// What the command line asked for: the global options, the command ("files list"), its options and
// its arguments. Help is known at every level (the tool, a group such as "files", a command).
class CommandLine final
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    enum class Outcome { run, help, version, usageError };

    Outcome outcome = Outcome::usageError;
    // The help or version text to print, or what was wrong with the arguments.
    QString text;
    // The command as typed, e.g. {"files", "list"}; empty for the tool itself.
    QStringList command;
    QString profile;
    bool json = false;
    bool verbose = false;
    // The command's own arguments, in order.
    QStringList arguments;

    static CommandLine parse(const QStringList &arguments);
    static QString versionText();

    bool isSet(const QString &option) const;
    QString value(const QString &option) const;
    QStringList values(const QString &option) const;
    // "files list", for messages.
    QString commandName() const;

private:
    QHash<QString, QStringList> m_options;
};

#pragma once

#include <QString>
#include <QStringList>

// What the command line asked for. Read before any window exists, so --help and --version work
// without a display.
struct CommandLineOptions
{
    bool showHelp = false;
    bool showVersion = false;
    // Start against a local stand-in service with sample data.
    bool demo = false;
    // Set when the arguments could not be read; the text names the problem.
    QString error;

    static CommandLineOptions parse(const QStringList &arguments);
    static QString helpText();
    static QString versionText();
};

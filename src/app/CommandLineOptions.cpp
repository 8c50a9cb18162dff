/*
 * Reads the program's arguments into CommandLineOptions before any window exists. Single-dash Qt
 * options, together with the value that follows those known to take one, are filtered out. The
 * rest goes to QCommandLineParser, and any positional argument counts as an error. The help and
 * version texts are fixed strings, and the help text is written out by hand rather than generated
 * by the parser.
 */
#include "app/CommandLineOptions.h"

#include "app/AppInfo.h"

#include <QCommandLineParser>

namespace {

// helpText repeats these descriptions as fixed text, so a change here belongs there too.
void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Manage the files and vector stores of OpenAI API accounts and compatible services."));
    parser.addOption(
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")));
    parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                        QStringLiteral("Show the version and exit.")));
    parser.addOption(
        QCommandLineOption(QStringLiteral("demo"), QStringLiteral("Start with sample data from a local service.")));
}

} // namespace

CommandLineOptions CommandLineOptions::parse(const QStringList &arguments)
{
    CommandLineOptions options;
    QCommandLineParser parser;
    describe(parser);
    // Qt's own options (-platform, -style and the like) are taken by QApplication afterwards.
    const QStringList ours = [&] {
        QStringList kept;
        // Index 0 is the program name and is always kept. For example, app -style fusion --demo
        // keeps app and --demo, and skips both -style and fusion.
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            const QString &argument = arguments[i];
            if (i > 0 && argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QStringLiteral("--"))) {
                static const QStringList qtOptionsWithValue = {
                    QStringLiteral("-platform"),     QStringLiteral("-style"),
                    QStringLiteral("-display"),      QStringLiteral("-qwindowgeometry"),
                    QStringLiteral("-qwindowtitle"), QStringLiteral("-qwindowicon")};
                if (qtOptionsWithValue.contains(argument)) {
                    ++i;
                    continue;
                }
                // Every other single-dash argument is left for QApplication; only -h and -v pass
                // through to the parser.
                if (argument != QStringLiteral("-h") && argument != QStringLiteral("-v"))
                    continue;
            }
            kept.append(argument);
        }
        return kept;
    }();
    // An unknown long option such as --foo fails here, with the parser's own error text.
    if (!parser.parse(ours)) {
        options.error = parser.errorText();
        return options;
    }
    // The parser accepts positional arguments, so they are rejected here, naming only the first
    // one.
    if (!parser.positionalArguments().isEmpty()) {
        options.error =
            QStringLiteral("Unexpected argument '") + parser.positionalArguments().first() + QLatin1Char('\'');
        return options;
    }
    options.showHelp = parser.isSet(QStringLiteral("help"));
    options.showVersion = parser.isSet(QStringLiteral("version"));
    options.demo = parser.isSet(QStringLiteral("demo"));
    return options;
}

QString CommandLineOptions::helpText()
{
    return QStringLiteral("Usage: quenfold [options]\n"
                          "Manage the files and vector stores of OpenAI API accounts and compatible services.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     Show this help and exit.\n"
                          "  -v, --version  Show the version and exit.\n"
                          "  --demo         Start with sample data from a local service.\n"
                          "\n"
                          "Keys in the file table:\n"
                          "  F5, Ctrl+R           Reload the files shown (account files or the selected store).\n"
                          "  Ctrl+A               Select all listed files.\n"
                          "  Ctrl+D, Escape       Clear the selection.\n"
                          "  Delete, Backspace    Delete the selected files (in a store: remove them from it).\n"
                          "  Up, Down, Shift      Move and extend the selection; typing a name selects that file.\n");
}

QString CommandLineOptions::versionText()
{
    // Joins the short version and the build number with a dash, for example 1.0-1 when both
    // fallbacks apply.
    return QStringLiteral("Quenfold ") + AppInfo::shortVersion() + QLatin1Char('-') + AppInfo::buildNumber();
}

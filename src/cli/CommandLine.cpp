/*
 * Parses the tool's arguments in up to three passes and builds the matching help texts, both
 * driven by one static table of commands and their options. A first parser reads the global
 * options up to the command group, a second reads the group's action, and a third parses the
 * chosen command's own options and arguments; the global options are merged from every pass. Each
 * error or help request returns early with a CommandLine whose outcome tells the caller what to
 * print, while a run result carries the command, its arguments and the command options that were
 * set.
 */
#include "cli/CommandLine.h"

#include "cli/Console.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <vector>

namespace {

// One option as given to QCommandLineParser and shown in help; name is the long name without
// dashes.
struct OptionSpec
{
    const char *name;
    // Empty for a flag.
    const char *valueName;
    const char *description;
};

// One row of the command table; the min and max counts bound the positional arguments after the
// command.
struct CommandSpec
{
    const char *group;
    // Empty for a command without a group (profiles).
    const char *action;
    const char *syntax;
    const char *description;
    std::vector<OptionSpec> options;
    int minArguments;
    // -1: any number.
    int maxArguments;
};

// The table parse and every help text read from, so a row here is both accepted and listed, in
// this order. A group counts as needing an action when any of its rows has a non-empty action;
// "profiles" has none, so it is run with an empty action.
const std::vector<CommandSpec> &commandSpecs()
{
    static const std::vector<CommandSpec> specs{
        {"profiles",
         "",
         "",
         QT_TRANSLATE_NOOP("CommandLine", "List the profiles: id, name and base URL (never keys)."),
         {},
         0,
         0},
        {"files",
         "list",
         "",
         QT_TRANSLATE_NOOP("CommandLine",
                           "List every file of the account, one per line: id, name, purpose, size, created."),
         {{"purpose", "P", QT_TRANSLATE_NOOP("CommandLine", "Only files of this purpose.")},
          {"filter", "TEXT", QT_TRANSLATE_NOOP("CommandLine", "Only files whose name or id contains TEXT.")},
          {"not-in-any-store", "", QT_TRANSLATE_NOOP("CommandLine", "Only files attached to no vector store.")}},
         0,
         0},
        {"files",
         "delete",
         "ID...|-",
         QT_TRANSLATE_NOOP("CommandLine", "Delete files from the account; '-' reads the ids from standard input, one "
                                          "per line (JSON lines of 'files list --json' too)."),
         {{"dry-run", "", QT_TRANSLATE_NOOP("CommandLine", "Print the ids that would be deleted; delete nothing.")},
          {"yes", "", QT_TRANSLATE_NOOP("CommandLine", "Do not ask for confirmation on a terminal.")}},
         1,
         -1},
        {"files",
         "upload",
         "PATH...",
         QT_TRANSLATE_NOOP("CommandLine", "Upload files to the account, or into a vector store with --store."),
         {{"purpose", "P",
           QT_TRANSLATE_NOOP("CommandLine", "The purpose of the uploaded files (default: assistants).")},
          {"store", "ID", QT_TRANSLATE_NOOP("CommandLine", "Upload into this vector store.")}},
         1,
         -1},
        {"stores",
         "list",
         "",
         QT_TRANSLATE_NOOP("CommandLine", "List the vector stores: id, name, created."),
         {},
         0,
         0},
        {"stores",
         "files",
         "ID",
         QT_TRANSLATE_NOOP("CommandLine", "List the files of a vector store: id, status, size, created."),
         {{"status", "S",
           QT_TRANSLATE_NOOP("CommandLine", "Only files of this status: in_progress, completed, failed, cancelled.")}},
         1,
         1},
        {"stores",
         "add",
         "ID FILE_ID...|-",
         QT_TRANSLATE_NOOP("CommandLine", "Attach account files to a vector store; '-' reads the file ids from "
                                          "standard input."),
         {},
         2,
         -1},
        {"stores",
         "create",
         "NAME",
         QT_TRANSLATE_NOOP("CommandLine", "Create a vector store, with account files attached given --file."),
         {{"file", "ID", QT_TRANSLATE_NOOP("CommandLine", "Attach this account file (repeatable).")}},
         1,
         1},
        {"stores", "rename", "ID NAME", QT_TRANSLATE_NOOP("CommandLine", "Rename a vector store."), {}, 2, 2},
        {"stores",
         "delete",
         "ID",
         QT_TRANSLATE_NOOP("CommandLine", "Delete a vector store; with --with-files its files too."),
         {{"with-files", "",
           QT_TRANSLATE_NOOP("CommandLine",
                             "Also delete the store's files from the account, except those another store holds.")},
          {"yes", "", QT_TRANSLATE_NOOP("CommandLine", "Do not ask for confirmation on a terminal.")}},
         1,
         1},
        {"stores",
         "search",
         "ID QUERY",
         QT_TRANSLATE_NOOP("CommandLine", "Search a vector store: file id, name, score and the best chunk."),
         {{"max", "N", QT_TRANSLATE_NOOP("CommandLine", "At most N results, 1 to 50 (default 10).")}},
         2,
         2},
    };
    return specs;
}

// Options accepted at every level (before the group, after it, and after the command); takeGlobals
// collects them from each pass.
const std::vector<OptionSpec> &globalOptionSpecs()
{
    static const std::vector<OptionSpec> specs{
        {"profile", "NAME|ID",
         QT_TRANSLATE_NOOP("CommandLine", "The profile to use (default: the one selected in Quenfold).")},
        {"json", "", QT_TRANSLATE_NOOP("CommandLine", "Print data as JSON lines, one object per line.")},
        {"verbose", "", QT_TRANSLATE_NOOP("CommandLine", "Print the diagnostic log on standard error.")},
    };
    return specs;
}

// QT_TRANSLATE_NOOP above only marks the literals for extraction under the "CommandLine" context;
// the lookup happens here at run time, so that context must match.
QString translated(const char *text)
{
    return QCoreApplication::translate("CommandLine", text);
}

// A non-empty valueName makes the option take a value; an empty one makes it a flag.
QCommandLineOption optionOf(const OptionSpec &spec)
{
    const QString name = QString::fromLatin1(spec.name);
    if (*spec.valueName)
        return QCommandLineOption(name, translated(spec.description), QString::fromLatin1(spec.valueName));
    return QCommandLineOption(name, translated(spec.description));
}

void addCommonOptions(QCommandLineParser &parser)
{
    // Makes "-json" mean the same as "--json". Help is registered as an ordinary option rather
    // than Qt's help option, so parse() only records it and the help text is built here.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionSpec &spec : globalOptionSpecs())
        parser.addOption(optionOf(spec));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                        QCoreApplication::translate("CommandLine", "Show this help.")));
}

// An empty command names the tool itself, e.g. "<program> --help"; "files" gives "<program> files
// --help".
QString usageHint(const QString &command)
{
    const QString full = command.isEmpty() ? Console::programName() : Console::programName() + u' ' + command;
    return QCoreApplication::translate("CommandLine", "Run '%1 --help' for help.").arg(full);
}

// An empty group lists every command, otherwise only that group's rows, in table order.
QString commandsOf(const QString &group)
{
    QString text;
    for (const CommandSpec &spec : commandSpecs()) {
        const QString name = QString::fromLatin1(spec.group);
        if (!group.isEmpty() && name != group)
            continue;
        QString usage = name;
        if (*spec.action)
            usage += u' ' + QString::fromLatin1(spec.action);
        if (*spec.syntax)
            usage += u' ' + QString::fromLatin1(spec.syntax);
        // Each row is two spaces, the usage padded to 30 columns, then the description. For
        // example, "files delete ID...|-" is 20 characters and gets 10 spaces; leftJustified does
        // not cut a longer usage, it only pushes the description further right.
        text += QStringLiteral("  ") + usage.leftJustified(30) + u' ' + translated(spec.description) + u'\n';
    }
    return text;
}

QString optionLine(const OptionSpec &spec)
{
    QString usage = QStringLiteral("--") + QString::fromLatin1(spec.name);
    if (*spec.valueName)
        usage += u' ' + QString::fromLatin1(spec.valueName);
    return QStringLiteral("  ") + usage.leftJustified(30) + u' ' + translated(spec.description) + u'\n';
}

// Help and version are added by hand, since neither is in globalOptionSpecs: help is registered
// separately and version exists only on the top-level parser.
QString globalOptionsText()
{
    QString text;
    for (const OptionSpec &spec : globalOptionSpecs())
        text += optionLine(spec);
    text += QStringLiteral("  ") + QStringLiteral("-h, --help").leftJustified(30) + u' ' +
            QCoreApplication::translate("CommandLine", "Show help (also after any command).") + u'\n';
    text += QStringLiteral("  ") + QStringLiteral("--version").leftJustified(30) + u' ' +
            QCoreApplication::translate("CommandLine", "Show the version.") + u'\n';
    return text;
}

QString exitStatusText()
{
    return QCoreApplication::translate("CommandLine",
                                       "Exit status: 0 success, 1 some items failed or the service could not be "
                                       "reached, 2 usage or configuration error.") +
           u'\n';
}

QString toolHelp()
{
    return QCoreApplication::translate("CommandLine", "Usage: %1 [--profile NAME|ID] [--json] [--verbose] COMMAND ...")
               .arg(Console::programName()) +
           QStringLiteral("\n\n") +
           QCoreApplication::translate("CommandLine",
                                       "Manages the files and vector stores of Quenfold's profiles from a terminal. "
                                       "The API keys stay in the Secret Service.") +
           QStringLiteral("\n\n") + QCoreApplication::translate("CommandLine", "Commands:") + u'\n' + commandsOf({}) +
           u'\n' + QCoreApplication::translate("CommandLine", "Options:") + u'\n' + globalOptionsText() + u'\n' +
           exitStatusText();
}

QString groupHelp(const QString &group)
{
    return QCoreApplication::translate("CommandLine", "Usage: %1 %2 COMMAND ...").arg(Console::programName(), group) +
           QStringLiteral("\n\n") + QCoreApplication::translate("CommandLine", "Commands:") + u'\n' +
           commandsOf(group) + u'\n' + usageHint(group + QStringLiteral(" COMMAND"));
}

// The command's own options are listed before the global ones. There is no --version row, because
// the command-level parser does not accept it.
QString commandHelp(const CommandSpec &spec)
{
    QString name = QString::fromLatin1(spec.group);
    if (*spec.action)
        name += u' ' + QString::fromLatin1(spec.action);
    QString usage = Console::programName() + QStringLiteral(" [options] ") + name;
    if (*spec.syntax)
        usage += u' ' + QString::fromLatin1(spec.syntax);
    QString text = QCoreApplication::translate("CommandLine", "Usage: %1").arg(usage) + QStringLiteral("\n\n") +
                   translated(spec.description) + QStringLiteral("\n\n") +
                   QCoreApplication::translate("CommandLine", "Options:") + u'\n';
    for (const OptionSpec &option : spec.options)
        text += optionLine(option);
    for (const OptionSpec &option : globalOptionSpecs())
        text += optionLine(option);
    text += QStringLiteral("  ") + QStringLiteral("-h, --help").leftJustified(30) + u' ' +
            QCoreApplication::translate("CommandLine", "Show this help.") + u'\n';
    return text + u'\n' + exitStatusText();
}

// The hint names the level the error happened at, so a bad "files list" option points to "files
// list --help".
CommandLine usageError(const QString &problem, const QString &command)
{
    CommandLine result;
    result.outcome = CommandLine::Outcome::usageError;
    result.text = problem + u'\n' + usageHint(command);
    return result;
}

// json and verbose are OR-ed, so a flag given in an earlier pass is not cleared by a later one,
// while a later --profile replaces an earlier one.
void takeGlobals(const QCommandLineParser &parser, CommandLine *result)
{
    if (parser.isSet(QStringLiteral("profile")))
        result->profile = parser.value(QStringLiteral("profile"));
    result->json = result->json || parser.isSet(QStringLiteral("json"));
    result->verbose = result->verbose || parser.isSet(QStringLiteral("verbose"));
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    // The tool's own options come before the command; everything from the command on is the
    // command's, where the same global options are accepted again.
    QCommandLineParser top;
    addCommonOptions(top);
    // Only the top-level parser knows --version, so "files --version" fails as an unknown option.
    top.addOption(QCommandLineOption(QStringLiteral("version"), translated("Show the version.")));
    // Option parsing stops at the first positional argument. For "--json files list --purpose x",
    // top reads --json, and rest becomes files, list, --purpose and x for the later passes.
    top.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!top.parse(arguments))
        return usageError(top.errorText(), {});

    CommandLine result;
    takeGlobals(top, &result);
    QStringList rest = top.positionalArguments();
    // With no command, only --help or --version can make a valid call.
    if (rest.isEmpty()) {
        if (top.isSet(QStringLiteral("help"))) {
            result.outcome = Outcome::help;
            result.text = toolHelp();
        } else if (top.isSet(QStringLiteral("version"))) {
            result.outcome = Outcome::version;
            result.text = versionText();
        } else {
            return usageError(translated("No command given."), {});
        }
        return result;
    }
    // For example, "--help files" is rejected; "files --help" is the accepted form.
    if (top.isSet(QStringLiteral("help")) || top.isSet(QStringLiteral("version")))
        return usageError(translated("--help and --version take no command; put --help after the command."), {});

    const QString group = rest.takeFirst();
    const bool knownGroup = std::any_of(commandSpecs().cbegin(), commandSpecs().cend(),
                                        [&](const CommandSpec &spec) { return group == QLatin1String(spec.group); });
    if (!knownGroup)
        return usageError(translated("Unknown command '%1'.").arg(group), {});

    QString action;
    // A group with actions goes through a second parser, so global options may also sit between
    // the group and the action.
    const bool grouped = std::any_of(commandSpecs().cbegin(), commandSpecs().cend(), [&](const CommandSpec &spec) {
        return group == QLatin1String(spec.group) && *spec.action;
    });
    if (grouped) {
        QCommandLineParser groupParser;
        addCommonOptions(groupParser);
        groupParser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
        // QCommandLineParser treats the first element as the program name, so it is put back in
        // front of the remaining words.
        if (!groupParser.parse(QStringList{arguments.constFirst()} + rest))
            return usageError(groupParser.errorText(), group);
        takeGlobals(groupParser, &result);
        rest = groupParser.positionalArguments();
        // "files --help" prints the group's help; "files" alone is an error.
        if (rest.isEmpty()) {
            if (!groupParser.isSet(QStringLiteral("help")))
                return usageError(translated("'%1' needs a command.").arg(group), group);
            result.outcome = Outcome::help;
            result.text = groupHelp(group);
            return result;
        }
        action = rest.takeFirst();
    }
    // For "profiles", action stays empty and matches that row's empty action.
    const auto spec = std::find_if(commandSpecs().cbegin(), commandSpecs().cend(), [&](const CommandSpec &candidate) {
        return group == QLatin1String(candidate.group) && action == QLatin1String(candidate.action);
    });
    if (spec == commandSpecs().cend())
        return usageError(translated("Unknown command '%1 %2'.").arg(group, action), group);

    result.command = QStringList{group};
    if (!action.isEmpty())
        result.command.append(action);
    // This parser keeps the default mode, so options may follow arguments, as in "files delete a
    // --yes b".
    QCommandLineParser parser;
    addCommonOptions(parser);
    for (const OptionSpec &option : spec->options)
        parser.addOption(optionOf(option));
    // Options from another command fail here, e.g. --store given to "files list".
    if (!parser.parse(QStringList{arguments.constFirst()} + rest))
        return usageError(parser.errorText(), result.commandName());
    takeGlobals(parser, &result);
    // Checked before the argument count, so "files delete --help" prints help even with no ids.
    if (parser.isSet(QStringLiteral("help"))) {
        result.outcome = Outcome::help;
        result.text = commandHelp(*spec);
        return result;
    }
    result.arguments = parser.positionalArguments();
    const auto count = int(result.arguments.size());
    // A maximum of -1 leaves the count unbounded. For example, "stores rename ID" has a count of
    // 1, below the minimum of 2, and reports "Usage: stores rename ID NAME".
    if (count < spec->minArguments || (spec->maxArguments >= 0 && count > spec->maxArguments)) {
        const QString syntax = QString::fromLatin1(spec->syntax);
        return usageError(syntax.isEmpty() ? translated("'%1' takes no arguments.").arg(result.commandName())
                                           : translated("Usage: %1 %2").arg(result.commandName(), syntax),
                          result.commandName());
    }
    // Only the command's own options are stored. A flag maps to an empty list, so isSet works
    // through contains; an option with a value keeps every value given, so a repeated --file is
    // kept whole.
    for (const OptionSpec &option : spec->options) {
        const QString name = QString::fromLatin1(option.name);
        if (parser.isSet(name))
            result.m_options.insert(name, *option.valueName ? parser.values(name) : QStringList());
    }
    result.outcome = Outcome::run;
    return result;
}

QString CommandLine::versionText()
{
    return Console::programName() + u' ' + QStringLiteral(QUENFOLD_VERSION) + u'-' +
           QStringLiteral(QUENFOLD_BUILD_NUMBER);
}

bool CommandLine::isSet(const QString &option) const
{
    return m_options.contains(option);
}

QString CommandLine::value(const QString &option) const
{
    const QStringList all = m_options.value(option);
    // The last value wins: "--max 5 --max 20" gives "20".
    return all.isEmpty() ? QString() : all.constLast();
}

QStringList CommandLine::values(const QString &option) const
{
    return m_options.value(option);
}

QString CommandLine::commandName() const
{
    // Joins the words with spaces, so "profiles" alone gives "profiles".
    return command.join(u' ');
}

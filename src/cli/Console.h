#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The terminal side of the tool: data lines go to standard output, messages and progress to standard
// error, so a pipeline only ever sees data. Every line is written and flushed at once.
class Console final
{
public:
    Console() = delete;

    // One line of data on standard output.
    static void data(const QString &line);
    // One message line on standard error, after the program's name.
    static void message(const QString &line);
    // A line on standard error as it is (follow-up lines of a message, summaries).
    static void note(const QString &line);
    // Redraws the progress line on standard error (a terminal only); an empty text clears it.
    static void progress(const QString &text);

    static bool isInputTerminal();
    static bool isErrorTerminal();

    // Every line of standard input, without line ends.
    static QStringList readInputLines();
    // Asks a yes/no question on the terminal: from standard input when it is the terminal, otherwise
    // from the controlling terminal. None when there is no terminal to ask on.
    static std::optional<bool> confirm(const QString &question, bool inputIsTerminal);

    static QString programName();
};

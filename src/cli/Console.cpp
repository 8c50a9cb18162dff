/*
 * Writes data lines to standard output and messages, notes and progress to standard error, each
 * encoded with the local 8-bit codec and flushed at once. One file-level flag records whether a
 * progress line, written without a newline, is on screen. Every writer to standard error clears
 * that line first, so messages start at column zero. Input is read byte by byte with fgetc, both
 * for piped id lists and for yes/no answers.
 */
#include "cli/Console.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void writeLine(std::FILE *stream, const QString &line)
{
    const QByteArray bytes = line.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// Whether a progress line is on screen and needs clearing before the next message.
bool s_progressShown = false;

void clearProgress()
{
    if (!s_progressShown)
        return;
    // The carriage return moves to column zero and ESC[K erases to the end of the line, which
    // wipes the progress text.
    std::fputs("\r\033[K", stderr);
    s_progressShown = false;
}

std::optional<QString> readAnswer(std::FILE *stream)
{
    std::string line;
    int c = 0;
    while ((c = std::fgetc(stream)) != EOF && c != '\n')
        line.push_back(char(c));
    // Only end of input with nothing read yields none; a final answer without a newline still
    // counts.
    if (c == EOF && line.empty())
        return std::nullopt;
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size())).trimmed();
}

} // namespace

void Console::data(const QString &line)
{
    writeLine(stdout, line);
}

void Console::message(const QString &line)
{
    clearProgress();
    writeLine(stderr, programName() + QStringLiteral(": ") + line);
}

void Console::note(const QString &line)
{
    clearProgress();
    writeLine(stderr, line);
}

void Console::progress(const QString &text)
{
    // When standard error is a file or a pipe, nothing is written, not even the clearing escape
    // sequence.
    if (!isErrorTerminal())
        return;
    clearProgress();
    // An empty text only clears the line; FileCommands::finish uses this to remove a bar.
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    s_progressShown = true;
}

bool Console::isInputTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

bool Console::isErrorTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

QStringList Console::readInputLines()
{
    QStringList lines;
    std::string line;
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF) {
        if (c == '\n') {
            lines.append(QString::fromLocal8Bit(line.data(), qsizetype(line.size())));
            line.clear();
        } else {
            line.push_back(char(c));
        }
    }
    // Text after the last newline is kept, and no empty line is added after a final newline:
    // "a\nb" and "a\nb\n" both give two lines.
    if (!line.empty())
        lines.append(QString::fromLocal8Bit(line.data(), qsizetype(line.size())));
    return lines;
}

std::optional<bool> Console::confirm(const QString &question, bool inputIsTerminal)
{
    // When standard input carries piped ids, the answer is read from /dev/tty instead. A failed
    // open means there is no terminal, and the result is none. Only that opened stream is closed
    // afterwards.
    std::FILE *answers = inputIsTerminal ? stdin : std::fopen("/dev/tty", "r");
    if (!answers)
        return std::nullopt;
    clearProgress();
    const QByteArray prompt = (question + QStringLiteral(" [y/N] ")).toLocal8Bit();
    std::fwrite(prompt.constData(), 1, size_t(prompt.size()), stderr);
    std::fflush(stderr);
    const std::optional<QString> answer = readAnswer(answers);
    if (answers != stdin)
        std::fclose(answers);
    if (!answer)
        return false;
    // Accepts the translated "y" as well as "y" or "yes" in any case. Anything else, including an
    // empty line or end of input, counts as no.
    const QString yes = QCoreApplication::translate("Console", "y", "the answer that confirms a yes/no question");
    return answer->compare(yes, Qt::CaseInsensitive) == 0 ||
           answer->compare(QStringLiteral("y"), Qt::CaseInsensitive) == 0 ||
           answer->compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0;
}

QString Console::programName()
{
    return QStringLiteral("quenfold-cli");
}

/*
 * Turns argument or input lines into a deduplicated list of ids, stopping at the first bad line
 * and describing it in problem. read picks the source: a lone "-" means standard input, which must
 * not be a terminal, and a "-" mixed with other ids is refused. fromLines trims each line, skips
 * blank ones, takes the string "id" out of lines that are JSON objects and checks each id.
 */
#include "cli/IdInput.h"

#include "cli/Console.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

bool isUsableId(const QString &id)
{
    // Rejects empty ids and any id longer than 512 characters. Any whitespace or control character
    // inside also rejects it, so "file abc" is not an id.
    if (id.isEmpty() || id.size() > IdInput::maxIdLength)
        return false;
    return std::none_of(id.cbegin(), id.cend(),
                        [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

} // namespace

bool IdInput::fromLines(const QStringList &lines, QStringList *ids, QString *problem)
{
    QSet<QString> seen;
    for (const QString &raw : lines) {
        QString id = raw.trimmed();
        if (id.isEmpty())
            continue;
        // Only lines starting with '{' are parsed as JSON; "file-1" is taken literally.
        if (id.startsWith(u'{')) {
            const QJsonDocument document = QJsonDocument::fromJson(id.toUtf8());
            const QJsonValue value = document.object().value(QStringLiteral("id"));
            if (!document.isObject() || !value.isString()) {
                *problem = tr("A JSON line without a string \"id\": %1").arg(id.left(80));
                return false;
            }
            id = value.toString();
        }
        // Ids taken from JSON lines go through the same check as plain ones.
        if (!isUsableId(id)) {
            *problem = tr("Not an id: '%1'").arg(id.left(80));
            return false;
        }
        // The first occurrence wins. New ids are appended after whatever *ids already holds.
        if (seen.contains(id))
            continue;
        seen.insert(id);
        ids->append(id);
    }
    return true;
}

bool IdInput::read(const QStringList &arguments, QStringList *ids, bool *fromInput, QString *problem)
{
    *fromInput = arguments == QStringList{QStringLiteral("-")};
    if (!*fromInput && arguments.contains(QStringLiteral("-"))) {
        *problem = tr("'-' reads the ids from standard input and cannot be mixed with ids.");
        return false;
    }
    if (*fromInput && Console::isInputTerminal()) {
        *problem = tr("'-' reads the ids from standard input, which is a terminal; pipe them in.");
        return false;
    }
    return fromLines(*fromInput ? Console::readInputLines() : arguments, ids, problem);
}

#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The ids a command works on, from its arguments or, for a lone "-", from standard input one per
// line. A line holding a JSON object (as 'files list --json' prints) gives its "id". Empty lines are
// skipped and repeated ids kept once, in their first place.
class IdInput final
{
    Q_DECLARE_TR_FUNCTIONS(IdInput)

public:
    IdInput() = delete;

    // False, with the reason, when an id cannot be one (blank inside, control characters, too long)
    // or a JSON line has no id.
    static bool read(const QStringList &arguments, QStringList *ids, bool *fromInput, QString *problem);
    // The same for lines already read.
    static bool fromLines(const QStringList &lines, QStringList *ids, QString *problem);

    static constexpr qsizetype maxIdLength = 512;
};

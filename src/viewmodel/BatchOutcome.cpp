#include "viewmodel/BatchOutcome.h"

namespace {

QString files(const QLocale &locale, int count)
{
    return locale.toString(count) + (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

QString BatchOutcome::summaryText(const QLocale &locale) const
{
    const QString done = locale.toString(succeeded);
    const QString all = files(locale, total);
    const QString failed =
        failures.isEmpty() ? QString() : QStringLiteral(" %1 failed.").arg(locale.toString(int(failures.size())));
    const QString toStore = storeId.isEmpty() ? QString() : QStringLiteral(" to ") + quoted(storeName);
    const QString fromStore = QStringLiteral(" from ") + quoted(storeName);

    switch (kind) {
    case Kind::deletion:
        if (cancelled)
            return QStringLiteral("Deletion cancelled: deleted %1 of %2.").arg(done, all) + failed;
        if (failures.isEmpty())
            return QStringLiteral("Deleted %1.").arg(files(locale, succeeded));
        return QStringLiteral("Deleted %1 of %2.").arg(done, all) + failed;
    case Kind::removal:
        if (cancelled)
            return QStringLiteral("Removal cancelled: removed %1 of %2%3.").arg(done, all, fromStore) + failed;
        if (failures.isEmpty())
            return QStringLiteral("Removed %1%2.").arg(files(locale, succeeded), fromStore);
        return QStringLiteral("Removed %1 of %2%3.").arg(done, all, fromStore) + failed;
    case Kind::upload:
        if (cancelled)
            return QStringLiteral("Upload cancelled: uploaded %1 of %2%3.").arg(done, all, toStore) + failed;
        if (failures.isEmpty())
            return QStringLiteral("Uploaded %1%2.").arg(files(locale, succeeded), toStore);
        return QStringLiteral("Uploaded %1 of %2%3.").arg(done, all, toStore) + failed;
    case Kind::addToStore:
        if (failures.isEmpty())
            return QStringLiteral("Added %1 to %2.").arg(files(locale, succeeded), quoted(storeName));
        return QStringLiteral("Added %1 of %2 to %3.").arg(done, all, quoted(storeName)) + failed;
    }
    return {};
}

QString BatchOutcome::failuresText() const
{
    // Tabs and line breaks inside a field would split it; they become spaces.
    const auto field = [](QString text) {
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text;
    };
    QStringList lines{QStringLiteral("Name\tID\tReason")};
    for (const BatchFailure &failure : failures) {
        const QString name = !failure.name.isEmpty() ? failure.name : failure.source.fileName();
        lines.append(field(name) + QLatin1Char('\t') + field(failure.id) + QLatin1Char('\t') + field(failure.reason));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QStringList BatchOutcome::failedIds() const
{
    QStringList ids;
    for (const BatchFailure &failure : failures) {
        if (!failure.id.isEmpty())
            ids.append(failure.id);
    }
    return ids;
}

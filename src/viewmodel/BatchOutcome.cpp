/*
 * Turns a finished batch's counts and failures into text: a one-line summary chosen by kind and by
 * whether the run was cancelled or had failures, a tab-separated failure table for the clipboard,
 * and the list of failed ids. Numbers are formatted with the given locale, and every phrase goes
 * through the "BatchOutcome" translation context, so a summary is built from translated fragments
 * appended in a fixed order.
 */
#include "viewmodel/BatchOutcome.h"

#include <QCoreApplication>

namespace {

QString files(const QLocale &locale, int count)
{
    // count is also passed as the plural number; for example 1200 in an English locale gives
    // "1,200 files".
    return (count == 1 ? QCoreApplication::translate("BatchOutcome", "%1 file", nullptr, count)
                       : QCoreApplication::translate("BatchOutcome", "%1 files", nullptr, count))
        .arg(locale.toString(count));
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

QString BatchOutcome::summaryText(const QLocale &locale) const
{
    // done is the bare count, while all already carries the word "files" for the total.
    const QString done = locale.toString(succeeded);
    const QString all = files(locale, total);
    // The failed fragment begins with a space so it can follow the sentence's full stop, and it is
    // empty when nothing failed.
    const QString failed =
        failures.isEmpty() ? QString()
                           : QCoreApplication::translate("BatchOutcome", " %1 failed.", nullptr, int(failures.size()))
                                 .arg(locale.toString(int(failures.size())));
    // An upload to the account has an empty storeId, so toStore adds nothing: "Uploaded 3 files."
    // rather than "Uploaded 3 files to "Docs"."
    const QString toStore =
        storeId.isEmpty() ? QString() : QCoreApplication::translate("BatchOutcome", " to %1").arg(quoted(storeName));
    const QString fromStore = QCoreApplication::translate("BatchOutcome", " from %1").arg(quoted(storeName));

    switch (kind) {
    case Kind::deletion:
        // Example: ten files, seven deleted, three failures, not cancelled, gives "Deleted 7 of 10
        // files. 3 failed."
        if (cancelled)
            return QCoreApplication::translate("BatchOutcome", "Deletion cancelled: deleted %1 of %2.").arg(done, all) +
                   failed;
        if (failures.isEmpty())
            return QCoreApplication::translate("BatchOutcome", "Deleted %1.").arg(files(locale, succeeded));
        return QCoreApplication::translate("BatchOutcome", "Deleted %1 of %2.").arg(done, all) + failed;
    case Kind::removal:
        if (cancelled)
            return QCoreApplication::translate("BatchOutcome", "Removal cancelled: removed %1 of %2%3.")
                       .arg(done, all, fromStore) +
                   failed;
        if (failures.isEmpty())
            return QCoreApplication::translate("BatchOutcome", "Removed %1%2.")
                .arg(files(locale, succeeded), fromStore);
        return QCoreApplication::translate("BatchOutcome", "Removed %1 of %2%3.").arg(done, all, fromStore) + failed;
    case Kind::upload:
        if (cancelled)
            return QCoreApplication::translate("BatchOutcome", "Upload cancelled: uploaded %1 of %2%3.")
                       .arg(done, all, toStore) +
                   failed;
        if (failures.isEmpty())
            return QCoreApplication::translate("BatchOutcome", "Uploaded %1%2.").arg(files(locale, succeeded), toStore);
        return QCoreApplication::translate("BatchOutcome", "Uploaded %1 of %2%3.").arg(done, all, toStore) + failed;
    // addToStore, failedRemoval and reindex have no cancelled branch, so the cancelled flag is
    // ignored for them.
    case Kind::addToStore:
        if (failures.isEmpty())
            return QCoreApplication::translate("BatchOutcome", "Added %1 to %2.")
                .arg(files(locale, succeeded), quoted(storeName));
        return QCoreApplication::translate("BatchOutcome", "Added %1 of %2 to %3.").arg(done, all, quoted(storeName)) +
               failed;
    case Kind::failedRemoval:
        if (failures.isEmpty())
            return QCoreApplication::translate("BatchOutcome", "Removed %1 from their vector stores.")
                .arg(files(locale, succeeded));
        return QCoreApplication::translate("BatchOutcome", "Removed %1 of %2 from their vector stores.")
                   .arg(done, all) +
               failed;
    case Kind::reindex:
        if (failures.isEmpty())
            return QCoreApplication::translate("BatchOutcome", "Sent %1 to be indexed again.")
                .arg(files(locale, succeeded));
        return QCoreApplication::translate("BatchOutcome", "Sent %1 of %2 to be indexed again.").arg(done, all) +
               failed;
    }
    // Reached only for a kind value outside the enumerators.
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
    // The header names the three columns that each following row fills: name, id, reason.
    QStringList lines{QStringLiteral("Name\tID\tReason")};
    for (const BatchFailure &failure : failures) {
        // An upload the service never took has no name, so the local file's name stands in.
        const QString name = !failure.name.isEmpty() ? failure.name : failure.source.fileName();
        lines.append(field(name) + QLatin1Char('\t') + field(failure.id) + QLatin1Char('\t') + field(failure.reason));
    }
    // The text ends with a line break after the last row.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QStringList BatchOutcome::failedIds() const
{
    // Failures with an empty id are skipped, so the list can be shorter than failures.
    QStringList ids;
    for (const BatchFailure &failure : failures) {
        if (!failure.id.isEmpty())
            ids.append(failure.id);
    }
    return ids;
}

#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

// Small steps shared by the two file listings when a page is applied.

inline QString idOrNil(const std::optional<QString> &id)
{
    return id ? *id : QStringLiteral("nil");
}

// The files of a page whose ids are not listed yet, in page order. The set is made of the page, not of
// the whole list, so a long listing is scanned once per page rather than hashed into a new set. The
// listing itself already keeps each id once; this also leaves out files listed by other means.
template <typename File> QList<File> notYetListed(const QList<File> &listed, const QList<File> &page)
{
    QSet<QString> pageIds;
    pageIds.reserve(page.size());
    for (const File &file : page)
        pageIds.insert(file.id);
    QSet<QString> seen;
    for (const File &file : listed) {
        if (pageIds.contains(file.id))
            seen.insert(file.id);
    }
    if (seen.isEmpty())
        return page;
    QList<File> kept;
    for (const File &file : page) {
        if (!seen.contains(file.id))
            kept.append(file);
    }
    return kept;
}

// The entries of a page at the positions the listing kept.
template <typename Entry> QList<Entry> atPositions(const QList<Entry> &entries, const QList<qsizetype> &positions)
{
    QList<Entry> picked;
    picked.reserve(positions.size());
    for (const qsizetype index : positions)
        picked.append(entries.at(index));
    return picked;
}

// The list followed by the new files, copied once into storage of the final size.
template <typename File> QList<File> appended(const QList<File> &files, const QList<File> &added)
{
    QList<File> all;
    all.reserve(files.size() + added.size());
    all.append(files);
    all.append(added);
    return all;
}

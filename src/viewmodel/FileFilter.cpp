/*
 * Stores the text as given and the kinds in lower case. matches tests the kind first, then looks
 * for the text in the name or id, ignoring case. narrows tells whether a new filter can be applied
 * to the earlier result alone instead of to every file.
 */
#include "viewmodel/FileFilter.h"

FileFilter::FileFilter(const QString &text, const QSet<QString> &kinds) : m_text(text)
{
    setKinds(kinds);
}

const QString &FileFilter::text() const
{
    return m_text;
}

const QSet<QString> &FileFilter::kinds() const
{
    return m_kinds;
}

void FileFilter::setText(const QString &text)
{
    m_text = text;
}

void FileFilter::setKinds(const QSet<QString> &kinds)
{
    m_kinds.clear();
    for (const QString &kind : kinds)
        m_kinds.insert(kind.toLower());
}

void FileFilter::toggleKind(const QString &kind)
{
    const QString key = kind.toLower();
    // remove returns false when the kind was absent, and only then is it inserted.
    if (!m_kinds.remove(key))
        m_kinds.insert(key);
}

void FileFilter::clear()
{
    m_text.clear();
    m_kinds.clear();
}

bool FileFilter::isActive() const
{
    return !m_text.isEmpty() || !m_kinds.isEmpty();
}

bool FileFilter::matches(const QString &name, const QString &id, const QString &kind) const
{
    // The kind is compared in lower case, so the chosen kind "assistants" admits a file of kind
    // "Assistants".
    if (!m_kinds.isEmpty() && !m_kinds.contains(kind.toLower()))
        return false;
    if (m_text.isEmpty())
        return true;
    return name.contains(m_text, Qt::CaseInsensitive) || id.contains(m_text, Qt::CaseInsensitive);
}

bool FileFilter::narrows(const FileFilter &earlier) const
{
    // A text containing the earlier one is matched only where the earlier one was; fewer kinds admit
    // fewer files, but no kinds admit all of them.
    if (!m_text.contains(earlier.m_text, Qt::CaseInsensitive))
        return false;
    if (earlier.m_kinds.isEmpty())
        return true;
    return !m_kinds.isEmpty() && earlier.m_kinds.contains(m_kinds);
}

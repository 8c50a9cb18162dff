/*
 * Keeps the selected file ids as a set, plus an anchor, which is the last clicked id, and changes
 * both in response to clicks, arrow keys and changes to the listing. handleSelection and extendTo
 * look up the anchor and the target in the caller's list of shown ids. When both are found they
 * pass the two positions to selectRange; otherwise they fall back to plain-click behaviour.
 * keepShown and prepareDeleteOf trim or replace the set when a filter or an action changes which
 * rows count as selected.
 */
#include "ui/browser/FileSelection.h"

#include "util/Log.h"

#include <algorithm>

const QSet<QString> &FileSelection::selectedFileIds() const
{
    return m_selectedFileIds;
}

const std::optional<QString> &FileSelection::lastSelectedFileId() const
{
    return m_lastSelectedFileId;
}

bool FileSelection::isSelected(const QString &id) const
{
    return m_selectedFileIds.contains(id);
}

void FileSelection::handleSelection(const QString &clickedId, Qt::KeyboardModifiers held, const QStringList &list)
{
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool command = held.testFlag(Qt::ControlModifier);
    bool ranged = false;
    // A Shift+click only ranges when an anchor exists and appears in the list. Otherwise it falls
    // through to a plain or Ctrl click below.
    if (shift && m_lastSelectedFileId && !list.isEmpty()) {
        const qsizetype i = list.indexOf(*m_lastSelectedFileId);
        // The target is only looked up once the anchor has been found, so a missing anchor costs
        // one search, not two.
        const qsizetype j = i < 0 ? -1 : list.indexOf(clickedId);
        if (i >= 0 && j >= 0) {
            selectRange(*m_lastSelectedFileId, clickedId, i, j, command, list);
            ranged = true;
        }
    }
    if (!ranged) {
        if (command) {
            // remove() returns false when the id was absent, so this one call both tests and
            // toggles: a selected id is dropped and an unselected one is added.
            if (!m_selectedFileIds.remove(clickedId))
                m_selectedFileIds.insert(clickedId);
        } else {
            m_selectedFileIds = {clickedId};
        }
    }
    // Every path, the ranged one included, moves the anchor to the clicked row, so the next
    // Shift+click spans from here.
    m_lastSelectedFileId = clickedId;
}

void FileSelection::extendTo(const QString &targetId, const QStringList &list)
{
    const qsizetype i = m_lastSelectedFileId ? list.indexOf(*m_lastSelectedFileId) : -1;
    const qsizetype j = i < 0 ? -1 : list.indexOf(targetId);
    if (i < 0 || j < 0) {
        handleSelection(targetId, Qt::NoModifier, list);
        return;
    }
    // Unlike handleSelection, this leaves the anchor where it was. With the anchor at row 2,
    // targets 5 and then 4 select rows 2..5 and then 2..4.
    selectRange(*m_lastSelectedFileId, targetId, i, j, false, list);
}

void FileSelection::selectRange(const QString &anchorId, const QString &targetId, qsizetype i, qsizetype j, bool invert,
                                const QStringList &list)
{
    // Either direction works: an anchor at 7 and a click at 3 give rows 3..7, which is 5 ids.
    const qsizetype from = std::min(i, j);
    const qsizetype to = std::max(i, j);
    if (invert) {
        for (qsizetype k = from; k <= to; ++k) {
            if (!m_selectedFileIds.remove(list.at(k)))
                m_selectedFileIds.insert(list.at(k));
        }
    } else {
        // A plain range replaces the whole selection instead of adding to it.
        QSet<QString> range;
        range.reserve(to - from + 1);
        for (qsizetype k = from; k <= to; ++k)
            range.insert(list.at(k));
        m_selectedFileIds = std::move(range);
    }
    logLine(QStringLiteral("DEBUG: Selected range from %1 to %2 (%3 files)")
                .arg(anchorId, targetId, QString::number(to - from + 1)));
}

void FileSelection::selectAllFiles(const QStringList &list)
{
    m_selectedFileIds = QSet<QString>(list.cbegin(), list.cend());
    logLine(QStringLiteral("DEBUG: Selected all files. Count: %1").arg(m_selectedFileIds.size()));
}

void FileSelection::clear()
{
    m_selectedFileIds.clear();
}

void FileSelection::reset()
{
    m_selectedFileIds.clear();
    m_lastSelectedFileId.reset();
}

void FileSelection::setSelectedFileIds(const QSet<QString> &ids)
{
    m_selectedFileIds = ids;
}

void FileSelection::prepareDeleteOf(const QString &rowId)
{
    if (!m_selectedFileIds.contains(rowId))
        m_selectedFileIds = {rowId};
}

bool FileSelection::keepShown(const QStringList &shown)
{
    // With nothing selected and no anchor there is nothing to trim, so the visible set is never
    // built.
    if (m_selectedFileIds.isEmpty() && !m_lastSelectedFileId)
        return false;
    const QSet<QString> visible(shown.cbegin(), shown.cend());
    bool changed = false;
    for (auto it = m_selectedFileIds.begin(); it != m_selectedFileIds.end();) {
        if (visible.contains(*it)) {
            ++it;
        } else {
            it = m_selectedFileIds.erase(it);
            changed = true;
        }
    }
    // Once the anchor is dropped, the next Shift+click acts as a plain click.
    if (m_lastSelectedFileId && !visible.contains(*m_lastSelectedFileId))
        m_lastSelectedFileId.reset();
    return changed;
}

#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The table's selection rules, desktop-list style: a click selects one row, Ctrl+click toggles,
// Shift+click selects the range from the last clicked row, Shift+Ctrl+click inverts that range.
// `list` is always the ids of the rows as shown, in order.
class FileSelection final
{
public:
    const QSet<QString> &selectedFileIds() const;
    const std::optional<QString> &lastSelectedFileId() const;
    bool isSelected(const QString &id) const;

    // A row click (or Space on the current row) with the modifier keys held.
    void handleSelection(const QString &clickedId, Qt::KeyboardModifiers held, const QStringList &list);
    // Shift with an arrow key: the range from the anchor to the target, keeping the anchor, so that
    // repeated presses grow or shrink one range. Without a listed anchor it acts as a plain click.
    void extendTo(const QString &targetId, const QStringList &list);
    void selectAllFiles(const QStringList &list);
    // "Clear" and Ctrl+D: the ids go, the anchor stays.
    void clear();
    // A change of what is listed (mode, store or profile): ids and anchor both go.
    void reset();
    void setSelectedFileIds(const QSet<QString> &ids);
    // Keeps only the selected ids among `shown` (a filter hid the others); the anchor goes with its
    // row. Says whether anything changed.
    bool keepShown(const QStringList &shown);
    // "Delete File" on a row: a row outside the selection becomes the selection; a row inside it
    // keeps the whole selection.
    void prepareDeleteOf(const QString &rowId);

private:
    void selectRange(const QString &anchorId, const QString &targetId, qsizetype i, qsizetype j, bool invert,
                     const QStringList &list);

    QSet<QString> m_selectedFileIds;
    std::optional<QString> m_lastSelectedFileId;
};

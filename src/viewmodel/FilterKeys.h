#pragma once

#include "viewmodel/FileFilter.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// What a filter looks at, for many rows at once: every row's name and id case-folded into one
// contiguous buffer in the rows' order, each row's kind (purpose or status) as a small number, and
// its size for the total of the rows a filter shows.
// A filter then reads memory in order instead of chasing every row's strings, and never folds the
// case of a row's text on a keystroke.
//
// The buffer is a chain of blocks that are never moved once made, so adding rows to a long table never
// copies the keys already held; a row's key lies whole in one block.
// The buffer holds UTF-8 (one byte a letter for the usual names and ids); each name and each id ends
// with a byte that UTF-8 never uses, so a text can match inside a name or inside an id but never across
// the border between them or between two rows. The case folding is Qt's, so the rows admitted are
// those FileFilter::matches admits.
class FilterKeys final
{
public:
    FilterKeys();

    void clear();
    // Room for this many rows in all, before adding many.
    void reserve(int rows);
    // Adds a row after the last one; rows are numbered in the order they were added.
    void append(const QString &name, const QString &id, const QString &kind, qint64 bytes);
    int count() const;
    // The total size of `rows`, and of every row.
    qint64 bytes(const std::vector<int> &rows) const;
    qint64 allBytes() const;

    // The entries of `rows` (row numbers, in any order) that `filter` admits, in the same order,
    // into `out` (cleared first; its storage is reused).
    void admitted(const FileFilter &filter, const std::vector<int> &rows, std::vector<int> &out) const;

private:
    struct Query;

    Query queryOf(const FileFilter &filter) const;
    // `block` is where the search for the row's block starts, and is left at the row's block.
    bool admits(const Query &query, int row, size_t &block) const;
    // Marks every row the query admits, searching the buffer from end to end.
    void markAll(const Query &query) const;
    // The block that holds the key starting at `offset` (of the whole buffer).
    size_t blockAt(size_t offset) const;
    // Makes the last block able to take `bytes` more without moving.
    void makeRoom(size_t bytes);

    // Folded names and ids; row r spans m_starts[r] to m_starts[r + 1], offsets of the whole buffer,
    // which is m_blocks one after the other; block b starts at m_blockStarts[b].
    std::vector<std::string> m_blocks;
    std::vector<size_t> m_blockStarts;
    size_t m_textSize = 0;
    // Where a row's key is folded before it goes into a block.
    std::string m_scratch;
    std::vector<size_t> m_starts;
    std::vector<std::uint32_t> m_kinds;
    std::vector<qint64> m_bytes;
    qint64 m_allBytes = 0;
    // Lower-case kind to its number.
    QHash<QString, std::uint32_t> m_kindNumbers;
    // Each kind as it was sent to its number.
    QHash<QString, std::uint32_t> m_kindsAsSent;
    // One byte a row, reused from one search of every row to the next.
    mutable std::vector<unsigned char> m_marks;
};

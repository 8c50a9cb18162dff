#pragma once

#include <QSet>
#include <QString>

#include <array>
#include <cstdint>

// A set of ids that grows in pieces. A single hash set moves every id it holds whenever it doubles,
// which for a listing of a million files is one long step. Here the ids are spread over many small
// sets with unequal shares (from 1 to 2 times the smallest, in even steps of the logarithm), so the
// small sets reach their sizes of doubling at different moments: adding a page rehashes a few of
// them, in proportion to the page rather than to the ids held.
class IdSet final
{
public:
    IdSet();

    bool contains(const QString &id) const;
    // False when the id was there already.
    bool insert(const QString &id);
    qsizetype size() const;
    bool isEmpty() const;
    void clear();

private:
    static constexpr int kParts = 64;
    qsizetype partOf(const QString &id) const;

    std::array<QSet<QString>, kParts> m_parts;
    // m_bounds[i] is the highest hash value (of 32 bits) that goes into part i.
    std::array<std::uint32_t, kParts> m_bounds;
    qsizetype m_size = 0;
};

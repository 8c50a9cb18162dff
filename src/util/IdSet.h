#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

// A set of ids that grows in pieces. A single hash set moves every id it holds whenever it doubles,
// which for a listing of a million files is one long step. Here the ids are spread over many small
// tables with unequal shares (from 1 to 2 times the smallest, in even steps of the logarithm), so the
// tables reach their sizes of doubling at different moments: adding a page rehashes a few of them, in
// proportion to the page rather than to the ids held.
//
// Each id is hashed once. A table's slot keeps 32 bits of the id's hash beside the id's place in one
// list of ids that never moves, so a lookup reads an id's text only when those bits match, and a
// table that doubles moves only its slots, never an id.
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
    // An open-addressing table: each slot is 0 (empty) or the id's 32 low hash bits above its
    // position in m_ids plus one.
    struct Part
    {
        std::vector<std::uint64_t> slots;
        size_t used = 0;
    };

    size_t partOf(size_t hash) const;
    // The slot that holds `id`, or the empty slot where it would go.
    size_t slotOf(const Part &part, const QString &id, size_t hash) const;
    static void grow(Part &part);

    std::array<Part, kParts> m_parts;
    // m_bounds[i] is the highest value of the hash's upper 32 bits that goes into part i.
    std::array<std::uint32_t, kParts> m_bounds;
    std::deque<QString> m_ids;
    // The process's seed, as Qt's own hash tables use: ids come from outside.
    size_t m_seed;
};

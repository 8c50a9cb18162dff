/*
 * The constructor sets 64 part bounds over the hash's upper 32 bits, and partOf picks a part by
 * binary search on them. slotOf probes that part's table linearly with the lower 32 bits. insert
 * grows the part first, then appends the id to m_ids and stores its bits with its index plus one.
 * grow re-places slots from their stored bits alone.
 */
#include "util/IdSet.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t firstSlots = 16;

std::uint32_t lowBits(size_t hash)
{
    return std::uint32_t(hash & 0xffffffffu);
}

} // namespace

IdSet::IdSet() : m_seed(QHashSeed::globalSeed())
{
    // Part i takes a share proportional to 2^(i / kParts).
    double total = 0;
    for (int i = 0; i < kParts; ++i)
        total += std::exp2(double(i) / kParts);
    double reached = 0;
    for (int i = 0; i < kParts; ++i) {
        reached += std::exp2(double(i) / kParts);
        // The running share is scaled to 2^32, so part 0 gets the narrowest range and part 63
        // about 1.97 times it (2^(63/64)).
        m_bounds[size_t(i)] = std::uint32_t(std::min(4294967295.0, std::floor(reached / total * 4294967296.0)));
    }
    // Forced to the top value so lower_bound finds a part for every upper value, even if
    // floating-point rounding left the last bound short.
    m_bounds[kParts - 1] = 0xffffffffu;
}

size_t IdSet::partOf(size_t hash) const
{
    // The upper bits choose the part, the lower ones the slot inside it, so the two do not follow each other.
    const auto upper = std::uint32_t(std::uint64_t(hash) >> 32);
    return size_t(std::lower_bound(m_bounds.cbegin(), m_bounds.cend(), upper) - m_bounds.cbegin());
}

size_t IdSet::slotOf(const Part &part, const QString &id, size_t hash) const
{
    const size_t mask = part.slots.size() - 1;
    const std::uint32_t bits = lowBits(hash);
    // The probe ends because insert keeps each part at most three quarters full, so an empty slot
    // always remains.
    for (size_t at = bits & mask;; at = (at + 1) & mask) {
        const std::uint64_t slot = part.slots[at];
        if (slot == 0 || (std::uint32_t(slot >> 32) == bits && m_ids[size_t(slot & 0xffffffffu) - 1] == id))
            return at;
    }
}

void IdSet::grow(Part &part)
{
    std::vector<std::uint64_t> old;
    old.swap(part.slots);
    part.slots.assign(old.empty() ? firstSlots : old.size() * 2, 0);
    const size_t mask = part.slots.size() - 1;
    for (const std::uint64_t slot : old) {
        if (slot == 0)
            continue;
        size_t at = size_t(slot >> 32) & mask;
        while (part.slots[at] != 0)
            at = (at + 1) & mask;
        part.slots[at] = slot;
    }
}

bool IdSet::contains(const QString &id) const
{
    const size_t hash = qHash(id, m_seed);
    const Part &part = m_parts[partOf(hash)];
    return !part.slots.empty() && part.slots[slotOf(part, id, hash)] != 0;
}

bool IdSet::insert(const QString &id)
{
    const size_t hash = qHash(id, m_seed);
    Part &part = m_parts[partOf(hash)];
    // At most three quarters full, so a search stops after a few slots.
    if ((part.used + 1) * 4 > part.slots.size() * 3)
        grow(part);
    std::uint64_t &slot = part.slots[slotOf(part, id, hash)];
    if (slot != 0)
        return false;
    m_ids.push_back(id);
    slot = (std::uint64_t(lowBits(hash)) << 32) | std::uint64_t(m_ids.size());
    ++part.used;
    return true;
}

qsizetype IdSet::size() const
{
    return qsizetype(m_ids.size());
}

bool IdSet::isEmpty() const
{
    return m_ids.empty();
}

void IdSet::clear()
{
    for (Part &part : m_parts)
        part = Part();
    m_ids.clear();
}

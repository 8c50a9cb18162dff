#include "util/IdSet.h"

#include <algorithm>
#include <cmath>

IdSet::IdSet()
{
    // Part i takes a share proportional to 2^(i / kParts).
    double total = 0;
    for (int i = 0; i < kParts; ++i)
        total += std::exp2(double(i) / kParts);
    double reached = 0;
    for (int i = 0; i < kParts; ++i) {
        reached += std::exp2(double(i) / kParts);
        m_bounds[size_t(i)] = std::uint32_t(std::min(4294967295.0, std::floor(reached / total * 4294967296.0)));
    }
    m_bounds[kParts - 1] = 0xffffffffu;
}

qsizetype IdSet::partOf(const QString &id) const
{
    // A fixed seed of its own: the parts' hash sets use the process-wide seed, so the choice of part does
    // not follow the buckets inside a part.
    const auto hash = std::uint32_t(qHash(id, size_t(0x9e3779b9u)));
    return qsizetype(std::lower_bound(m_bounds.cbegin(), m_bounds.cend(), hash) - m_bounds.cbegin());
}

bool IdSet::contains(const QString &id) const
{
    return m_parts[size_t(partOf(id))].contains(id);
}

bool IdSet::insert(const QString &id)
{
    QSet<QString> &part = m_parts[size_t(partOf(id))];
    const qsizetype before = part.size();
    part.insert(id);
    if (part.size() == before)
        return false;
    ++m_size;
    return true;
}

qsizetype IdSet::size() const
{
    return m_size;
}

bool IdSet::isEmpty() const
{
    return m_size == 0;
}

void IdSet::clear()
{
    for (QSet<QString> &part : m_parts)
        part.clear();
    m_size = 0;
}

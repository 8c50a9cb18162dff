#include "ui/browser/FileSorter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// UTF-16 order differs from code-point order only where a surrogate meets a unit of U+E000..U+FFFF:
// moving the surrogates above that block restores code-point order without decoding.
inline char32_t codePointRank(char16_t unit)
{
    if (unit >= 0xE000)
        return char32_t(unit) - 0x800;
    if (unit >= 0xD800)
        return char32_t(unit) + 0x2000;
    return unit;
}

} // namespace

FileSorter::FileSorter(SortField field, bool ascending) : m_field(field), m_ascending(ascending) {}

int FileSorter::compareCodePoints(const QString &a, const QString &b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t *pa = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *pb = reinterpret_cast<const char16_t *>(b.constData());
    // Skip the common prefix four units at a time; names often share long beginnings.
    qsizetype i = 0;
    for (; i + 4 <= common; i += 4) {
        std::uint64_t wa;
        std::uint64_t wb;
        std::memcpy(&wa, pa + i, sizeof wa);
        std::memcpy(&wb, pb + i, sizeof wb);
        if (wa != wb)
            break;
    }
    for (; i < common; ++i) {
        if (pa[i] != pb[i]) {
            const char32_t ra = codePointRank(pa[i]);
            const char32_t rb = codePointRank(pb[i]);
            return ra < rb ? -1 : 1;
        }
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool FileSorter::before(const FileRow &a, const FileRow &b) const
{
    const FileRow &left = m_ascending ? a : b;
    const FileRow &right = m_ascending ? b : a;
    switch (m_field) {
    case SortField::name:
        return compareCodePoints(left.nameKey, right.nameKey) < 0;
    case SortField::createdAt:
        return left.createdAtMs < right.createdAtMs;
    case SortField::status:
        return compareCodePoints(left.statusKey, right.statusKey) < 0;
    case SortField::size:
        return left.size < right.size;
    }
    return false;
}

void FileSorter::sort(std::vector<FileRow> &rows) const
{
    std::stable_sort(rows.begin(), rows.end(), [this](const FileRow &a, const FileRow &b) { return before(a, b); });
}

#include "ui/browser/FileSorter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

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

inline int compareUnits(const char16_t *pa, qsizetype sizeA, const char16_t *pb, qsizetype sizeB)
{
    const qsizetype common = std::min(sizeA, sizeB);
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
    if (sizeA == sizeB)
        return 0;
    return sizeA < sizeB ? -1 : 1;
}

// The sort works on small keys that point back at their rows, and moves the rows once at the end.
struct NumberKey
{
    std::uint64_t key;
    std::uint32_t index;
};

struct TextKey
{
    // The first four units as code-point ranks, most significant first: most comparisons end here.
    std::uint64_t prefix;
    const char16_t *data;
    std::uint32_t size;
    std::uint32_t index;
};

// Every rank fits in 16 bits, so four of them pack into one integer that orders like the text's start.
inline std::uint64_t textPrefix(const char16_t *data, qsizetype size)
{
    std::uint64_t prefix = 0;
    for (qsizetype i = 0; i < 4; ++i)
        prefix = (prefix << 16) | (i < size ? std::uint64_t(codePointRank(data[i])) : 0);
    return prefix;
}

inline int compareTexts(const TextKey &a, const TextKey &b)
{
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix ? -1 : 1;
    // Texts shared between rows (a status sent many times) are equal without a look at their units.
    if (a.data == b.data && a.size == b.size)
        return 0;
    return compareUnits(a.data, a.size, b.data, b.size);
}

// Orders signed values as unsigned ones, reversed for a descending sort.
inline std::uint64_t radixKey(qint64 value, bool ascending)
{
    const std::uint64_t flipped = std::uint64_t(value) ^ (std::uint64_t(1) << 63);
    return ascending ? flipped : ~flipped;
}

// A least-significant-digit radix sort: stable, so equal keys keep their listing order.
void radixSort(std::vector<NumberKey> &keys)
{
    constexpr int digitBits = 11;
    constexpr int digitCount = (64 + digitBits - 1) / digitBits;
    constexpr std::uint64_t digitMask = (std::uint64_t(1) << digitBits) - 1;
    // One reading of the keys counts every digit.
    std::vector<std::array<std::uint32_t, size_t(1) << digitBits>> counts(digitCount);
    for (const NumberKey &entry : keys) {
        for (int digit = 0; digit < digitCount; ++digit)
            ++counts[size_t(digit)][(entry.key >> (digit * digitBits)) & digitMask];
    }
    std::vector<NumberKey> buffer(keys.size());
    for (int digit = 0; digit < digitCount; ++digit) {
        const int shift = digit * digitBits;
        auto &offsets = counts[size_t(digit)];
        // A digit all keys share moves nothing; dates and sizes agree in their high digits.
        if (offsets[(keys.front().key >> shift) & digitMask] == keys.size())
            continue;
        std::uint32_t total = 0;
        for (std::uint32_t &count : offsets) {
            const std::uint32_t here = count;
            count = total;
            total += here;
        }
        for (const NumberKey &entry : keys)
            buffer[offsets[(entry.key >> shift) & digitMask]++] = entry;
        keys.swap(buffer);
    }
}

template <bool Ascending> void sortTexts(std::vector<TextKey> &keys)
{
    // Ties fall back to the listing position, which makes the unstable sort give the stable order.
    std::sort(keys.begin(), keys.end(), [](const TextKey &a, const TextKey &b) {
        const int order = Ascending ? compareTexts(a, b) : compareTexts(b, a);
        return order != 0 ? order < 0 : a.index < b.index;
    });
}

template <typename Key> void reorder(std::vector<FileRow> &rows, const std::vector<Key> &keys)
{
    std::vector<FileRow> sorted;
    sorted.reserve(rows.size());
    for (const Key &key : keys)
        sorted.push_back(std::move(rows[key.index]));
    rows.swap(sorted);
}

} // namespace

FileSorter::FileSorter(SortField field, bool ascending) : m_field(field), m_ascending(ascending) {}

int FileSorter::compareCodePoints(const QString &a, const QString &b)
{
    return compareUnits(reinterpret_cast<const char16_t *>(a.constData()), a.size(),
                        reinterpret_cast<const char16_t *>(b.constData()), b.size());
}

bool FileSorter::before(const FileRow &a, const FileRow &b) const
{
    const FileRow &left = m_ascending ? a : b;
    const FileRow &right = m_ascending ? b : a;
    switch (m_field) {
    case SortField::name:
        return compareCodePoints(left.nameKey(), right.nameKey()) < 0;
    case SortField::createdAt:
        return left.createdAtMs < right.createdAtMs;
    case SortField::status:
        return compareCodePoints(left.statusKey(), right.statusKey()) < 0;
    case SortField::size:
        return left.size < right.size;
    }
    return false;
}

void FileSorter::sort(std::vector<FileRow> &rows) const
{
    if (rows.size() < 2)
        return;
    if (m_field == SortField::createdAt || m_field == SortField::size) {
        std::vector<NumberKey> keys;
        keys.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const qint64 value = m_field == SortField::size ? rows[i].size : rows[i].createdAtMs;
            keys.push_back({radixKey(value, m_ascending), std::uint32_t(i)});
        }
        radixSort(keys);
        reorder(rows, keys);
        return;
    }
    std::vector<TextKey> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString &text = m_field == SortField::name ? rows[i].nameKey() : rows[i].statusKey();
        const auto *data = reinterpret_cast<const char16_t *>(text.constData());
        keys.push_back({textPrefix(data, text.size()), data, std::uint32_t(text.size()), std::uint32_t(i)});
    }
    if (m_ascending)
        sortTexts<true>(keys);
    else
        sortTexts<false>(keys);
    reorder(rows, keys);
}

void FileSorter::merge(std::vector<FileRow> &sorted, std::vector<FileRow> added) const
{
    const auto middle = std::ptrdiff_t(sorted.size());
    // Exactly the room needed: growth by doubling would leave up to a whole table's worth unused.
    sorted.reserve(sorted.size() + added.size());
    sorted.insert(sorted.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    std::inplace_merge(sorted.begin(), sorted.begin() + middle, sorted.end(),
                       [this](const FileRow &a, const FileRow &b) { return before(a, b); });
}

#include "viewmodel/FilterKeys.h"

#include <algorithm>
#include <string_view>

namespace {

// Never part of UTF-8, so never part of a text searched for.
constexpr char keyEnd = char(0xff);

// UTF-8 of `text`, except that a lone surrogate is written as its own three bytes where QString::toUtf8
// would write "?": a name holding one must not be found by "?", as QString::contains does not find it.
void appendUtf8(std::string &buffer, const QString &text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode()))
            c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
        if (c < 0x80) {
            buffer.push_back(char(c));
        } else if (c < 0x800) {
            buffer.push_back(char(0xc0 | (c >> 6)));
            buffer.push_back(char(0x80 | (c & 0x3f)));
        } else if (c < 0x10000) {
            buffer.push_back(char(0xe0 | (c >> 12)));
            buffer.push_back(char(0x80 | ((c >> 6) & 0x3f)));
            buffer.push_back(char(0x80 | (c & 0x3f)));
        } else {
            buffer.push_back(char(0xf0 | (c >> 18)));
            buffer.push_back(char(0x80 | ((c >> 12) & 0x3f)));
            buffer.push_back(char(0x80 | ((c >> 6) & 0x3f)));
            buffer.push_back(char(0x80 | (c & 0x3f)));
        }
    }
}

void appendFolded(std::string &buffer, const QString &text)
{
    // Most names and ids are ASCII: fold them here without making a string per row.
    const qsizetype size = text.size();
    const QChar *chars = text.constData();
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = chars[i].unicode() < 0x80;
    if (ascii) {
        const size_t at = buffer.size();
        buffer.resize(at + size_t(size));
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = chars[i].unicode();
            buffer[at + size_t(i)] = char(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c);
        }
    } else {
        appendUtf8(buffer, text.toCaseFolded());
    }
    buffer.push_back(keyEnd);
}

} // namespace

struct FilterKeys::Query
{
    std::string text;
    bool anyKind = true;
    // Per kind number, whether the filter admits it.
    std::vector<bool> kinds;

    std::string_view needle() const { return text; }
};

namespace {

// A block's room: big enough that a search rarely crosses from one to the next, small enough that
// making one is quick.
constexpr size_t keyBlockBytes = size_t(1) << 20;

} // namespace

FilterKeys::FilterKeys()
{
    m_starts.push_back(0);
}

void FilterKeys::makeRoom(size_t bytes)
{
    if (!m_blocks.empty() && m_blocks.back().capacity() - m_blocks.back().size() >= bytes)
        return;
    // An empty last block is only too small: it grows before it holds anything.
    if (m_blocks.empty() || !m_blocks.back().empty()) {
        m_blockStarts.push_back(m_textSize);
        m_blocks.emplace_back();
    }
    m_blocks.back().reserve(std::max(keyBlockBytes, bytes));
}

void FilterKeys::reserve(int rows)
{
    // Names and ids of the usual length; a longer text starts another block on its own.
    makeRoom(size_t(rows) * 48);
    m_starts.reserve(size_t(rows) + 1);
    m_kinds.reserve(size_t(rows));
    m_bytes.reserve(size_t(rows));
}

void FilterKeys::clear()
{
    m_blocks.clear();
    m_blockStarts.clear();
    m_textSize = 0;
    m_starts.assign(1, 0);
    m_kinds.clear();
    m_bytes.clear();
    m_allBytes = 0;
    m_kindNumbers.clear();
    m_kindsAsSent.clear();
}

void FilterKeys::append(const QString &name, const QString &id, const QString &kind, qint64 bytes)
{
    m_bytes.push_back(bytes);
    m_allBytes += bytes;
    m_scratch.clear();
    appendFolded(m_scratch, name);
    appendFolded(m_scratch, id);
    makeRoom(m_scratch.size());
    m_blocks.back().append(m_scratch);
    m_textSize += m_scratch.size();
    m_starts.push_back(m_textSize);
    // A few kinds spread over many rows: the kind as sent is looked up first, so a row makes no string.
    auto known = m_kindsAsSent.constFind(kind);
    if (known == m_kindsAsSent.cend()) {
        const QString kindKey = kind.toLower();
        auto number = m_kindNumbers.constFind(kindKey);
        if (number == m_kindNumbers.cend())
            number = m_kindNumbers.insert(kindKey, std::uint32_t(m_kindNumbers.size()));
        known = m_kindsAsSent.insert(kind, *number);
    }
    m_kinds.push_back(*known);
}

int FilterKeys::count() const
{
    return int(m_kinds.size());
}

qint64 FilterKeys::bytes(const std::vector<int> &rows) const
{
    qint64 total = 0;
    for (const int row : rows)
        total += m_bytes[size_t(row)];
    return total;
}

qint64 FilterKeys::allBytes() const
{
    return m_allBytes;
}

FilterKeys::Query FilterKeys::queryOf(const FileFilter &filter) const
{
    Query query;
    appendUtf8(query.text, filter.text().toCaseFolded());
    query.anyKind = filter.kinds().isEmpty();
    if (!query.anyKind) {
        query.kinds.assign(size_t(m_kindNumbers.size()), false);
        for (const QString &kind : filter.kinds()) {
            const auto known = m_kindNumbers.constFind(kind);
            if (known != m_kindNumbers.cend())
                query.kinds[*known] = true;
        }
    }
    return query;
}

bool FilterKeys::admits(const Query &query, int row, size_t &block) const
{
    if (!query.anyKind && !query.kinds[m_kinds[size_t(row)]])
        return false;
    if (query.text.empty())
        return true;
    const size_t start = m_starts[size_t(row)];
    // Rows asked about one after another mostly lie in the block of the one before: no search then.
    if (start < m_blockStarts[block] || (block + 1 < m_blockStarts.size() && start >= m_blockStarts[block + 1]))
        block = blockAt(start);
    const std::string_view key(m_blocks[block].data() + (start - m_blockStarts[block]),
                               m_starts[size_t(row) + 1] - start);
    return key.find(query.needle()) != std::string_view::npos;
}

size_t FilterKeys::blockAt(size_t offset) const
{
    // Empty blocks (at most the last one) share their start with the next: the last block starting at or
    // before the offset is the one that holds it.
    return size_t(std::upper_bound(m_blockStarts.cbegin(), m_blockStarts.cend(), offset) - m_blockStarts.cbegin()) - 1;
}

void FilterKeys::markAll(const Query &query) const
{
    m_marks.assign(m_kinds.size(), 0);
    if (query.text.empty()) {
        for (size_t row = 0; row < m_kinds.size(); ++row)
            m_marks[row] = query.anyKind || query.kinds[m_kinds[row]];
        return;
    }
    // One pass over each block: each hit marks its row, and the search goes on at the next row. A key
    // never crosses from one block to the next, so neither does a hit.
    const std::string_view needle = query.needle();
    auto rowEnd = m_starts.cbegin() + 1;
    for (size_t block = 0; block < m_blocks.size(); ++block) {
        const std::string_view text(m_blocks[block]);
        const size_t base = m_blockStarts[block];
        size_t from = 0;
        while (true) {
            const size_t found = text.find(needle, from);
            if (found == std::string_view::npos)
                break;
            const size_t hit = base + found;
            // Hits come in order, mostly a few rows apart: a few steps first, a binary search on a long
            // jump. The last start is the buffer's end, past every hit, so the steps stop there at the latest.
            for (int step = 0; step < 8 && *rowEnd <= hit; ++step)
                ++rowEnd;
            if (*rowEnd <= hit)
                rowEnd = std::upper_bound(rowEnd, m_starts.cend(), hit);
            const auto row = size_t(rowEnd - m_starts.cbegin()) - 1;
            m_marks[row] = query.anyKind || query.kinds[m_kinds[row]];
            from = *rowEnd - base;
        }
    }
}

void FilterKeys::admitted(const FileFilter &filter, const std::vector<int> &rows, std::vector<int> &out) const
{
    out.clear();
    const Query query = queryOf(filter);
    // Searching the buffer once costs about what searching each row does, once most rows are asked about.
    if (rows.size() * 4 >= m_kinds.size() && !m_kinds.empty()) {
        markAll(query);
        for (const int row : rows) {
            if (m_marks[size_t(row)])
                out.push_back(row);
        }
    } else {
        size_t block = 0;
        for (const int row : rows) {
            if (admits(query, row, block))
                out.push_back(row);
        }
    }
}

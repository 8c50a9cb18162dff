#pragma once

#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <deque>

// A list that grows in pieces: appending never moves or copies the elements already held (their
// storage is a chain of fixed-size blocks), so adding a page to a list of a million entries costs the
// page, not the list. Reading is by index or by random-access iterator, as with QList.
template <typename T> class ChunkedList final
{
public:
    using value_type = T;
    using const_iterator = typename std::deque<T>::const_iterator;

    ChunkedList() = default;
    explicit ChunkedList(const QList<T> &items) : m_items(items.cbegin(), items.cend()) {}

    qsizetype size() const { return qsizetype(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    bool empty() const { return m_items.empty(); }

    const T &at(qsizetype index) const
    {
        Q_ASSERT(index >= 0 && index < size());
        return m_items[size_t(index)];
    }
    const T &operator[](qsizetype index) const { return at(index); }
    const T &first() const { return at(0); }
    const T &last() const { return at(size() - 1); }

    const_iterator begin() const { return m_items.cbegin(); }
    const_iterator end() const { return m_items.cend(); }
    const_iterator cbegin() const { return m_items.cbegin(); }
    const_iterator cend() const { return m_items.cend(); }

    void append(const T &item) { m_items.push_back(item); }
    void append(T &&item) { m_items.push_back(std::move(item)); }
    void clear() { m_items.clear(); }
    // Gives the blocks no longer needed back, after a list has shrunk.
    void squeeze() { m_items.shrink_to_fit(); }

    // Removes the elements `matches` accepts, keeping the others in order; returns how many went.
    template <typename Predicate> qsizetype removeIf(Predicate matches)
    {
        const auto kept = std::remove_if(m_items.begin(), m_items.end(), matches);
        const auto removed = qsizetype(std::distance(kept, m_items.end()));
        m_items.erase(kept, m_items.end());
        return removed;
    }

    // A plain copy, for a caller that edits the list and sets it back.
    QList<T> toList() const { return QList<T>(m_items.cbegin(), m_items.cend()); }
    operator QList<T>() const { return toList(); }

private:
    std::deque<T> m_items;
};

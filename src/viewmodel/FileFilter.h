#pragma once

#include <QSet>
#include <QString>

#include <cstddef>
#include <vector>

// What the user narrowed a file listing to: a text that a file's name or id must contain (ignoring
// case) and, when any are chosen, the kinds a file must have (the purpose of an account file, the
// status of a store file). An empty filter admits every file.
class FileFilter final
{
public:
    FileFilter() = default;
    explicit FileFilter(const QString &text, const QSet<QString> &kinds = {});

    const QString &text() const;
    const QSet<QString> &kinds() const;
    void setText(const QString &text);
    void setKinds(const QSet<QString> &kinds);
    // Adds the kind when absent, removes it when present.
    void toggleKind(const QString &kind);
    void clear();
    bool isActive() const;

    bool matches(const QString &name, const QString &id, const QString &kind) const;
    // Whether every file this filter admits is also admitted by `earlier`, so that only the files
    // `earlier` admitted need to be looked at again (typing one more letter).
    bool narrows(const FileFilter &earlier) const;

    // Indices of the entries admitted, in order; `at(i)` answers the name, id and kind of entry i.
    template <typename Access> std::vector<int> admitted(int count, Access at) const;
    // The same over the indices of an earlier result this filter narrows.
    template <typename Access> std::vector<int> admitted(const std::vector<int> &earlier, Access at) const;

    friend bool operator==(const FileFilter &a, const FileFilter &b)
    {
        return a.m_text == b.m_text && a.m_kinds == b.m_kinds;
    }

private:
    QString m_text;
    QSet<QString> m_kinds; // lower case
};

template <typename Access> std::vector<int> FileFilter::admitted(int count, Access at) const
{
    std::vector<int> indices;
    indices.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const auto &[name, id, kind] = at(i);
        if (matches(name, id, kind))
            indices.push_back(i);
    }
    return indices;
}

template <typename Access> std::vector<int> FileFilter::admitted(const std::vector<int> &earlier, Access at) const
{
    std::vector<int> indices;
    indices.reserve(earlier.size());
    for (const int i : earlier) {
        const auto &[name, id, kind] = at(i);
        if (matches(name, id, kind))
            indices.push_back(i);
    }
    return indices;
}

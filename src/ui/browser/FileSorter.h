#pragma once

#include "ui/browser/FileRow.h"
#include "ui/browser/SortField.h"

#include <QString>

#include <vector>

// The table's order: a stable sort (ties keep the listing's order) by one field in one direction.
// Strings compare by Unicode code point of their composed forms, case-sensitively, with no locale.
class FileSorter final
{
public:
    FileSorter(SortField field, bool ascending);

    // Whether row a is placed before row b.
    bool before(const FileRow &a, const FileRow &b) const;
    void sort(std::vector<FileRow> &rows) const;
    // Merges rows sorted in this order into rows sorted in this order; on ties the earlier rows stay first.
    void merge(std::vector<FileRow> &sorted, std::vector<FileRow> added) const;

    // Negative, zero or positive as a orders before, equal to or after b by code point.
    static int compareCodePoints(const QString &a, const QString &b);

private:
    SortField m_field;
    bool m_ascending;
};

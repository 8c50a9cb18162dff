#pragma once

#include <QString>

#include <array>

// The fields the file table sorts by, in header order of their raw values.
enum class SortField { name, createdAt, status, size };

namespace SortFields {
inline constexpr std::array<SortField, 4> all{SortField::name, SortField::createdAt, SortField::status,
                                              SortField::size};
// "Name", "Created", "Status" or "Size".
QString rawValue(SortField field);
} // namespace SortFields

/*
 * Maps each sort field to its raw value; the empty return only follows an enum value outside the
 * four cases.
 */
#include "ui/browser/SortField.h"

namespace SortFields {

QString rawValue(SortField field)
{
    switch (field) {
    case SortField::name:
        return QStringLiteral("Name");
    case SortField::createdAt:
        return QStringLiteral("Created");
    case SortField::status:
        return QStringLiteral("Status");
    case SortField::size:
        return QStringLiteral("Size");
    }
    return {};
}

} // namespace SortFields

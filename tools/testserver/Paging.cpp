/*
 * Narrows a key list sorted ascending to the range the cursors leave open, then cuts from it a
 * page of at most limit positions, taken from the end nearest the cursor. Cursors are compared by
 * value, so a cursor key need not be in the list itself.
 */
#include "Paging.h"

#include <algorithm>

PageResult pageOf(const std::vector<SortKey> &ascending, const PageRequest &request)
{
    // [low, high) is the part of the ascending list the cursors leave open.
    auto low = ascending.begin();
    auto high = ascending.end();
    const auto keepAbove = [&](const SortKey &key) { low = std::max(low, std::upper_bound(low, high, key)); };
    const auto keepBelow = [&](const SortKey &key) { high = std::min(high, std::lower_bound(low, high, key)); };
    if (request.descending) {
        if (request.after)
            keepBelow(*request.after);
        if (request.before && low < high)
            keepAbove(*request.before);
    } else {
        if (request.after)
            keepAbove(*request.after);
        if (request.before && low < high)
            keepBelow(*request.before);
    }
    PageResult result;
    if (low >= high)
        return result;
    const qsizetype available = high - low;
    const qsizetype count = std::min<qsizetype>(available, std::max(request.limit, 0));
    result.hasMore = available > count;
    const qsizetype lowIndex = low - ascending.begin();
    const qsizetype highIndex = high - ascending.begin();
    // Reading backwards from a "before" cursor keeps the objects nearest to it.
    const bool nearLow = request.before && !request.after ? request.descending : !request.descending;
    // Example: keys 10 to 50 sit at positions 0 to 4, order is descending, after is 40 and limit
    // is 2. high stops at position 3 and count is 2 with hasMore set. first is 1, so the page
    // lists positions 2 then 1.
    const qsizetype first = nearLow ? lowIndex : highIndex - count;
    for (qsizetype i = 0; i < count; ++i)
        result.positions.append(request.descending ? first + count - 1 - i : first + i);
    return result;
}

/*
 * Ten rows estimate 300 px, so with bottomEdge 450 the test 300 > 250 asks for the next page.
 */
#include "ui/browser/LoadMoreTrigger.h"

bool LoadMoreTrigger::shouldLoadMore(int rowCount, bool hasMore, bool isLoadingMore, double bottomEdge)
{
    const double estimate = rowCount * estimatedRowHeight;
    return hasMore && !isLoadingMore && estimate > 0 && estimate > bottomEdge - threshold;
}

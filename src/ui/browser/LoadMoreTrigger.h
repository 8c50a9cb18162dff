#pragma once

// Whether the next page is asked for: the listed rows are estimated at 30 px each, and the page is
// due when that estimate reaches within 200 px of the bottom edge of the row stack as seen from
// the top of the scroll area. Asking again while a page loads is left to the view model.
class LoadMoreTrigger final
{
public:
    static constexpr double estimatedRowHeight = 30.0;
    static constexpr double threshold = 200.0;

    static bool shouldLoadMore(int rowCount, bool hasMore, bool isLoadingMore, double bottomEdge);
};

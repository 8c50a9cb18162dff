#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

// Where an object sits in a listing: creation time first, then the order in which the server made it.
using SortKey = std::pair<qint64, quint64>;

struct PageRequest
{
    int limit = 20;
    bool descending = true;
    std::optional<SortKey> after;
    std::optional<SortKey> before;
};

struct PageResult
{
    // Positions in the ascending input, in the order the page lists them.
    QList<qsizetype> positions;
    bool hasMore = false;
};

// Pages a list sorted ascending by key the way the service pages: "after" continues in the order of the
// listing, "before" returns the objects just before the cursor (closest first is kept), and "has_more"
// tells whether objects remain beyond the page in the direction being read.
PageResult pageOf(const std::vector<SortKey> &ascending, const PageRequest &request);

#pragma once

#include "HostileReply.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// Generated bodies, made piece by piece as the socket drains, so none is ever held whole.
namespace StreamedBodies {

// "{"object":"list","data":[" followed by itemAt(0), itemAt(1), ... without end.
PieceSource endlessListing(std::function<QByteArray(qint64 index)> itemAt);
// A valid file listing of at least targetBytes, has_more false.
PieceSource hugeFileListing(qint64 targetBytes);
// A valid file listing of count files whose names are nameBytes long each.
PieceSource longNameFileListing(qint64 count, qint64 nameBytes);
// A status line and lines header lines of 8 KiB each, never closed by the blank line.
PieceSource hugeHeaders(qint64 lines);

} // namespace StreamedBodies

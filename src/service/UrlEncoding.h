#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Percent-encodes every UTF-8 byte outside A-Z a-z 0-9 _ - (upper-case hex), so that an identifier
// or cursor can never change the path or the query it is placed in. The service's own ids pass
// unchanged. Used for path segments and query values alike.
QString encodePathComponent(const QString &component);

// The URL of a composed request text, taken as already encoded so that what goes on the wire is the
// text itself (no decoding of "%2F" or "%2E", no dot-segment normalisation). None when the text is
// not an absolute URL with a host; callers report that as ServiceError::invalidUrl().
std::optional<QUrl> urlFromComposedText(const QString &text);

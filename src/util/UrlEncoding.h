#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Percent-encodes every UTF-8 byte outside A-Z a-z 0-9 _ - (upper-case hex), so that an identifier
// or cursor can never change the path or the query it is placed in. The service's own ids pass
// unchanged. Used for path segments and query values alike.
QString encodePathComponent(const QString &component);

// The URL of a composed request text, taken as already encoded: escapes such as "%2F" and "%3F" reach
// the wire as written and no dot segment is resolved. Qt does turn escaped unreserved characters
// back into themselves ("%2E" -> "."), so a path whose segment would then read "." or ".." is refused.
// None when the text is not an absolute URL with a host, or is refused; callers report that as
// ServiceError::invalidUrl().
std::optional<QUrl> urlFromComposedText(const QString &text);

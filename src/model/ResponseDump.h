#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// The header fields of a response as one line, e.g. ["Content-Type": "application/json"]; "[:]" when
// there are none. An Authorization field is never rendered.
QString renderHeaders(const HeaderList &headers);

// A logged body is cut after this many bytes (at a character boundary), so a huge answer cannot
// flood the log.
inline constexpr qsizetype maxLoggedBodyBytes = 64 * 1024;

// The lines a paged listing prints for an answer: when the body is valid UTF-8, the START banner, the
// body text as received (one entry, which may hold line breaks; past maxLoggedBodyBytes cut and ended
// with "... (N more bytes)") and the END banner; then, when there
// was an HTTP status, "DEBUG: HTTP status code: ..." and "DEBUG: Response headers: ...".
// `listingName` is the name in capitals, e.g. "VECTOR FILES".
QStringList responseDumpLines(const QString &listingName, const QByteArray &body, std::optional<int> httpStatus,
                              const HeaderList &headers);

// Prints responseDumpLines(...) through logLine.
void logResponseDump(const QString &listingName, const QByteArray &body, std::optional<int> httpStatus,
                     const HeaderList &headers);

#pragma once

#include <QString>

// Longer base URLs are refused: no service needs one, and each request and log line would carry it.
inline constexpr qsizetype maxBaseUrlLength = 2048;

// Whether a stored base URL is too long to be used, once trimmed.
bool isBaseUrlTooLong(const QString &raw);

// The public OpenAI API base URL: https, host only, no trailing slash.
QString defaultBaseUrl();

// Turns a stored base URL into the scheme, host and port that request paths are appended to, logging
// each step. Never fails: the result is the default, a scheme://host[:port] text, or the trimmed and
// prefixed input, without trailing slashes, when it cannot be parsed. Cleaning a result again returns it unchanged.
// A base URL longer than maxBaseUrlLength gives a text no request URL can be built from.
QString cleanBaseUrl(const QString &raw);

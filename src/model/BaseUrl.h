#pragma once

#include <QString>

// The public OpenAI API base URL: https, host only, no trailing slash.
QString defaultBaseUrl();

// Turns a stored base URL into the scheme, host and port that request paths are appended to, logging
// each step. Never fails: the result is the default, a scheme://host[:port] text, or the trimmed and
// prefixed input, without trailing slashes, when it cannot be parsed. Cleaning a result again returns it unchanged.
QString cleanBaseUrl(const QString &raw);

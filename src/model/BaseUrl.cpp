#include "model/BaseUrl.h"

#include "util/Log.h"

#include <QUrl>

QString defaultBaseUrl()
{
    return QStringLiteral("https://api.openai.com");
}

bool isBaseUrlTooLong(const QString &raw)
{
    return QStringView(raw).trimmed().size() > maxBaseUrlLength;
}

QString cleanBaseUrl(const QString &raw)
{
    if (raw.isEmpty()) {
        logLine(QStringLiteral("DEBUG: Using default OpenAI URL"));
        return defaultBaseUrl();
    }
    if (isBaseUrlTooLong(raw)) {
        // Not the default either: the key would go to a server the user did not choose. The
        // space in the host keeps every URL composed from this invalid, so nothing is sent.
        logLine(QStringLiteral("DEBUG: Base URL refused, %1 characters is more than %2")
                    .arg(QStringView(raw).trimmed().size())
                    .arg(maxBaseUrlLength));
        return QStringLiteral("https://base URL too long");
    }

    QString formatted = raw.trimmed();
    logLine(QStringLiteral("DEBUG: Original URL: '%1', after trimming: '%2'").arg(raw, formatted));

    const QString lower = formatted.toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://"))) {
        formatted = QStringLiteral("https://") + formatted;
        logLine(QStringLiteral("DEBUG: Added https:// prefix: '%1'").arg(formatted));
    }

    // Only the first removal is printed: a line per slash let a URL ending in thousands of them flood the log.
    bool slashRemoved = false;
    while (formatted.endsWith(QLatin1Char('/'))) {
        formatted.chop(1);
        // White space that stood before the slash would be trimmed by the next cleaning of the result; dropping it
        // now keeps a cleaned URL unchanged when it is cleaned again.
        while (formatted.back().isSpace()) // never empties: the scheme is still there
            formatted.chop(1);
        if (!slashRemoved)
            logLine(QStringLiteral("DEBUG: Removed trailing slash: '%1'").arg(formatted));
        slashRemoved = true;
    }

    const auto couldNotParse = [&formatted] {
        logLine(
            QStringLiteral("DEBUG: Could not parse URL components, using original formatted URL: '%1'").arg(formatted));
        return formatted;
    };

    const QUrl parsed(formatted, QUrl::StrictMode);
    if (!parsed.isValid())
        return couldNotParse();

    const QString host = parsed.host();
    if (host.isEmpty()) {
        logLine(QStringLiteral("DEBUG: No valid host in URL, falling back to default"));
        return defaultBaseUrl();
    }
    logLine(QStringLiteral("DEBUG: URL has valid host: ") + host);

    // Only scheme, host and port survive: user information, path, query and fragment are dropped.
    QUrl cleaned;
    cleaned.setScheme(parsed.scheme().isEmpty() ? QStringLiteral("https") : parsed.scheme());
    cleaned.setHost(host);
    if (parsed.port() != -1)
        cleaned.setPort(parsed.port());
    if (!cleaned.isValid())
        return couldNotParse();

    // The encoded form (an international host in its ASCII form) is what requests are composed from.
    const QString text = cleaned.toString(QUrl::FullyEncoded);
    logLine(QStringLiteral("DEBUG: Final cleaned URL: '%1'").arg(text));
    return text;
}

#include "util/UrlEncoding.h"

#include <QByteArray>

QString encodePathComponent(const QString &component)
{
    // Everything but letters, digits, '_' and '-' is escaped; '.' and '~' included, so that no
    // identifier can form a dot segment or be read as a separator.
    return QString::fromLatin1(component.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral(".~")));
}

std::optional<QUrl> urlFromComposedText(const QString &text)
{
    const QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    // QUrl decodes escaped unreserved characters (so "%2E" is sent as "."), which is equivalent on
    // the wire except for whole "." and ".." segments, which a server or proxy may resolve. A path
    // that would carry one is refused rather than sent with a different meaning.
    const QString path = url.path(QUrl::FullyEncoded);
    const auto segments = QStringView(path).split(QLatin1Char('/'));
    for (const QStringView segment : segments) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
    }
    return url;
}

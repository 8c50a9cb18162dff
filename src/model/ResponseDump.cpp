#include "model/ResponseDump.h"

#include "util/Log.h"

#include <QStringDecoder>

namespace {

// A header text as a quoted string literal, the way a dictionary prints its strings.
QString quoted(const QByteArray &bytes)
{
    QString text = QString::fromLatin1(bytes);
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

std::optional<QString> utf8Text(const QByteArray &bytes)
{
    // Stateless and keeping a leading byte-order mark: the text is printed exactly as received.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString renderHeaders(const HeaderList &headers)
{
    QStringList fields;
    for (const auto &[name, value] : headers) {
        // Responses do not carry one, but a key must never reach the log whatever is handed in here.
        if (name.compare(QByteArrayLiteral("Authorization"), Qt::CaseInsensitive) == 0)
            continue;
        fields.append(quoted(name) + QStringLiteral(": ") + quoted(value));
    }
    if (fields.isEmpty())
        return QStringLiteral("[:]");
    return QLatin1Char('[') + fields.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QStringList responseDumpLines(const QString &listingName, const QByteArray &body, std::optional<int> httpStatus,
                              const HeaderList &headers)
{
    QStringList lines;
    if (const auto text = utf8Text(body)) {
        const QString banner = QStringLiteral("DEBUG: ===================== %1 RESPONSE %2 =====================");
        lines.append(banner.arg(listingName, QStringLiteral("START")));
        lines.append(*text);
        lines.append(banner.arg(listingName, QStringLiteral("END")));
    }
    if (httpStatus) {
        lines.append(QStringLiteral("DEBUG: HTTP status code: ") + QString::number(*httpStatus));
        lines.append(QStringLiteral("DEBUG: Response headers: ") + renderHeaders(headers));
    }
    return lines;
}

void logResponseDump(const QString &listingName, const QByteArray &body, std::optional<int> httpStatus,
                     const HeaderList &headers)
{
    for (const QString &line : responseDumpLines(listingName, body, httpStatus, headers))
        logLine(line);
}

#include "model/ResponseDump.h"

#include "util/Log.h"

#include <QStringDecoder>

#include <algorithm>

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

std::optional<QString> utf8Text(QByteArrayView bytes)
{
    // Stateless and keeping a leading byte-order mark: the text is printed exactly as received.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The start of the character that `pos` falls in, for a cut that splits no UTF-8 sequence.
qsizetype characterStart(QByteArrayView bytes, qsizetype pos)
{
    for (int back = 0; back < 3 && pos > 0 && pos < bytes.size() && (quint8(bytes[pos]) & 0xC0) == 0x80; ++back)
        --pos;
    return pos;
}

// Whether the bytes are UTF-8, checked a piece at a time so a huge body is never decoded whole.
bool isUtf8(QByteArrayView bytes)
{
    constexpr qsizetype piece = 1024 * 1024;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = characterStart(bytes, std::min(bytes.size(), start + piece));
        const qsizetype stop = end > start ? end : std::min(bytes.size(), start + piece);
        if (!utf8Text(bytes.sliced(start, stop - start)))
            return false;
        start = stop;
    }
    return true;
}

// The body as logged: whole when it is short, else its first maxLoggedBodyBytes and how much was
// left out; none when it is not UTF-8.
std::optional<QString> loggedText(const QByteArray &body)
{
    if (body.size() <= maxLoggedBodyBytes)
        return utf8Text(body);
    const qsizetype cut = characterStart(body, maxLoggedBodyBytes);
    std::optional<QString> text = utf8Text(QByteArrayView(body).first(cut));
    if (!text || !isUtf8(QByteArrayView(body).sliced(cut)))
        return std::nullopt;
    return *text + QStringLiteral("... (%1 more bytes)").arg(body.size() - cut);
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
    if (const auto text = loggedText(body)) {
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

/*
 * Formats one record per line, either as a compact JSON object or as tab-separated columns. JSON
 * keeps raw values: byte counts stay numbers, and times become Unix seconds, or null when invalid.
 * Plain lines pass text from the service through plainText, show sizes through formatByteSize and
 * show dates in the locale's short format, with "-" for a missing date.
 */
#include "cli/RecordLines.h"

#include "util/ByteSize.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

QString jsonLine(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonValue unixTime(const QDateTime &time)
{
    // An invalid time becomes a default QJsonValue, so the key is written with a null value rather
    // than left out.
    return time.isValid() ? QJsonValue(time.toSecsSinceEpoch()) : QJsonValue();
}

QString shownDate(const QDateTime &time)
{
    // Dates are converted to local time before formatting.
    return time.isValid() ? QLocale().toString(time.toLocalTime(), QLocale::ShortFormat) : QStringLiteral("-");
}

QString shownSize(qint64 bytes)
{
    return formatByteSize(bytes);
}

QString columns(const QStringList &values)
{
    return values.join(u'\t');
}

} // namespace

QString RecordLines::plainText(const QString &text)
{
    // A name from the service must not move the cursor, change colours or add a column.
    QString shown = text;
    for (QChar &c : shown) {
        const char16_t u = c.unicode();
        // C0 controls (tab and newline included), DEL, the C1 range and the Unicode line and
        // paragraph separators each become one space, so the length is unchanged. "a\tb" becomes
        // "a b", which cannot add a column.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029)
            c = QChar(u' ');
    }
    return shown;
}

QString RecordLines::profile(const ApiProfile &profile, const QString &baseUrl, bool selected, bool json)
{
    if (json)
        return jsonLine(QJsonObject{{QStringLiteral("id"), uuidText(profile.id)},
                                    {QStringLiteral("name"), profile.name},
                                    {QStringLiteral("base_url"), baseUrl},
                                    {QStringLiteral("selected"), selected}});
    // The id comes from uuidText and is not passed through plainText; the name and base URL are.
    QStringList values{uuidText(profile.id), plainText(profile.name), plainText(baseUrl)};
    // The selected profile gets an extra "*" column, so its row has four columns while the others
    // have three.
    if (selected)
        values.append(QStringLiteral("*"));
    return columns(values);
}

QString RecordLines::file(const ProfileFile &file, bool json)
{
    if (json)
        return jsonLine(QJsonObject{{QStringLiteral("id"), file.id},
                                    {QStringLiteral("name"), file.name},
                                    {QStringLiteral("purpose"), file.purpose},
                                    {QStringLiteral("bytes"), file.bytes},
                                    {QStringLiteral("created_at"), unixTime(file.createdAt)}});
    return columns({plainText(file.id), plainText(file.name), plainText(file.purpose), shownSize(file.bytes),
                    shownDate(file.createdAt)});
}

QString RecordLines::store(const VectorStore &store, bool json)
{
    if (json)
        return jsonLine(QJsonObject{{QStringLiteral("id"), store.id},
                                    {QStringLiteral("name"), store.name},
                                    {QStringLiteral("created_at"), unixTime(store.createdAt)}});
    return columns({plainText(store.id), plainText(store.name), shownDate(store.createdAt)});
}

QString RecordLines::storeFile(const VectorFile &file, bool json)
{
    if (json)
        return jsonLine(QJsonObject{{QStringLiteral("id"), file.id},
                                    {QStringLiteral("store_id"), file.storeId},
                                    {QStringLiteral("status"), file.status},
                                    {QStringLiteral("usage_bytes"), file.usageBytes},
                                    {QStringLiteral("created_at"), unixTime(file.createdAt)}});
    // Unlike its JSON form, the plain line leaves out the store id.
    return columns({plainText(file.id), plainText(file.status), shownSize(file.usageBytes), shownDate(file.createdAt)});
}

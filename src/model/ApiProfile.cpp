/*
 * Converts profile lists to and from their stored JSON text, and UUIDs to and from their text
 * form. profilesToJson writes each id through uuidText and profilesFromJson reads it back through
 * uuidFromText, so ids written here are accepted on reading. Reading checks the elements in order
 * and stops at the first fault, describing it by zero-based element index, key and cause.
 */
#include "model/ApiProfile.h"

#include "util/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// Only ASCII hex digits in either case; QChar comparison is by code unit, so digits of other
// scripts are refused.
bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

ApiProfile ApiProfile::create(const QString &name, const QString &apiKey, const QString &baseUrl)
{
    // QUuid::createUuid gives a random UUID, so two profiles created with the same name, key and
    // URL still differ by identity.
    return ApiProfile{QUuid::createUuid(), name, apiKey, baseUrl};
}

QString uuidText(const QUuid &id)
{
    // WithoutBraces gives the 36-character hyphenated text; toUpper makes its hex letters upper
    // case.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString &text)
{
    // QUuid alone would also take braces and report a malformed text as the null UUID.
    if (text.size() != 36)
        return std::nullopt;
    // Positions 8, 13, 18 and 23 must be hyphens and all others hex digits, e.g.
    // "123e4567-e89b-12d3-a456-426614174000" passes, while the braced 38-character form already
    // fails the length test.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool hyphenPosition = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPosition ? text.at(i) != QLatin1Char('-') : !isHexDigit(text.at(i)))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

QByteArray profilesToJson(const QList<ApiProfile> &profiles)
{
    QJsonArray array;
    for (const ApiProfile &profile : profiles) {
        QJsonObject object;
        object.insert(QLatin1String("id"), uuidText(profile.id));
        object.insert(QLatin1String("name"), profile.name);
        object.insert(QLatin1String("apiKey"), profile.apiKey);
        object.insert(QLatin1String("baseUrl"), profile.baseUrl);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<ApiProfile>> profilesFromJson(const QByteArray &json, QString *errorDescription)
{
    // Writes the description only when a pointer was given and returns nullopt, which converts to
    // the function's empty optional list.
    const auto fail = [errorDescription](const QString &description) {
        if (errorDescription)
            *errorDescription = description;
        return std::nullopt;
    };

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("The profile list is not valid JSON: %1 at offset %2")
                        .arg(parseError.errorString())
                        .arg(parseError.offset));
    if (!document.isArray())
        return fail(QStringLiteral("The profile list: expected an array, found %1")
                        .arg(document.isObject() ? QStringLiteral("an object") : QStringLiteral("nothing")));

    const QJsonArray array = document.array();
    QList<ApiProfile> profiles;
    profiles.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (!element.isObject())
            return fail(
                QStringLiteral("Profile %1: expected an object, found %2").arg(i).arg(describeJsonType(element)));
        const QJsonObject object = element.toObject();

        // The four values are read in the order of keys, so their indexes match the member order
        // used when building the profile; a missing key and a non-string value give different
        // messages, and an empty string is accepted.
        QString fields[4];
        const char *const keys[4] = {"id", "name", "apiKey", "baseUrl"};
        for (int k = 0; k < 4; ++k) {
            const QString key = QLatin1String(keys[k]);
            if (!object.contains(key))
                return fail(QStringLiteral("Profile %1, key '%2': required key is missing").arg(i).arg(key));
            const QJsonValue value = object.value(key);
            if (!value.isString())
                return fail(QStringLiteral("Profile %1, key '%2': expected a string, found %3")
                                .arg(i)
                                .arg(key, describeJsonType(value)));
            fields[k] = value.toString();
        }
        // The id is checked only after all four keys are read, so a missing or non-string later
        // key is reported before a bad id.
        const auto id = uuidFromText(fields[0]);
        if (!id)
            return fail(QStringLiteral("Profile %1, key 'id': '%2' is not a UUID").arg(i).arg(fields[0]));
        profiles.append(ApiProfile{*id, fields[1], fields[2], fields[3]});
    }
    return profiles;
}

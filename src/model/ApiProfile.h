#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// One configured account. Identity is the id alone.
struct ApiProfile
{
    QUuid id;
    QString name;
    QString apiKey;
    QString baseUrl;

    // A new profile always gets a fresh random id.
    static ApiProfile create(const QString &name, const QString &apiKey, const QString &baseUrl);

    friend bool operator==(const ApiProfile &a, const ApiProfile &b) { return a.id == b.id; }
};

// The upper-case 36-character text of a UUID, as stored and logged.
QString uuidText(const QUuid &id);

// The canonical 36-character hyphenated UUID text in either case; braces or any other form are
// refused.
std::optional<QUuid> uuidFromText(const QString &text);

// The stored form of a profile list: a compact JSON array of objects with the keys "id", "name",
// "apiKey" and "baseUrl", the id in upper case.
QByteArray profilesToJson(const QList<ApiProfile> &profiles);

// Reads the stored form strictly: every element must be an object with the four keys as strings and
// a valid UUID text as "id"; other keys are ignored. Any violation rejects the whole list, and
// `errorDescription` (when given) says which element and key failed and why.
std::optional<QList<ApiProfile>> profilesFromJson(const QByteArray &json, QString *errorDescription = nullptr);

Q_DECLARE_METATYPE(ApiProfile)

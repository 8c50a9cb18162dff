#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>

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

Q_DECLARE_METATYPE(ApiProfile)

#include "model/ApiProfile.h"

ApiProfile ApiProfile::create(const QString &name, const QString &apiKey, const QString &baseUrl)
{
    return ApiProfile{QUuid::createUuid(), name, apiKey, baseUrl};
}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

#pragma once

#include <QMetaType>
#include <QString>

// An error published by the view model: either the client's own ("com.vestrova") or one passed on
// unchanged from the HTTP layer or the JSON reader, with that layer's domain, code and text.
struct ServiceError
{
    QString domain;
    qint64 code = 0;
    QString description;

    static ServiceError client(qint64 code, const QString &description);
    static ServiceError noConnection();
    static ServiceError invalidUrl();

    friend bool operator==(const ServiceError &a, const ServiceError &b)
    {
        return a.domain == b.domain && a.code == b.code && a.description == b.description;
    }
};

inline constexpr auto kClientErrorDomain = "com.vestrova";

Q_DECLARE_METATYPE(ServiceError)

#pragma once

#include <QJsonValue>
#include <QString>

// How a JSON value's type reads in an error text ("a string", "null", ...).
QString describeJsonType(const QJsonValue &value);

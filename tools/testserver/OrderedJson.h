#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

// A JSON value that keeps the order of its object members, written the way the service writes its
// bodies: two-space indentation, members in the order they were added.
class OrderedJson final
{
public:
    enum class Kind { Null, Bool, Integer, Double, String, Array, Object };
    using Member = std::pair<QString, OrderedJson>;

    OrderedJson() = default;
    OrderedJson(std::nullptr_t) {}
    OrderedJson(bool value);
    OrderedJson(int value);
    OrderedJson(qint64 value);
    OrderedJson(double value);
    OrderedJson(const QString &value);
    OrderedJson(const char *value);

    static OrderedJson array();
    static OrderedJson object();
    // Converts a parsed value; object members come in QJsonObject's (sorted) order.
    static OrderedJson fromJson(const QJsonValue &value);

    Kind kind() const { return m_kind; }
    // Appends to an array.
    OrderedJson &append(OrderedJson value);
    // Appends a member to an object.
    OrderedJson &add(const QString &key, OrderedJson value);

    QByteArray toIndented() const;
    QJsonValue toJson() const;

private:
    void write(QByteArray &out, int depth) const;

    Kind m_kind = Kind::Null;
    bool m_bool = false;
    qint64 m_integer = 0;
    double m_double = 0;
    QString m_string;
    QList<OrderedJson> m_items;
    QList<Member> m_members;
};

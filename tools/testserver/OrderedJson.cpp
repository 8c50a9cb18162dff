/*
 * A JSON value that keeps object members in insertion order, for output whose key order matters.
 * Values come from the typed constructors or array() and object(), and are filled with append and
 * add. fromJson converts from Qt's JSON types and toJson converts back, where Qt's own member
 * order applies. toIndented writes two-space indented text through the recursive write.
 */
#include "OrderedJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

OrderedJson::OrderedJson(bool value) : m_kind(Kind::Bool), m_bool(value) {}
// int and qint64 both become Integer, so they print without a decimal point.
OrderedJson::OrderedJson(int value) : m_kind(Kind::Integer), m_integer(value) {}
OrderedJson::OrderedJson(qint64 value) : m_kind(Kind::Integer), m_integer(value) {}
OrderedJson::OrderedJson(double value) : m_kind(Kind::Double), m_double(value) {}
OrderedJson::OrderedJson(const QString &value) : m_kind(Kind::String), m_string(value) {}
// Without this overload, a string literal would pick the bool constructor, since the
// pointer-to-bool conversion beats conversion to QString.
OrderedJson::OrderedJson(const char *value) : m_kind(Kind::String), m_string(QString::fromUtf8(value)) {}

OrderedJson OrderedJson::array()
{
    OrderedJson value;
    value.m_kind = Kind::Array;
    return value;
}

OrderedJson OrderedJson::object()
{
    OrderedJson value;
    value.m_kind = Kind::Object;
    return value;
}

OrderedJson OrderedJson::fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return OrderedJson(value.toBool());
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole-valued doubles become Integer, so 3.0 prints as 3 while 2.5 stays Double.
        if (number == static_cast<double>(static_cast<qint64>(number)))
            return OrderedJson(value.toInteger());
        return OrderedJson(number);
    }
    case QJsonValue::String:
        return OrderedJson(value.toString());
    case QJsonValue::Array: {
        OrderedJson result = array();
        for (const QJsonValue &item : value.toArray())
            result.append(fromJson(item));
        return result;
    }
    case QJsonValue::Object: {
        OrderedJson result = object();
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            result.add(it.key(), fromJson(it.value()));
        return result;
    }
    default:
        // Null, Undefined and any other type become a default-constructed value.
        return OrderedJson();
    }
}

OrderedJson &OrderedJson::append(OrderedJson value)
{
    m_items.append(std::move(value));
    return *this;
}

OrderedJson &OrderedJson::add(const QString &key, OrderedJson value)
{
    // Keys are not checked for duplicates; a repeated key is written twice by toIndented.
    m_members.append(Member(key, std::move(value)));
    return *this;
}

QByteArray OrderedJson::toIndented() const
{
    QByteArray out;
    write(out, 0);
    // Text output always ends with a newline.
    out.append('\n');
    return out;
}

QJsonValue OrderedJson::toJson() const
{
    switch (m_kind) {
    case Kind::Null:
        return QJsonValue(QJsonValue::Null);
    case Kind::Bool:
        return m_bool;
    case Kind::Integer:
        return m_integer;
    case Kind::Double:
        return m_double;
    case Kind::String:
        return m_string;
    case Kind::Array: {
        QJsonArray result;
        for (const OrderedJson &item : m_items)
            result.append(item.toJson());
        return result;
    }
    case Kind::Object: {
        QJsonObject result;
        for (const Member &member : m_members)
            result.insert(member.first, member.second.toJson());
        return result;
    }
    }
    return QJsonValue();
}

static void writeString(QByteArray &out, const QString &text)
{
    // QJsonDocument already escapes exactly as JSON requires; borrow it for one string.
    const QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    out.append(quoted.mid(1, quoted.size() - 2));
}

void OrderedJson::write(QByteArray &out, int depth) const
{
    // indent is for children and closing is for this value's own bracket; at depth 0, children get
    // 2 spaces and the bracket none.
    const QByteArray indent(2 * (depth + 1), ' ');
    const QByteArray closing(2 * depth, ' ');
    switch (m_kind) {
    case Kind::Null:
        out.append("null");
        return;
    case Kind::Bool:
        out.append(m_bool ? "true" : "false");
        return;
    case Kind::Integer:
        out.append(QByteArray::number(m_integer));
        return;
    case Kind::Double:
        // 17 significant digits let a double read back exactly; 0.1 prints as 0.10000000000000001.
        out.append(QByteArray::number(m_double, 'g', 17));
        return;
    case Kind::String:
        writeString(out, m_string);
        return;
    case Kind::Array:
        // Empty containers stay on one line, as [] or {}.
        if (m_items.isEmpty()) {
            out.append("[]");
            return;
        }
        out.append("[\n");
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            out.append(indent);
            m_items.at(i).write(out, depth + 1);
            out.append(i + 1 < m_items.size() ? ",\n" : "\n");
        }
        out.append(closing).append(']');
        return;
    case Kind::Object:
        if (m_members.isEmpty()) {
            out.append("{}");
            return;
        }
        out.append("{\n");
        for (qsizetype i = 0; i < m_members.size(); ++i) {
            out.append(indent);
            writeString(out, m_members.at(i).first);
            out.append(": ");
            m_members.at(i).second.write(out, depth + 1);
            out.append(i + 1 < m_members.size() ? ",\n" : "\n");
        }
        out.append(closing).append('}');
        return;
    }
}

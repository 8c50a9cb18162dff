#include "JsonWriter.h"

namespace {

// The constructor adds kUnknownBefore, so it comes ahead of every known member. text() appends
// kUnknownAfter, so it always comes last.
const QByteArray kUnknownBefore = QByteArrayLiteral(R"("x_unknown":{"id":7,"data":[null,"x"]})");
const QByteArray kUnknownAfter = QByteArrayLiteral(R"("object_x":null)");

void appendUnitEscape(QByteArray &out, char16_t unit)
{
    out += "\\u" + QByteArray::number(unit, 16).rightJustified(4, '0');
}

} // namespace

// bits starts at the input size and becomes bits*31 plus each byte, and its low four bits set the
// four flags. For "b", bits is 1*31+98 = 129, so only noneAsNull is on. The empty input gives 0,
// so every flag is off.
JsonWriter::Style JsonWriter::Style::of(const QByteArray &input)
{
    // Any cheap mix of the input will do: the same input must always give the same style.
    uint bits = uint(input.size());
    for (const char c : input)
        bits = bits * 31u + uchar(c);
    return Style{(bits & 1u) != 0, (bits & 2u) != 0, (bits & 4u) != 0, (bits & 8u) != 0};
}

// With unknownMembers set, the leading unknown member is written before any call can add a known
// one.
JsonWriter::JsonWriter(Style style) : m_style(style)
{
    if (m_style.unknownMembers)
        m_members.append(kUnknownBefore);
}

JsonWriter &JsonWriter::string(const char *key, const QString &value)
{
    member(key, quoted(value, m_style.escapeNonAscii));
    return *this;
}

JsonWriter &JsonWriter::optionalString(const char *key, const std::optional<QString> &value)
{
    if (value)
        member(key, quoted(*value, m_style.escapeNonAscii));
    else if (m_style.noneAsNull)
        member(key, "null");
    return *this;
}

JsonWriter &JsonWriter::integer(const char *key, qint64 value)
{
    member(key, QByteArray::number(value));
    return *this;
}

JsonWriter &JsonWriter::optionalInteger(const char *key, const std::optional<qint64> &value)
{
    if (value)
        member(key, QByteArray::number(*value));
    else if (m_style.noneAsNull)
        member(key, "null");
    return *this;
}

JsonWriter &JsonWriter::boolean(const char *key, bool value)
{
    member(key, value ? "true" : "false");
    return *this;
}

JsonWriter &JsonWriter::errorText(const char *key, const std::optional<QString> &value)
{
    if (value && m_style.errorAsObject) {
        // The nested writer keeps the parent's other flags, so it can carry its own unknown
        // members, but errorAsObject is off inside it.
        JsonWriter error(Style{m_style.noneAsNull, m_style.escapeNonAscii, m_style.unknownMembers, false});
        error.string("message", *value);
        // The code is already JSON text, so raw() stores it without quoting it again.
        error.raw("code", "\"server_error\"");
        member(key, error.text());
        return *this;
    }
    // This is reached when the value is none or errorAsObject is off, so a none error follows
    // noneAsNull like any other optional.
    return optionalString(key, value);
}

JsonWriter &JsonWriter::raw(const char *key, const QByteArray &json)
{
    member(key, json);
    return *this;
}

// Works on a copy, so adding the trailing member leaves m_members unchanged and repeated calls
// give the same text. With no members and no unknowns the result is "{}".
QByteArray JsonWriter::text() const
{
    QList<QByteArray> members = m_members;
    if (m_style.unknownMembers)
        members.append(kUnknownAfter);
    return '{' + members.join(',') + '}';
}

QByteArray JsonWriter::quoted(const QString &text, bool escapeNonAscii)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'"')
            out += "\\\"";
        else if (unit == u'\\')
            out += "\\\\";
        else if (unit < 0x20)
            appendUnitEscape(out, unit);
        else if (unit < 0x80)
            out += char(unit);
        else if (escapeNonAscii || c.isSurrogate()) // a lone surrogate has no UTF-8 form; pairs are escaped too
            appendUnitEscape(out, unit);
        else
            out += QString(c).toUtf8();
    }
    return out + '"';
}

// The elements must already be JSON text. An empty list gives "[]".
QByteArray JsonWriter::array(const QList<QByteArray> &elements)
{
    return '[' + elements.join(',') + ']';
}

// Keys come in as Latin-1 C strings and are always quoted without escaping non-ASCII, whatever the
// style says.
void JsonWriter::member(const char *key, const QByteArray &json)
{
    m_members.append(quoted(QString::fromLatin1(key), false) + ':' + json);
}

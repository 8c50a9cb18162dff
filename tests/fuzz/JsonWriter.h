#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Writes the JSON text of one object by hand, so that a decode, encode, decode round trip does not lean on Qt's own
// JSON writer. The spelling varies with a style taken from the input, so both forms of what the decoders accept in
// two ways (an absent or a null optional, escaped or raw text, unknown keys) get exercised.
class JsonWriter final
{
public:
    struct Style
    {
        bool noneAsNull = false;     // an optional that is none: null, or the key left out
        bool escapeNonAscii = false; // text beyond ASCII as \uXXXX, or as raw UTF-8
        bool unknownMembers = false; // members the decoders must ignore, before and after the known ones
        bool errorAsObject = false;  // "last_error" as {"message": ...}, or as a bare string
        static Style of(const QByteArray &input);
    };

    explicit JsonWriter(Style style);

    JsonWriter &string(const char *key, const QString &value);
    JsonWriter &optionalString(const char *key, const std::optional<QString> &value);
    JsonWriter &integer(const char *key, qint64 value);
    JsonWriter &optionalInteger(const char *key, const std::optional<qint64> &value);
    JsonWriter &boolean(const char *key, bool value);
    // "last_error": none, or its text in the form the style picks.
    JsonWriter &errorText(const char *key, const std::optional<QString> &value);
    // A member whose value is already JSON text (a nested object or an array).
    JsonWriter &raw(const char *key, const QByteArray &json);

    // The finished object.
    QByteArray text() const;

    static QByteArray quoted(const QString &text, bool escapeNonAscii);
    static QByteArray array(const QList<QByteArray> &elements);

private:
    void member(const char *key, const QByteArray &json);

    Style m_style;
    QList<QByteArray> m_members;
};

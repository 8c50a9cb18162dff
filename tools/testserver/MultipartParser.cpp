/*
 * Parses multipart/form-data without copying part contents. boundaryOf pulls the boundary out of a
 * Content-Type value. parse walks the body from one delimiter to the next, recording each part's
 * headers and content range. readDisposition extracts name and filename from a part's
 * Content-Disposition. Both header readers use readValue to take a token or a quoted string at a
 * moving position.
 */
#include "MultipartParser.h"

#include <QUrl>

namespace {

// Reads a token or a quoted string starting at pos; leaves pos after it.
QByteArray readValue(const QByteArray &text, qsizetype &pos)
{
    QByteArray value;
    if (pos < text.size() && text.at(pos) == '"') {
        ++pos;
        while (pos < text.size() && text.at(pos) != '"') {
            // A backslash takes the next byte literally, so the quoted text a\"b yields a"b.
            if (text.at(pos) == '\\' && pos + 1 < text.size())
                ++pos;
            value.append(text.at(pos));
            ++pos;
        }
        ++pos; // closing quote
        return value;
    }
    while (pos < text.size() && text.at(pos) != ';')
        value.append(text.at(pos++));
    // An unquoted value runs to the next ';' and loses surrounding spaces.
    return value.trimmed();
}

QByteArray unescapeBrowserForm(QByteArray value)
{
    // Only these three escapes are undone; others stay literal, so a%22b%20c becomes a"b%20c.
    value.replace("%22", "\"").replace("%0D", "\r").replace("%0A", "\n");
    value.replace("%0d", "\r").replace("%0a", "\n");
    return value;
}

} // namespace

QByteArray MultipartParser::boundaryOf(const QByteArray &contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    // With no ';', left(-1) is the whole value; a bare "multipart/form-data" then skips the loop
    // and yields an empty boundary.
    if (contentType.left(semicolon).trimmed().toLower() != "multipart/form-data")
        return {};
    qsizetype pos = semicolon;
    // Each pass steps over ';' and spaces and reads one key=value. For example,
    // `multipart/form-data; charset=utf-8; boundary="x y"` returns x y.
    while (pos >= 0 && pos < contentType.size()) {
        ++pos;
        while (pos < contentType.size() && contentType.at(pos) == ' ')
            ++pos;
        const qsizetype equals = contentType.indexOf('=', pos);
        if (equals < 0)
            return {};
        const QByteArray key = contentType.mid(pos, equals - pos).trimmed().toLower();
        pos = equals + 1;
        const QByteArray value = readValue(contentType, pos);
        if (key == "boundary")
            return value;
        // A result of -1 (no further ';') ends the loop.
        pos = contentType.indexOf(';', pos);
    }
    return {};
}

void MultipartParser::readDisposition(const QByteArray &value, QString *name, std::optional<QString> *filename)
{
    std::optional<QString> extended;
    // Parameters start after the first ';', so the disposition type, such as form-data, is
    // skipped.
    qsizetype pos = value.indexOf(';');
    while (pos >= 0 && pos < value.size()) {
        ++pos;
        while (pos < value.size() && (value.at(pos) == ' ' || value.at(pos) == '\t'))
            ++pos;
        const qsizetype equals = value.indexOf('=', pos);
        if (equals < 0)
            break;
        const QByteArray key = value.mid(pos, equals - pos).trimmed().toLower();
        pos = equals + 1;
        const QByteArray raw = readValue(value, pos);
        if (key == "name") {
            *name = QString::fromUtf8(raw);
        } else if (key == "filename") {
            *filename = QString::fromUtf8(unescapeBrowserForm(raw));
        } else if (key == "filename*") {
            // charset'language'percent-encoded-value
            const qsizetype quote = raw.indexOf('\'', raw.indexOf('\'') + 1);
            // The text after the second quote is decoded, so UTF-8''%C3%A9.txt gives é.txt. With
            // fewer than two quotes, quote is -1 and the whole value is decoded.
            extended = QString::fromUtf8(QByteArray::fromPercentEncoding(raw.mid(quote + 1)));
        }
        pos = value.indexOf(';', pos);
    }
    // filename* wins over filename, whichever comes first.
    if (extended)
        *filename = extended;
}

std::optional<QList<MultipartPart>> MultipartParser::parse(const QByteArray &body, const QByteArray &boundary,
                                                           QString *error)
{
    // The reason is stored only when the caller passed an error pointer.
    const auto fail = [error](const QString &reason) -> std::optional<QList<MultipartPart>> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (boundary.isEmpty())
        return fail(QStringLiteral("no boundary"));
    const QByteArray dashBoundary = "--" + boundary;
    const QByteArray delimiter = "\r\n" + dashBoundary;
    qsizetype pos;
    // The body may open with the boundary directly; otherwise any preamble is skipped up to the
    // first CRLF-prefixed delimiter.
    if (body.startsWith(dashBoundary)) {
        pos = dashBoundary.size();
    } else {
        const qsizetype first = body.indexOf(delimiter);
        if (first < 0)
            return fail(QStringLiteral("boundary not found"));
        pos = first + delimiter.size();
    }
    QList<MultipartPart> parts;
    while (true) {
        // "--" right after a boundary closes the body; any epilogue is ignored.
        if (body.mid(pos, 2) == "--")
            return parts;
        // Transport padding may follow a boundary before its line break.
        while (pos < body.size() && (body.at(pos) == ' ' || body.at(pos) == '\t'))
            ++pos;
        if (body.mid(pos, 2) != "\r\n")
            return fail(QStringLiteral("boundary line not terminated"));
        pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        // A blank line right after the boundary means a part with no headers.
        const qsizetype emptyHeaders = body.mid(pos, 2) == "\r\n" ? pos : -1;
        MultipartPart part;
        qsizetype contentStart;
        if (emptyHeaders == pos) {
            contentStart = pos + 2;
        } else {
            if (headersEnd < 0)
                return fail(QStringLiteral("part headers not terminated"));
            // Splitting on \n and trimming drops the \r. Lines without a colon are ignored, and a
            // repeated header overwrites the earlier one.
            const QList<QByteArray> lines = body.mid(pos, headersEnd - pos).split('\n');
            for (QByteArray line : lines) {
                line = line.trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon < 0)
                    continue;
                const QByteArray header = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (header == "content-disposition")
                    readDisposition(value, &part.name, &part.filename);
                else if (header == "content-type")
                    part.contentType = value;
            }
            contentStart = headersEnd + 4;
        }
        // The CRLF before the next boundary belongs to the delimiter, not the content. In
        // "--b\r\nX: y\r\n\r\nhi\r\n--b--", the content is "hi" with size 2.
        const qsizetype next = body.indexOf(delimiter, contentStart);
        if (next < 0)
            return fail(QStringLiteral("closing boundary not found"));
        part.offset = contentStart;
        part.size = next - contentStart;
        parts.append(part);
        // Leaves pos right after the boundary text, where the next pass looks for "--" or CRLF.
        pos = next + delimiter.size();
    }
}

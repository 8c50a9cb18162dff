/*
 * Builds replies and their HTTP/1.1 head. The head always declares JSON and frames the body either
 * as chunked, when stream is set, or by the length of body.
 */
#include "HostileReply.h"

#include "ServiceJson.h"

namespace {

// Known codes get their standard phrase; any other status gets the generic word "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 411:
        return "Length Required";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Status";
    }
}

} // namespace

HostileReply HostileReply::json(int status, const QByteArray &body)
{
    HostileReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

HostileReply HostileReply::error(int status, const QString &message, const QByteArray &type, const QByteArray &code)
{
    return json(status, ServiceJson::error(message, type, code));
}

QByteArray HostileReply::head(bool closeAfter) const
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                      "\r\nContent-Type: application/json\r\n";
    // With stream set, the length of body is not sent; the zero-size chunk ends the message
    // instead.
    if (stream)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (closeAfter)
        head += "Connection: close\r\n";
    // Extra headers follow the framing ones in insertion order, with no check against headers
    // already written.
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

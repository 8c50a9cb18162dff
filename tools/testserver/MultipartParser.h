#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One part of a multipart/form-data body. The content is not copied: it is the range
// [offset, offset + size) of the body the part came from.
struct MultipartPart
{
    QString name;
    std::optional<QString> filename;
    QByteArray contentType;
    qsizetype offset = 0;
    qsizetype size = 0;
};

// Splits multipart/form-data bodies as the service reads them.
class MultipartParser final
{
public:
    // The boundary of a "multipart/form-data; boundary=..." header value (quoted or not), or empty.
    static QByteArray boundaryOf(const QByteArray &contentType);
    // The parts of the body, or nothing with a reason when the body is not well formed.
    static std::optional<QList<MultipartPart>> parse(const QByteArray &body, const QByteArray &boundary,
                                                     QString *error = nullptr);
    // The parameters of a Content-Disposition value: quoted strings unescaped, a filename's %22, %0D and
    // %0A turned back into the bytes browsers escape that way, and filename* (RFC 5987) preferred.
    static void readDisposition(const QByteArray &value, QString *name, std::optional<QString> *filename);
};

// The upload body, for any file name, purpose and content: the bytes the device streams are exactly head + content
// + tail from any starting position and in any chunk sizes, and a strict reader of the multipart layout gets the
// name, the purpose and the content back, the name escaped as browsers do (" as %22, CR as %0D, LF as %0A) so that
// it can never end its parameter or its header line early.
#include "model/Multipart.h"

#include "FuzzCheck.h"
#include "api/UploadBodyDevice.h"

#include <QRegularExpression>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

namespace {

// A boundary of the form makeBoundary() gives, fixed so that every run of an input does the same.
const QString kBoundary = QStringLiteral("Boundary-6F0C2E1A-3B4D-4E5F-8A9B-0C1D2E3F4A5B");

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

// The escaping rule, written out independently of the code under test.
QByteArray escapedName(const QByteArray &utf8)
{
    QByteArray out;
    for (const char c : utf8) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

// Reads the exact layout of an upload body: each part is "--boundary" CRLF, header lines, an empty line and the
// content up to CRLF "--boundary"; the body ends with "--boundary--" CRLF.
struct Part
{
    QList<QByteArray> headers;
    QByteArray content;
};

std::optional<QList<Part>> readParts(const QByteArray &body, const QByteArray &boundary)
{
    const QByteArray dashBoundary = "--" + boundary;
    const QByteArray delimiter = "\r\n" + dashBoundary;
    if (!body.startsWith(dashBoundary + "\r\n"))
        return std::nullopt;
    qsizetype pos = dashBoundary.size() + 2;
    QList<Part> parts;
    while (true) {
        Part part;
        while (true) {
            const qsizetype lineEnd = body.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return std::nullopt;
            const QByteArray line = body.mid(pos, lineEnd - pos);
            pos = lineEnd + 2;
            if (line.isEmpty())
                break;
            part.headers.append(line);
        }
        const qsizetype next = body.indexOf(delimiter, pos);
        if (next < 0)
            return std::nullopt;
        part.content = body.mid(pos, next - pos);
        parts.append(part);
        pos = next + delimiter.size();
        if (body.mid(pos) == "--\r\n")
            return parts;
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
    }
}

// Streams the device from `start` in the given chunk sizes (0 meaning "the rest"), as the network layer may.
QByteArray readDevice(UploadBodyDevice &device, qint64 start, const std::vector<uint16_t> &chunks)
{
    FUZZ_CHECK(device.seek(start), QString::number(start));
    QByteArray out;
    std::size_t i = 0;
    while (!device.atEnd()) {
        const qint64 chunk = i < chunks.size() && chunks[i] != 0 ? chunks[i] : device.size();
        ++i;
        QByteArray buffer(chunk, '\0');
        const qint64 n = device.read(buffer.data(), chunk);
        FUZZ_CHECK(n > 0, QStringLiteral("read %1 at %2 of %3").arg(n).arg(device.pos()).arg(device.size()));
        out += buffer.left(n);
    }
    return out;
}

QTemporaryFile &contentFile()
{
    static QTemporaryFile file;
    static const bool opened = file.open();
    FUZZ_CHECK(opened, file.errorString());
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::string nameBytes = provider.ConsumeRandomLengthString(512);
    const std::string purposeBytes = provider.ConsumeRandomLengthString(64);
    std::vector<uint16_t> chunks;
    for (int i = 0; i < 4; ++i)
        chunks.push_back(provider.ConsumeIntegralInRange<uint16_t>(0, 300));
    const uint16_t startPick = provider.ConsumeIntegral<uint16_t>();
    const std::string contentBytes = provider.ConsumeRemainingBytesAsString();

    const QString fileName = QString::fromUtf8(nameBytes.data(), qsizetype(nameBytes.size()));
    const QString purpose = QString::fromUtf8(purposeBytes.data(), qsizetype(purposeBytes.size()));
    const QByteArray content(contentBytes.data(), qsizetype(contentBytes.size()));

    const QString fresh = makeBoundary();
    FUZZ_CHECK(QRegularExpression(QStringLiteral("^Boundary-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                   .match(fresh)
                   .hasMatch(),
               fresh);
    const QByteArray boundary = kBoundary.toUtf8();
    FUZZ_CHECK(multipartContentType(kBoundary) == "multipart/form-data; boundary=" + boundary, kBoundary);

    const QByteArray head = multipartHead(kBoundary, fileName);
    const QByteArray tail = multipartTail(kBoundary, purpose);
    const QByteArray expected = head + content + tail;

    // The device streams the file from disk between head and tail.
    QTemporaryFile &file = contentFile();
    FUZZ_CHECK(file.resize(0) && file.seek(0) && file.write(content) == content.size() && file.flush(),
               file.errorString());
    UploadBodyDevice device(head, file.fileName(), tail);
    FUZZ_CHECK(device.open(QIODevice::ReadOnly), device.errorString());
    FUZZ_CHECK(device.size() == expected.size(), QStringLiteral("%1 != %2").arg(device.size()).arg(expected.size()));
    const qint64 start = startPick % (expected.size() + 1);
    const QByteArray streamed = readDevice(device, start, chunks);
    FUZZ_CHECK(streamed == expected.mid(start),
               QStringLiteral("from %1\n%2\n%3").arg(start).arg(hex(streamed), hex(expected.mid(start))));
    FUZZ_CHECK(device.fileError().isEmpty(), device.fileError());

    // A random boundary never occurs in the content; a fixed one may, and then no reader can split the body.
    if (content.contains("--" + boundary) || purpose.toUtf8().contains("--" + boundary))
        return 0;

    const std::optional<QList<Part>> parts = readParts(expected, boundary);
    FUZZ_CHECK(parts && parts->size() == 2, hex(expected));
    const QByteArray name = escapedName(fileName.toUtf8());
    FUZZ_CHECK(!name.contains('"') && !name.contains('\r') && !name.contains('\n'), hex(name));
    FUZZ_CHECK(multipartFileName(fileName) == name, hex(multipartFileName(fileName)) + QLatin1Char('\n') + hex(name));
    const QList<QByteArray> fileHeaders{
        "Content-Disposition: form-data; name=\"file\"; filename=\"" + name + '"',
        "Content-Type: application/octet-stream",
    };
    FUZZ_CHECK(parts->at(0).headers == fileHeaders, hex(head));
    FUZZ_CHECK(parts->at(0).content == content, hex(parts->at(0).content));
    const QList<QByteArray> purposeHeaders{"Content-Disposition: form-data; name=\"purpose\""};
    FUZZ_CHECK(parts->at(1).headers == purposeHeaders, hex(tail));
    FUZZ_CHECK(parts->at(1).content == purpose.toUtf8(), hex(parts->at(1).content));
    return 0;
}

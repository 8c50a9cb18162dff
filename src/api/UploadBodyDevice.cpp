/*
 * Serves head bytes, then file bytes, then tail bytes from one logical position, m_position, which
 * readData maps onto the three parts. open must succeed first, because it opens the file and fixes
 * the file size that size() then reports. A failure to open or read is stored in m_fileError, and
 * every later read fails.
 */
#include "api/UploadBodyDevice.h"

#include <algorithm>
#include <cstring>

UploadBodyDevice::UploadBodyDevice(QByteArray head, const QString &filePath, QByteArray tail, QObject *parent)
    : QIODevice(parent), m_head(std::move(head)), m_file(filePath), m_tail(std::move(tail))
{}

UploadBodyDevice::~UploadBodyDevice() = default;

bool UploadBodyDevice::open(OpenMode mode)
{
    if ((mode & QIODevice::WriteOnly) != 0) {
        setErrorString(QStringLiteral("Upload bodies are read-only"));
        return false;
    }
    // The file is opened unbuffered because readData copies straight into the caller's buffer.
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_fileError = m_file.errorString();
        setErrorString(m_fileError);
        return false;
    }
    m_fileSize = m_file.size();
    m_position = 0;
    // The base class is opened last, so a failed file open leaves the device closed.
    return QIODevice::open(mode);
}

void UploadBodyDevice::close()
{
    m_file.close();
    QIODevice::close();
}

bool UploadBodyDevice::isSequential() const
{
    return false;
}

qint64 UploadBodyDevice::size() const
{
    return m_head.size() + m_fileSize + m_tail.size();
}

bool UploadBodyDevice::seek(qint64 pos)
{
    // QIODevice::seek keeps the base class's position and buffer in step, while m_position holds
    // the offset that readData uses.
    if (pos < 0 || pos > size() || !QIODevice::seek(pos))
        return false;
    m_position = pos;
    return true;
}

bool UploadBodyDevice::atEnd() const
{
    return m_position >= size() && QIODevice::atEnd();
}

const QString &UploadBodyDevice::fileError() const
{
    return m_fileError;
}

qint64 UploadBodyDevice::readData(char *data, qint64 maxSize)
{
    // Once an error is stored, every read fails.
    if (!m_fileError.isEmpty())
        return -1;
    qint64 done = 0;
    // For example, with a 10-byte head, a 100-byte file, a 5-byte tail, position 8 and maxSize 20,
    // the loop copies 2 head bytes and then 18 file bytes from file offset 0, ending at position
    // 28.
    while (done < maxSize && m_position < size()) {
        const qint64 headSize = m_head.size();
        const qint64 fileEnd = headSize + m_fileSize;
        if (m_position < headSize) {
            const qint64 n = std::min(maxSize - done, headSize - m_position);
            std::memcpy(data + done, m_head.constData() + m_position, static_cast<size_t>(n));
            done += n;
            m_position += n;
        } else if (m_position < fileEnd) {
            const qint64 offset = m_position - headSize;
            // The file is re-seeked only when a seek has moved the position away from where the
            // file was last read.
            if (m_file.pos() != offset && !m_file.seek(offset)) {
                m_fileError = m_file.errorString();
                setErrorString(m_fileError);
                return -1;
            }
            const qint64 n = m_file.read(data + done, std::min(maxSize - done, fileEnd - m_position));
            if (n <= 0) {
                // A file that shrank or failed under us: the bytes promised in Content-Length are gone.
                m_fileError = n < 0 ? m_file.errorString() : QStringLiteral("The file ended before its expected size");
                setErrorString(m_fileError);
                // Hand over what was read; the next read reports the failure.
                return done > 0 ? done : -1;
            }
            done += n;
            m_position += n;
        } else {
            const qint64 offset = m_position - fileEnd;
            // The tail offset counts from the end of the file part, so position 110 in the example
            // above reads tail byte 0.
            const qint64 n = std::min(maxSize - done, m_tail.size() - offset);
            std::memcpy(data + done, m_tail.constData() + offset, static_cast<size_t>(n));
            done += n;
            m_position += n;
        }
    }
    return done;
}

qint64 UploadBodyDevice::writeData(const char *, qint64)
{
    return -1;
}

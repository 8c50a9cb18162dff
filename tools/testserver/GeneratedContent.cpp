/*
 * A read-only, random-access device whose byte at position p is m_line[p % line length], up to
 * m_size bytes. An empty line becomes "\n" and a negative size becomes 0.
 */
#include "GeneratedContent.h"

#include <algorithm>
#include <cstring>

GeneratedContent::GeneratedContent(QByteArray line, qint64 size, QObject *parent)
    : QIODevice(parent), m_line(line.isEmpty() ? QByteArray("\n") : std::move(line)), m_size(std::max<qint64>(0, size))
{}

qint64 GeneratedContent::readData(char *data, qint64 maxSize)
{
    const qint64 start = pos();
    const qint64 count = std::min(maxSize, m_size - start);
    if (count <= 0)
        return count == 0 && start >= m_size ? -1 : 0;
    const qint64 lineSize = m_line.size();
    qint64 done = 0;
    while (done < count) {
        // With line "ab\n" and start 4, offset is 1, so the first piece copied is "b\n".
        const qint64 offset = (start + done) % lineSize;
        const qint64 piece = std::min(lineSize - offset, count - done);
        std::memcpy(data + done, m_line.constData() + offset, size_t(piece));
        done += piece;
    }
    return count;
}

qint64 GeneratedContent::writeData(const char *, qint64)
{
    return -1;
}

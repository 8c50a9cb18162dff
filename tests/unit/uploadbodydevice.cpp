/*
 * Checks UploadBodyDevice, a read-only random-access device that presents a head byte string, a
 * file's bytes and a tail byte string as one stream. A data-driven test reads the whole stream in
 * varied chunk sizes and checks its size and content. Other tests seek to each region boundary and
 * check that a missing file fails at open. A file cut short while it is being read must end in an
 * error rather than in tail bytes.
 */
#include "api/UploadBodyDevice.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The streamed upload body: head, file, tail, read in pieces of any size.
class UploadBodyDeviceTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reads_theWholeStreamInAnyChunkSize_data();
    void reads_theWholeStreamInAnyChunkSize();
    void seek_rereadsFromAnyPosition();
    void missingFile_failsToOpen();
    void fileShrinkingUnderTheRead_fails();
};

namespace {

// Returns an empty string on any open or short-write failure, so callers only need to check
// isEmpty().
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("body.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Stops on an empty read as well as at atEnd(), so a device that stops yielding data without
// reaching its end cannot loop forever.
QByteArray readInChunks(QIODevice &device, qint64 chunk)
{
    QByteArray all;
    while (!device.atEnd()) {
        const QByteArray piece = device.read(chunk);
        if (piece.isEmpty())
            break;
        all += piece;
    }
    return all;
}

} // namespace

void UploadBodyDeviceTest::reads_theWholeStreamInAnyChunkSize_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("chunk");
    // Filling byte i with i * 7 makes misplaced or repeated chunks visible. 300000 is not a
    // multiple of 16384: 18 full chunks and 5088 bytes remain, plus head and tail.
    QByteArray large(300000, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 7);
    // With no file bytes the stream is only head and tail, 12 bytes in all.
    QTest::newRow("empty file, chunk 1") << QByteArray() << qint64(1);
    QTest::newRow("small file, chunk 1") << QByteArray("abc") << qint64(1);
    QTest::newRow("small file, chunk 5") << QByteArray("abcdefgh") << qint64(5);
    QTest::newRow("large file, chunk 16384") << large << qint64(16384);
    // 1 << 20 = 1048576 exceeds the 300012-byte stream, so a single read must return everything.
    QTest::newRow("large file, one read") << large << qint64(1 << 20);
}

void UploadBodyDeviceTest::reads_theWholeStreamInAnyChunkSize()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, chunk);
    QTemporaryDir dir;
    const QString path = writeFile(dir, content);
    QVERIFY(!path.isEmpty());
    UploadBodyDevice device("HEAD\r\n", path, "\r\nTAIL");
    QVERIFY(device.open(QIODevice::ReadOnly));
    QVERIFY(!device.isSequential());
    // Both "HEAD\r\n" and "\r\nTAIL" are 6 bytes.
    QCOMPARE(device.size(), qint64(6 + content.size() + 6));
    QCOMPARE(readInChunks(device, chunk), QByteArray("HEAD\r\n") + content + "\r\nTAIL");
    QVERIFY(device.atEnd());
    QVERIFY(device.fileError().isEmpty());
}

void UploadBodyDeviceTest::seek_rereadsFromAnyPosition()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "0123456789");
    UploadBodyDevice device("hh", path, "tt");
    QVERIFY(device.open(QIODevice::ReadOnly));
    const QByteArray whole = device.readAll();
    QCOMPARE(whole, QByteArray("hh0123456789tt"));
    // 0 and 1 fall in the head, 2 is the first file byte, 7 is inside the file, 12 is the first
    // tail byte, 13 is inside the tail, and 14 equals the size, so readAll() returns empty.
    for (qint64 pos : {qint64(0), qint64(1), qint64(2), qint64(7), qint64(12), qint64(13), qint64(14)}) {
        QVERIFY(device.seek(pos));
        QCOMPARE(device.readAll(), whole.mid(pos));
    }
    QVERIFY(!device.seek(15));
}

void UploadBodyDeviceTest::missingFile_failsToOpen()
{
    QTemporaryDir dir;
    UploadBodyDevice device("h", dir.filePath(QStringLiteral("absent")), "t");
    QVERIFY(!device.open(QIODevice::ReadOnly));
    QVERIFY(!device.fileError().isEmpty());
    QVERIFY(!device.isOpen());
}

void UploadBodyDeviceTest::fileShrinkingUnderTheRead_fails()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QByteArray(100000, 'x'));
    UploadBodyDevice device("h", path, "t");
    // Unbuffered keeps QIODevice from reading ahead of the file before the resize below.
    QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    // 1001 bytes are the single head byte plus the first 1000 file bytes.
    QCOMPARE(device.read(1001).size(), 1001);
    QVERIFY(QFile::resize(path, 5000));
    QByteArray rest;
    qint64 n = 0;
    char buffer[4096];
    while ((n = device.read(buffer, sizeof buffer)) > 0)
        rest.append(buffer, n);
    // The loop must end on -1 rather than 0: the shortfall is reported as an error, not as end of
    // data.
    QCOMPARE(n, qint64(-1));
    QVERIFY(!device.fileError().isEmpty());
    // Never more than the file held: no tail after a short file.
    QCOMPARE(rest.size(), 5000 - 1000);
}

QTEST_GUILESS_MAIN(UploadBodyDeviceTest)
#include "uploadbodydevice.moc"

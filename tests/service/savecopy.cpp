/*
 * Runs FileCopyDownload against a local TestServer to check that saving a file's content to disk
 * streams it: a 300 MB body must arrive whole while resident memory grows by less than 16 MB, and
 * the target name must not appear until the copy is complete. Cancelling, a refused or missing
 * file, and a body cut short must each end with finished(false, message) and leave the directory
 * empty, with a single request once part of the body was written. An existing file at the target
 * must survive a failed copy and be replaced only by a complete one.
 */
#include "Sanitizers.h"
#include "TestServer.h"
#include "api/HttpClient.h"
#include "viewmodel/FileCopyDownload.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kKey = QStringLiteral("sk-save-copy");
// 300 MB, far above the 16 MB growth allowed below, so a download that held the body in memory
// would fail the memory check.
constexpr qint64 kBigBytes = 300'000'000;

// One account with three files: a big one, a small one, and one of purpose assistants that the
// server refuses to send, as the expected message in failures_leaveNothingAndSayWhy_data shows.
QJsonObject seed()
{
    const QJsonArray files{
        QJsonObject{{"id", "file-big"}, {"filename", "big.bin"}, {"purpose", "user_data"}, {"bytes", kBigBytes}},
        QJsonObject{{"id", "file-small"}, {"filename", "small.txt"}, {"purpose", "batch"}, {"bytes", 5000}},
        QJsonObject{{"id", "file-kept"}, {"filename", "kept.txt"}, {"purpose", "assistants"}, {"bytes", 10}}};
    return {{"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"files", files}}}}};
}

// The resident memory of this process, in bytes.
qint64 residentBytes()
{
    // Reads VmRSS from /proc/self/status, which Linux provides; where it cannot be opened or lacks
    // the line, -1 comes back and QVERIFY(before > 0) fails. The value is in kB, so "VmRSS:
    // 123456 kB" gives 123456 * 1024 bytes.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Whether the file holds `line` repeated to `size` bytes, read a piece at a time.
bool holdsRepeatedLine(const QString &path, const QByteArray &line, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != size)
        return false;
    // Each read is 20000 lines long and every piece starts at a multiple of the line length, so it
    // is compared with the same prefix of the expected block. For small.txt the line is 54 bytes,
    // so a piece is 1,080,000 bytes and one read returns all 5000 bytes, compared with the first
    // 5000 of expected even though the file ends mid-line.
    const qint64 piece = line.size() * 20000;
    const QByteArray expected = line.repeated(20000);
    qint64 offset = 0;
    while (offset < size) {
        const QByteArray chunk = file.read(piece);
        // An empty read before size is reached means the file is shorter than expected.
        if (chunk.isEmpty() || chunk != expected.left(chunk.size()))
            return false;
        offset += chunk.size();
    }
    return true;
}

// Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
// make the directory comparisons fail.
QStringList entriesOf(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class SaveCopyTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bigFile_arrivesWholeWithoutGrowingMemory()
    {
        TestServer server(seed());
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        QTemporaryDir dir;
        HttpClient client;
        const QString target = dir.filePath("copy.bin");
        FileCopyDownload download(client, server.baseUrlText(), kKey, "file-big", target);
        // Baseline taken before start, so growth is measured from here to the largest sample.
        const qint64 before = residentBytes();
        QVERIFY(before > 0);
        qint64 peak = before;
        bool checkedHalfWay = false;
        bool targetAbsentHalfWay = false;
        // Samples resident memory on every progress signal; peak keeps the largest sample.
        connect(&download, &FileCopyDownload::progress, this, [&](qint64 received, qint64) {
            peak = std::max(peak, residentBytes());
            // Half-way, the target name is not there yet (the temporary file may even be unnamed).
            if (!checkedHalfWay && received > kBigBytes / 2) {
                checkedHalfWay = true;
                targetAbsentHalfWay = !entriesOf(dir).contains(QLatin1String("copy.bin"));
            }
        });
        QSignalSpy finished(&download, &FileCopyDownload::finished);
        download.start();
        // Up to 240 s for the 300 MB body.
        QVERIFY(finished.wait(240000));
        // finished carries success first and a message second; the message is printed if the copy
        // failed.
        QVERIFY2(finished.first().at(0).toBool(), qPrintable(finished.first().at(1).toString()));
        QVERIFY(checkedHalfWay);
        QVERIFY(targetAbsentHalfWay);
        // Only copy.bin is left, so no temporary file remains beside it.
        QCOMPARE(entriesOf(dir), QStringList{"copy.bin"});
        QVERIFY(holdsRepeatedLine(target, "This is the generated text of big.bin (file-big).\n", kBigBytes));
#if QUENFOLD_ADDRESS_SANITIZER
        // AddressSanitizer keeps freed blocks in its quarantine (256 MB by default) instead of reusing
        // them, so resident memory measures the quarantine there, not the download.
        qInfo("resident growth under AddressSanitizer: %lld bytes (not compared)", peak - before);
#else
        // Peak growth must stay under 16 MB, far below the 300 MB that went through.
        QVERIFY2(peak - before < 16 * 1024 * 1024, qPrintable(QStringLiteral("grew by %1 bytes").arg(peak - before)));
#endif
    }

    // Cancels after more than 10 MB; finished must fire once with false, the download must have
    // stopped and the directory must be empty.
    void cancel_leavesNothingBehind()
    {
        TestServer server(seed());
        QVERIFY(server.isRunning());
        QTemporaryDir dir;
        HttpClient client;
        FileCopyDownload download(client, server.baseUrlText(), kKey, "file-big", dir.filePath("copy.bin"));
        connect(&download, &FileCopyDownload::progress, this, [&](qint64 received, qint64) {
            // Later progress signals may call cancel again; finished is still required to fire
            // only once.
            if (received > 10'000'000)
                download.cancel();
        });
        QSignalSpy finished(&download, &FileCopyDownload::finished);
        download.start();
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toBool(), false);
        QVERIFY(!download.isRunning());
        QCOMPARE(entriesOf(dir), QStringList());
    }

    // The first two rows expect the exact message the server gave; an empty message, used for the
    // cut body, only requires that some message is present.
    void failures_leaveNothingAndSayWhy_data()
    {
        QTest::addColumn<QString>("fileId");
        QTest::addColumn<bool>("truncate");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused for its purpose")
            << "file-kept" << false << "Not allowed to download files of purpose: assistants";
        QTest::newRow("missing") << "file-none" << false << "No such File object: file-none";
        QTest::newRow("cut part-way") << "file-big" << true << QString();
    }

    void failures_leaveNothingAndSayWhy()
    {
        QFETCH(QString, fileId);
        QFETCH(bool, truncate);
        QFETCH(QString, message);
        TestServer server(seed());
        QVERIFY(server.isRunning());
        // The truncate rule matches the content path of any file, so only the body is cut and the
        // message comes from the download itself.
        if (truncate)
            QVERIFY(server.setFaults(
                {{"rules", QJsonArray{QJsonObject{{"path", "/v1/files/*/content"}, {"fault", "truncate"}}}}}));
        QTemporaryDir dir;
        HttpClient client;
        FileCopyDownload download(client, server.baseUrlText(), kKey, fileId, dir.filePath("copy.bin"));
        QSignalSpy finished(&download, &FileCopyDownload::finished);
        download.start();
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.first().at(0).toBool(), false);
        if (!message.isEmpty())
            QCOMPARE(finished.first().at(1).toString(), message);
        else
            QVERIFY(!finished.first().at(1).toString().isEmpty());
        // Whatever the cause, nothing is left in the directory, neither a partial target nor a
        // temporary file.
        QCOMPARE(entriesOf(dir), QStringList());
        // Part of the body was written already, so the download is not sent again.
        if (truncate)
            QCOMPARE(server.requests().size(), 1);
    }

    void smallFile_replacesNothingUntilComplete()
    {
        TestServer server(seed());
        QVERIFY(server.isRunning());
        QTemporaryDir dir;
        const QString target = dir.filePath("small.txt");
        {
            QFile existing(target);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("old content");
        }
        QVERIFY(server.setFaults(
            {{"rules", QJsonArray{QJsonObject{{"path", "/v1/files/*/content"}, {"fault", "truncate"}}}}}));
        HttpClient client;
        {
            FileCopyDownload failing(client, server.baseUrlText(), kKey, "file-small", target);
            QSignalSpy finished(&failing, &FileCopyDownload::finished);
            failing.start();
            QVERIFY(finished.wait(60000));
            QCOMPARE(finished.first().at(0).toBool(), false);
        }
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old content"));
        kept.close();

        // An empty fault set removes the truncate rule, so the second download gets the whole
        // body.
        QVERIFY(server.setFaults({}));
        FileCopyDownload download(client, server.baseUrlText(), kKey, "file-small", target);
        QSignalSpy finished(&download, &FileCopyDownload::finished);
        download.start();
        QVERIFY(finished.wait(60000));
        QVERIFY(finished.first().at(0).toBool());
        QVERIFY(holdsRepeatedLine(target, "This is the generated text of small.txt (file-small).\n", 5000));
        // Only small.txt remains: the old content was replaced in place and no temporary file is
        // left.
        QCOMPARE(entriesOf(dir), QStringList{"small.txt"});
    }
};

QTEST_GUILESS_MAIN(SaveCopyTest)
#include "savecopy.moc"

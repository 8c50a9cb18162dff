// The private folders of upload batches under the cache location: made private and locked, removed
// with their batch, and swept at start-up only when the process that held them is gone.

#include "viewmodel/UploadCacheDirectory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr auto groupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                              QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The pid of a process that has run and been reaped.
qint64 deadPid()
{
    QProcess process;
    process.start(QStringLiteral("/bin/true"), {});
    if (!process.waitForStarted(5000))
        return 0;
    const qint64 pid = process.processId();
    process.waitForFinished(5000);
    return pid;
}

// A lock file exactly as QLockFile writes it, but naming `pid` as its owner.
QByteArray lockContentsNaming(qint64 pid, const QString &scratch)
{
    const QString path = scratch + QStringLiteral("/probe.lock");
    QByteArray contents;
    {
        QLockFile lock(path);
        if (!lock.tryLock(0))
            return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        contents = file.readAll();
    }
    const qsizetype end = contents.indexOf('\n');
    if (end < 0)
        return {};
    return QByteArray::number(pid) + contents.mid(end);
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

} // namespace

class UploadCacheTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void batchFolder_isPrivateLockedAndGoesWithTheBatch();
    void defaultRoot_isUnderTheCacheLocation();
    void removeStale_removesDeadOwnersOnlyAndKeepsLiveLocks();
};

void UploadCacheTest::batchFolder_isPrivateLockedAndGoesWithTheBatch()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString root = scratch.filePath(QStringLiteral("cache/uploads"));
    QString path;
    {
        UploadCacheDirectory folder(root);
        QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
        path = folder.path();
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(root).absoluteFilePath());
        QCOMPARE(QFileInfo(path).permissions() & groupOrOther, QFileDevice::Permissions());
        QVERIFY(QFileInfo::exists(path + QLatin1Char('/') + QLatin1String(UploadCacheDirectory::lockFileName)));
        QVERIFY(QDir(path).mkdir(QStringLiteral("0")));
        QVERIFY(writeFile(path + QStringLiteral("/0/copy.txt"), "copy"));
        // Two batches never share a folder.
        UploadCacheDirectory other(root);
        QVERIFY(other.isValid());
        QVERIFY(other.path() != path);
    }
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void UploadCacheTest::defaultRoot_isUnderTheCacheLocation()
{
    QCOMPARE(UploadCacheDirectory::defaultRoot(),
             QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/uploads"));
}

void UploadCacheTest::removeStale_removesDeadOwnersOnlyAndKeepsLiveLocks()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString root = scratch.filePath(QStringLiteral("uploads"));
    QVERIFY(QDir().mkpath(root));

    // Left by a process that was killed mid-batch: its lock names a pid that no longer runs.
    const qint64 pid = deadPid();
    QVERIFY(pid > 0);
    const QByteArray deadLock = lockContentsNaming(pid, scratch.path());
    QVERIFY(!deadLock.isEmpty());
    const QString dead = root + QStringLiteral("/batch-dead");
    QVERIFY(QDir().mkpath(dead + QStringLiteral("/0")));
    QVERIFY(writeFile(dead + QLatin1Char('/') + QLatin1String(UploadCacheDirectory::lockFileName), deadLock));
    QVERIFY(writeFile(dead + QStringLiteral("/0/secret.pdf"), "left behind"));

    // Held by a running instance, whose name need not match the executable's, and whose lock may
    // be old: never touched.
    const QString appName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Another Quenfold"));
    UploadCacheDirectory live(root);
    QCoreApplication::setApplicationName(appName);
    QVERIFY(live.isValid());
    QVERIFY(writeFile(live.path() + QStringLiteral("/copy.txt"), "in use"));
    const QString lockPath = live.path() + QLatin1Char('/') + QLatin1String(UploadCacheDirectory::lockFileName);
    QFile lockFile(lockPath);
    QVERIFY(lockFile.open(QIODevice::ReadWrite));
    QVERIFY(lockFile.setFileTime(QDateTime::currentDateTimeUtc().addDays(-2), QFileDevice::FileModificationTime));
    lockFile.close();

    // Being made by another instance right now: no lock yet.
    const QString unlocked = root + QStringLiteral("/batch-new");
    QVERIFY(QDir().mkpath(unlocked));

    QCOMPARE(UploadCacheDirectory::removeStale(root), 1);
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo::exists(live.path() + QStringLiteral("/copy.txt")));
    QVERIFY(QFileInfo::exists(lockPath));
    QVERIFY(QFileInfo::exists(unlocked));

    // A second sweep finds nothing more to do.
    QCOMPARE(UploadCacheDirectory::removeStale(root), 0);
}

QTEST_GUILESS_MAIN(UploadCacheTest)
#include "uploadcache.moc"

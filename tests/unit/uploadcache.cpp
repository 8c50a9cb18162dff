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
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

const char childRootVariable[] = "QUENFOLD_TEST_CHILD_UPLOAD_ROOT";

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
    void killedProcess_folderKeptWhileItRunsAndRemovedOnceKilled();
    // Runs only inside the child process started by the test above.
    void childHoldingABatchFolder();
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

void UploadCacheTest::killedProcess_folderKeptWhileItRunsAndRemovedOnceKilled()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString root = scratch.filePath(QStringLiteral("uploads"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childRootVariable), root);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childHoldingABatchFolder")});
    QVERIFY(child.waitForStarted());

    // The child says where its batch folder is once it holds it.
    QString folder;
    while (folder.isEmpty() && child.waitForReadyRead(10000)) {
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (line.startsWith(QLatin1String("FOLDER:")))
                folder = line.mid(7);
        }
    }
    QVERIFY2(!folder.isEmpty(), child.readAllStandardError().constData());
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/0/copy.txt")));

    // Another running instance: its folder stays, however often the sweep runs.
    QCOMPARE(UploadCacheDirectory::removeStale(root), 0);
    QCOMPARE(UploadCacheDirectory::removeStale(root), 0);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/0/copy.txt")));

    // Killed mid-batch: nothing of it survives the next start's sweep.
    child.kill();
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(QFileInfo::exists(folder));
    QCOMPARE(UploadCacheDirectory::removeStale(root), 1);
    QVERIFY(!QFileInfo::exists(folder));
}

void UploadCacheTest::childHoldingABatchFolder()
{
    const QString root = qEnvironmentVariable(childRootVariable);
    if (root.isEmpty())
        QSKIP("runs only as the child process of killedProcess_folderKeptWhileItRunsAndRemovedOnceKilled");
    UploadCacheDirectory folder(root);
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("0")));
    QVERIFY(writeFile(folder.path() + QStringLiteral("/0/copy.txt"), "copy"));
    std::printf("FOLDER:%s\n", qPrintable(folder.path()));
    std::fflush(stdout);
    // Holds the folder until killed (or until the parent goes away and closes our input).
    while (std::getchar() != EOF) {
    }
}

QTEST_GUILESS_MAIN(UploadCacheTest)
#include "uploadcache.moc"

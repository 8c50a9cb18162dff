#include "viewmodel/UploadCacheDirectory.h"

#include "util/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString lockPathIn(const QString &folder)
{
    return folder + QLatin1Char('/') + QLatin1String(UploadCacheDirectory::lockFileName);
}

} // namespace

QString UploadCacheDirectory::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/uploads");
}

UploadCacheDirectory::UploadCacheDirectory(const QString &root)
{
    QDir rootDir(root);
    if (!rootDir.exists() && !QDir().mkpath(root)) {
        m_error = QCoreApplication::translate("UploadCacheDirectory", "Cannot create the folder for upload copies");
        return;
    }
    // A fresh random name, created by us alone (mkdir fails when it exists), so nobody else's
    // folder is ever reused.
    const QString name = QStringLiteral("batch-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!rootDir.mkdir(name, ownerOnly)) {
        m_error =
            QCoreApplication::translate("UploadCacheDirectory", "Cannot create a private folder for the upload copies");
        return;
    }
    const QString path = rootDir.filePath(name);
    m_lock = std::make_unique<QLockFile>(lockPathIn(path));
    // Only a dead owner makes a lock stale; an old lock of a running instance stays valid.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        QDir(path).removeRecursively();
        m_error =
            QCoreApplication::translate("UploadCacheDirectory", "Cannot lock the private folder for the upload copies");
        return;
    }
    m_path = path;
}

UploadCacheDirectory::~UploadCacheDirectory()
{
    remove();
}

bool UploadCacheDirectory::isValid() const
{
    return !m_path.isEmpty();
}

QString UploadCacheDirectory::errorString() const
{
    return m_error;
}

QString UploadCacheDirectory::path() const
{
    return m_path;
}

void UploadCacheDirectory::remove()
{
    if (m_path.isEmpty())
        return;
    // The copies go first, the lock last, so a sweep by another instance never sees an unlocked
    // folder that still holds copies in use.
    QDir folder(m_path);
    for (const QFileInfo &entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.fileName().startsWith(QLatin1String(lockFileName)))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    m_lock.reset();
    folder.removeRecursively();
    m_path.clear();
}

int UploadCacheDirectory::removeStale(const QString &root)
{
    int removed = 0;
    const QFileInfoList folders = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &folder : folders) {
        if (folder.isSymLink())
            continue;
        const QString lockPath = lockPathIn(folder.filePath());
        // A folder without its lock is one another instance is creating right now.
        if (!QFileInfo::exists(lockPath))
            continue;
        QLockFile probe(lockPath);
        probe.setStaleLockTime(0);
        // Succeeds only when the owner is gone (its stale lock is taken over) or it let go.
        if (!probe.tryLock(0))
            continue;
        logLine(QStringLiteral("DEBUG: Removing upload copies left behind: ") + folder.filePath());
        QDir(folder.filePath()).removeRecursively();
        ++removed;
    }
    return removed;
}

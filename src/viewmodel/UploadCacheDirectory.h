#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// The private folder of one upload batch under the cache location's "uploads" folder, held by a
// lock file inside it for as long as the batch lives. A process killed mid-batch leaves its folder
// behind with a lock naming a dead process; removeStale() clears such folders at the next start,
// and never one whose lock is held by a running process (a second instance of the application).
class UploadCacheDirectory final
{
    Q_DISABLE_COPY_MOVE(UploadCacheDirectory)

public:
    static constexpr auto lockFileName = "batch.lock";

    // CacheLocation + "/uploads".
    static QString defaultRoot();
    // Makes a new batch folder (mode 0700) under `root` and locks it; check isValid().
    explicit UploadCacheDirectory(const QString &root = defaultRoot());
    // Removes the folder and everything in it.
    ~UploadCacheDirectory();

    bool isValid() const;
    QString errorString() const;
    QString path() const;
    // Removes the folder now (the destructor then has nothing left to do).
    void remove();

    // Removes the batch folders under `root` whose lock was left by a process that is gone. Returns
    // how many were removed.
    static int removeStale(const QString &root = defaultRoot());

private:
    QString m_path;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
};

#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// The files waiting for the purpose sheet, shared by the file table and the sheet. One instance
// per process, created on first use.
class ColumnFileViewState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColumnFileViewState)
    Q_PROPERTY(
        QList<QUrl> pendingUploadURLs READ pendingUploadURLs WRITE setPendingUploadURLs NOTIFY pendingUploadURLsChanged)

public:
    static ColumnFileViewState &shared();

    const QList<QUrl> &pendingUploadURLs() const;
    void setPendingUploadURLs(const QList<QUrl> &urls);

Q_SIGNALS:
    void pendingUploadURLsChanged();

private:
    ColumnFileViewState();
    ~ColumnFileViewState() override;

    QList<QUrl> m_pendingUploadURLs;
};

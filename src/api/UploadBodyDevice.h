#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

// A read-only, seekable device presenting `head`, then the contents of a file, then `tail`, as one
// stream. The file is read in the chunks the network layer asks for, so a large upload never sits
// in memory. The file is opened by `open`; a file that fails to open or to read part-way makes the
// device fail and keeps the file system's reason in `fileError`.
class UploadBodyDevice final : public QIODevice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UploadBodyDevice)

public:
    UploadBodyDevice(QByteArray head, const QString &filePath, QByteArray tail, QObject *parent = nullptr);
    ~UploadBodyDevice() override;

    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override;
    qint64 size() const override;
    bool seek(qint64 pos) override;
    bool atEnd() const override;

    // Empty unless opening or reading the file failed.
    const QString &fileError() const;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QByteArray m_head;
    QFile m_file;
    QByteArray m_tail;
    qint64 m_fileSize = 0;
    qint64 m_position = 0;
    QString m_fileError;
};

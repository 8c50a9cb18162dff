#pragma once

#include <QByteArray>
#include <QIODevice>

// A file's content that is never held whole: `line` repeated up to `size` bytes, produced as it is read.
class GeneratedContent final : public QIODevice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeneratedContent)

public:
    GeneratedContent(QByteArray line, qint64 size, QObject *parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QByteArray m_line;
    qint64 m_size = 0;
};

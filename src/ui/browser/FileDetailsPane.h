#pragma once

#include "model/VectorStore.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <QWidget>

class QFormLayout;
class QLabel;
class QLineEdit;
class QToolButton;

// The details beside the file table: one file's facts, the count and size of several selected rows,
// or a store's own facts. It only shows what it is given.
class FileDetailsPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileDetailsPane)

public:
    // One file as the pane shows it; store facts are left empty for an account file and the other
    // way round.
    struct File
    {
        QString id;
        QString name;
        QString purpose;
        qint64 bytes = -1; // unknown when negative
        QDateTime createdAt;
        bool isStoreFile = false;
        bool deleted = false; // a store file whose account file is gone
        QString status;
        qint64 usageBytes = 0;
        QJsonObject chunkingStrategy;
        QJsonObject attributes;
        QString lastError;
        // Account file: display names of the listed stores that hold it.
        QStringList stores;
    };

    explicit FileDetailsPane(QWidget *parent = nullptr);

    void showNothing();
    void showFile(const File &file);
    void showSelection(qsizetype count, qint64 bytes);
    void showStore(const VectorStore &store);

    // The text of a row ("ID", "Size", ...), empty when the row is hidden; for tests and assistive tools.
    QString valueOf(const QString &field) const;
    QString title() const;
    QLineEdit *idField() const;
    QToolButton *closeButton() const;
    QToolButton *copyButton() const;

    static QString chunkingText(const QJsonObject &strategy);
    static QString attributesText(const QJsonObject &attributes);
    // How a store expires, in words ("Never", "7 days after it was last active").
    static QString expiryText(const VectorStore &store);
    // One "key: value" line per entry, "None" when there is none.
    static QString metadataText(const QMap<QString, QString> &metadata);

Q_SIGNALS:
    void closeRequested();

private:
    void clearRows();
    void addRow(const QString &field, const QString &value);

    QLabel *m_title = nullptr;
    QToolButton *m_close = nullptr;
    QFormLayout *m_form = nullptr;
    QLineEdit *m_id = nullptr;
    QToolButton *m_copy = nullptr;
    QList<QPair<QString, QLabel *>> m_rows;
};

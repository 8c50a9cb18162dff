#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;

// The strip above the headers, in one of three states: uploading, some rows selected, or idle.
class FileViewToolbar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileViewToolbar)

public:
    enum class State { uploading, selection, idle };

    explicit FileViewToolbar(QWidget *parent = nullptr);

    void setState(bool isUploading, qsizetype selectedCount);
    // "Delete" for account files, "Remove" in a store, where the files stay in the account.
    void setDeleteTitle(const QString &title);
    State state() const;

    QPushButton *uploadButton() const;
    QPushButton *deleteButton() const;
    QPushButton *clearButton() const;
    QLabel *selectionLabel() const;

Q_SIGNALS:
    void uploadClicked();
    void deleteClicked();
    void clearClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStackedLayout *m_stack = nullptr;
    QWidget *m_uploadingPage = nullptr;
    QWidget *m_selectionPage = nullptr;
    QWidget *m_idlePage = nullptr;
    QLabel *m_selectionLabel = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_uploadButton = nullptr;
};

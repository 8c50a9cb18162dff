#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QAbstractButton;
class QLabel;
class QListWidget;
class QPushButton;

// The sheet in which the user picks the purpose of the files about to be uploaded to an account.
// Window-modal; its file count comes from ColumnFileViewState. Return uploads, Escape cancels.
class PurposePickerView final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurposePickerView)

public:
    // (purpose value, description), in the order shown.
    static QList<QPair<QString, QString>> purposeOptions();
    static QString messageText(int fileCount);
    static QString uploadButtonTitle(int fileCount);

    PurposePickerView(const QString &selectedPurpose, QWidget *parent = nullptr);
    ~PurposePickerView() override;

    const QString &selectedPurpose() const;
    void setSelectedPurpose(const QString &purpose);

    QLabel *messageLabel() const;
    QListWidget *purposeList() const;
    QPushButton *uploadButton() const;
    QPushButton *cancelButton() const;

Q_SIGNALS:
    void selectedPurposeChanged(const QString &purpose);
    // The Upload button (or Return); the sheet closes after it.
    void uploadRequested();
    // The Cancel button, Escape or closing the window; the sheet closes after it.
    void cancelRequested();

protected:
    void reject() override;

private:
    void refreshTexts();
    void refreshChecks();

    QString m_selectedPurpose;
    QLabel *m_message = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_upload = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_answered = false;
};

#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QSpinBox;

// Asks for a new store's name, whether to attach the selected account files at once, and an expiry
// in days after last activity. Opened with open(); the caller reads the answer on accepted().
class NewStoreDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewStoreDialog)

public:
    // `selectedFileIds`: the account files selected in the table (may be empty).
    NewStoreDialog(const QStringList &selectedFileIds, QWidget *parent = nullptr);
    ~NewStoreDialog() override;

    QString name() const;
    // The files to attach: the selection when its box is checked, else none.
    QStringList fileIds() const;
    // 0 when the store is not to expire.
    int expiryDays() const;

    QLineEdit *nameField() const;
    QCheckBox *attachBox() const;
    QCheckBox *expiryBox() const;
    QSpinBox *expiryDaysField() const;
    QDialogButtonBox *buttons() const;

private:
    void updateButtons();

    QStringList m_selectedFileIds;
    QLineEdit *m_name = nullptr;
    QCheckBox *m_attach = nullptr;
    QCheckBox *m_expiry = nullptr;
    QSpinBox *m_days = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

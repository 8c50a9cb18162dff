#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

// What a store really indexed for one file: its parsed text, read-only and selectable.
class StoreContentDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreContentDialog)

public:
    StoreContentDialog(const QString &fileName, QWidget *parent = nullptr);
    ~StoreContentDialog() override;

    void showText(const QStringList &chunks);
    void showFailure(const QString &message);

    QPlainTextEdit *textView() const;
    QLabel *statusLabel() const;

private:
    QLabel *m_status = nullptr;
    QPlainTextEdit *m_text = nullptr;
};

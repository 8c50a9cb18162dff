/*
 * Shows "Loading…" until its caller passes either the indexed text chunks of one file to showText,
 * or an error message to showFailure. The text and the status stay selectable, so either can be
 * copied. The dialog deletes itself when it closes.
 */
#include "ui/window/StoreContentDialog.h"

#include "ui/common/WindowStyle.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QVBoxLayout>

StoreContentDialog::StoreContentDialog(const QString &fileName, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Contents of %1").arg(fileName));
    setAccessibleName(tr("Contents"));
    // Closing the dialog by any means deletes it, so a caller must not keep a plain pointer to it
    // past that point.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    m_status = new QLabel(tr("Loading\u2026"), this);
    m_status->setFont(WindowStyle::caption());
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setAccessibleName(tr("Indexed text"));
    layout->addWidget(m_text, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button's rejected signal closes the dialog through reject().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 480);
}

StoreContentDialog::~StoreContentDialog() = default;

void StoreContentDialog::showText(const QStringList &chunks)
{
    // Chunks are separated by a blank line. An empty list leaves the text empty, and the status
    // says so.
    m_text->setPlainText(chunks.join(QStringLiteral("\n\n")));
    // %Ln writes the count in the user's locale and lets a translation pick the plural form.
    m_status->setText(chunks.isEmpty() ? tr("The store holds no text for this file.")
                                       : tr("%Ln part(s) as the store indexed them.", nullptr, int(chunks.size())));
}

void StoreContentDialog::showFailure(const QString &message)
{
    m_status->setText(tr("The contents could not be read: %1").arg(message));
}

QPlainTextEdit *StoreContentDialog::textView() const
{
    return m_text;
}

QLabel *StoreContentDialog::statusLabel() const
{
    return m_status;
}

/*
 * Opens non-blocking QMessageBoxes and delivers each answer once, through a callback shared by
 * whichever of buttonClicked or finished fires first. A file-level role set by setNextAnswer is
 * used up by the next open, which clicks the matching button through a queued call.
 */
#include "ui/common/MessageBox.h"

#include <QAbstractButton>
#include <QPushButton>

#include <memory>
#include <optional>

namespace {
// A one-shot answer; the next open clears it whether or not the box has a button for the role.
std::optional<QMessageBox::ButtonRole> s_nextAnswer;
} // namespace

QMessageBox *MessageBox::open(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                              const QList<Button> &buttons, Answered answered, const QString &informativeText)
{
    // The box is parented to the top-level window, so window modality blocks that whole window.
    auto *box = new QMessageBox(icon, title, text, QMessageBox::NoButton, parent ? parent->window() : nullptr);
    if (!informativeText.isEmpty())
        box->setInformativeText(informativeText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAccessibleName(title);
    box->setAccessibleDescription(text);
    for (const Button &spec : buttons) {
        QPushButton *added = box->addButton(spec.text, spec.role);
        added->setAccessibleName(spec.text);
        if (spec.isDefault)
            box->setDefaultButton(added);
        if (spec.isEscape)
            box->setEscapeButton(added);
    }

    // Answered once: by the button pressed, or as the escape button when the box closes otherwise.
    auto pending = std::make_shared<Answered>(std::move(answered));
    auto answer = [box, pending](QAbstractButton *pressed) {
        if (!*pending)
            return;
        const Answered call = std::move(*pending);
        *pending = nullptr;
        // When the box closes without a button press, the answer is the escape button's role, or
        // RejectRole if the box has no escape button.
        QAbstractButton *chosen = pressed ? pressed : box->escapeButton();
        call(chosen ? box->buttonRole(chosen) : QMessageBox::RejectRole);
    };
    QObject::connect(box, &QMessageBox::buttonClicked, box, answer);
    QObject::connect(box, &QDialog::finished, box, [answer] { answer(nullptr); });
    box->open();

    if (s_nextAnswer) {
        const QMessageBox::ButtonRole role = *s_nextAnswer;
        s_nextAnswer.reset();
        if (QAbstractButton *chosen = button(box, role))
            QMetaObject::invokeMethod(chosen, &QAbstractButton::click, Qt::QueuedConnection);
        else
            qWarning("A message box answer was given for a role the box does not offer");
    }
    return box;
}

QAbstractButton *MessageBox::button(const QMessageBox *box, QMessageBox::ButtonRole role)
{
    // The first match in buttons() order is returned.
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *candidate : buttons) {
        if (box->buttonRole(candidate) == role)
            return candidate;
    }
    return nullptr;
}

void MessageBox::setNextAnswer(QMessageBox::ButtonRole role)
{
    s_nextAnswer = role;
}

void MessageBox::clearNextAnswer()
{
    s_nextAnswer.reset();
}

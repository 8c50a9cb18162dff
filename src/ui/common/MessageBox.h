#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>

// The window's questions and alerts: window-modal message boxes that never block in a nested event
// loop, and that a test can answer the way a user would.
class MessageBox final
{
public:
    struct Button
    {
        QString text;
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        // Return presses the default button; Escape and closing the box press the escape button.
        bool isDefault = false;
        bool isEscape = false;
    };
    // Called once with the role of the button pressed.
    using Answered = std::function<void(QMessageBox::ButtonRole role)>;

    // Opens the box over `parent`'s window and returns it; it deletes itself when closed. Each button's
    // accessible name is its text, the box's is the title.
    static QMessageBox *open(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                             const QList<Button> &buttons, Answered answered,
                             const QString &informativeText = QString());
    // The first button of a role on an opened box, or none.
    static QAbstractButton *button(const QMessageBox *box, QMessageBox::ButtonRole role);

    // The next box opened is shown and then answered at once with its first button of `role`.
    static void setNextAnswer(QMessageBox::ButtonRole role);
    static void clearNextAnswer();
};

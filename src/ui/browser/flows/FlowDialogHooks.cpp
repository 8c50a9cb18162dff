#include "ui/browser/flows/FlowDialogHooks.h"

namespace {
std::optional<FlowDialogHooks::FilePickerAnswer> s_filePickerAnswer;
std::optional<QMessageBox::StandardButton> s_confirmationAnswer;
} // namespace

void FlowDialogHooks::setNextFilePickerAnswer(const QStringList &paths)
{
    s_filePickerAnswer = FilePickerAnswer{paths, {}};
}

void FlowDialogHooks::setNextFilePickerError(const QString &description)
{
    s_filePickerAnswer = FilePickerAnswer{{}, description};
}

void FlowDialogHooks::setNextConfirmationAnswer(QMessageBox::StandardButton button)
{
    s_confirmationAnswer = button;
}

void FlowDialogHooks::clear()
{
    s_filePickerAnswer.reset();
    s_confirmationAnswer.reset();
}

std::optional<FlowDialogHooks::FilePickerAnswer> FlowDialogHooks::takeFilePickerAnswer()
{
    auto answer = s_filePickerAnswer;
    s_filePickerAnswer.reset();
    return answer;
}

std::optional<QMessageBox::StandardButton> FlowDialogHooks::takeConfirmationAnswer()
{
    auto answer = s_confirmationAnswer;
    s_confirmationAnswer.reset();
    return answer;
}

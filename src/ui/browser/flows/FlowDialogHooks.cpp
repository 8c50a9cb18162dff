/*
 * Keeps at most one pending file-picker answer in a file-static optional, which
 * takeFilePickerAnswer hands out once. Confirmation answers go to MessageBox, with Cancel mapped
 * to the reject role and any other button to the destructive role.
 */
#include "ui/browser/flows/FlowDialogHooks.h"

#include "ui/common/MessageBox.h"

namespace {
std::optional<FlowDialogHooks::FilePickerAnswer> s_filePickerAnswer;
} // namespace

void FlowDialogHooks::setNextFilePickerAnswer(const QStringList &paths)
{
    // A new answer replaces any answer not yet taken.
    s_filePickerAnswer = FilePickerAnswer{paths, {}};
}

void FlowDialogHooks::setNextFilePickerError(const QString &description)
{
    s_filePickerAnswer = FilePickerAnswer{{}, description};
}

void FlowDialogHooks::setNextConfirmationAnswer(QMessageBox::StandardButton button)
{
    MessageBox::setNextAnswer(button == QMessageBox::Cancel ? QMessageBox::RejectRole : QMessageBox::DestructiveRole);
}

void FlowDialogHooks::clear()
{
    s_filePickerAnswer.reset();
    MessageBox::clearNextAnswer();
}

std::optional<FlowDialogHooks::FilePickerAnswer> FlowDialogHooks::takeFilePickerAnswer()
{
    // The answer is copied and then reset, so a second take returns nothing.
    auto answer = s_filePickerAnswer;
    s_filePickerAnswer.reset();
    return answer;
}

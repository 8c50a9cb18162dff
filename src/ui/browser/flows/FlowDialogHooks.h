#pragma once

#include <QMessageBox>
#include <QStringList>

#include <optional>

// Lets a test give the next file picker or confirmation its answer, the way a user would, without
// a nested event loop. Each answer is used once.
class FlowDialogHooks final
{
public:
    // The next file picker returns these paths at once instead of showing the dialog
    // (an empty list is an accepted picker with nothing chosen).
    static void setNextFilePickerAnswer(const QStringList &paths);
    // The next file picker reports this error at once.
    static void setNextFilePickerError(const QString &description);
    // The next confirmation dialog is shown and then answered: Cancel cancels, any other button
    // deletes (the window's message boxes take the answer).
    static void setNextConfirmationAnswer(QMessageBox::StandardButton button);
    static void clear();

    struct FilePickerAnswer
    {
        QStringList paths;
        QString error;
    };
    static std::optional<FilePickerAnswer> takeFilePickerAnswer();
};

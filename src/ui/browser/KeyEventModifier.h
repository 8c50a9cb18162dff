#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

// The file list's keys, watched application-wide while the list is shown: Ctrl+A selects every
// listed file and Ctrl+D clears the selection, even when a text field of the window has the focus;
// Backspace and Delete ask to delete the selection when there is one. Handled keys are consumed,
// all others passed on. Ctrl+F asks for the filter field; while a text field of the table has the
// focus, the delete keys and Escape are that field's. It acts only while the list's window is the active one and no
// dialog or menu is open, so a key typed into a dialog always stays the dialog's.
class KeyEventModifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyEventModifier)

public:
    enum class Action { none, selectAll, clearSelection, requestDelete, find };

    struct Handlers
    {
        std::function<void()> onSelectAll;
        std::function<void()> onClearSelection;
        std::function<void()> onDeleteRequest;
        std::function<void()> onFind;
        // True while a text field of the table (the filter) has the focus.
        std::function<bool()> isEditingText;
        std::function<bool()> hasSelection;
        // True while something covers the table (a running batch), so its keys must rest.
        std::function<bool()> isBlocked;
    };

    KeyEventModifier(QWidget &scope, Handlers handlers, QObject *parent = nullptr);
    ~KeyEventModifier() override;

    // Only a lower-case a, d or f with Ctrl and without Shift; the delete keys only with a selection.
    static Action actionFor(int key, Qt::KeyboardModifiers modifiers, bool hasSelection);

    void install();
    void remove();
    bool isInstalled() const;
    // Whether keys reach the table now: its window active, no modal dialog, no popup menu.
    bool isActive() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_scope;
    Handlers m_handlers;
    bool m_installed = false;
};

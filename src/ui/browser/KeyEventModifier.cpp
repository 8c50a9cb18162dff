/*
 * Watches key events for the whole application while installed and maps each press through
 * actionFor to one handler call. install and remove switch the filter on qApp, and the destructor
 * removes it, so the application never keeps a filter pointing at a destroyed object. Selection,
 * editing and blocking are asked of the callbacks on each event; nothing is cached.
 */
#include "ui/browser/KeyEventModifier.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

KeyEventModifier::KeyEventModifier(QWidget &scope, Handlers handlers, QObject *parent)
    : QObject(parent), m_scope(scope), m_handlers(std::move(handlers))
{}

KeyEventModifier::~KeyEventModifier()
{
    remove();
}

KeyEventModifier::Action KeyEventModifier::actionFor(int key, Qt::KeyboardModifiers modifiers, bool hasSelection)
{
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // Shift rules these out: Ctrl+Shift+A gives none.
    if (control && !shift && key == Qt::Key_A)
        return Action::selectAll;
    if (control && !shift && key == Qt::Key_D)
        return Action::clearSelection;
    if (control && !shift && key == Qt::Key_F)
        return Action::find;
    // Backspace and Delete match with any modifiers.
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && hasSelection)
        return Action::requestDelete;
    // Escape must be pressed bare; without a selection it passes on.
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier && hasSelection)
        return Action::clearSelection;
    return Action::none;
}

void KeyEventModifier::install()
{
    // Without a QApplication nothing is installed and m_installed stays false, so a later install
    // can still succeed.
    if (m_installed || !qApp)
        return;
    qApp->installEventFilter(this);
    m_installed = true;
}

void KeyEventModifier::remove()
{
    if (!m_installed)
        return;
    if (qApp)
        qApp->removeEventFilter(this);
    m_installed = false;
}

bool KeyEventModifier::isInstalled() const
{
    return m_installed;
}

bool KeyEventModifier::isActive() const
{
    if (!m_scope.isVisible() || QApplication::activeWindow() != m_scope.window())
        return false;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    return !(m_handlers.isBlocked && m_handlers.isBlocked());
}

bool KeyEventModifier::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // ShortcutOverride is filtered too, because a shortcut bound to the same key would otherwise
    // take the press before KeyPress arrives.
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    const bool hasSelection = m_handlers.hasSelection && m_handlers.hasSelection();
    const Action action = actionFor(keyEvent->key(), keyEvent->modifiers(), hasSelection);
    const bool editing = m_handlers.isEditingText && m_handlers.isEditingText();
    // Backspace in the filter field deletes a letter, never the selected files.
    const bool fieldKey = editing && (keyEvent->key() == Qt::Key_Backspace || keyEvent->key() == Qt::Key_Delete ||
                                      keyEvent->key() == Qt::Key_Escape);
    // Unmapped keys, the field's own keys and inactive states fall through to normal handling.
    if (action == Action::none || fieldKey || !isActive())
        return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Claim the key so no shortcut takes it; the key press that follows is handled below.
        event->accept();
        return true;
    }
    switch (action) {
    case Action::selectAll:
        if (m_handlers.onSelectAll)
            m_handlers.onSelectAll();
        break;
    case Action::clearSelection:
        if (m_handlers.onClearSelection)
            m_handlers.onClearSelection();
        break;
    case Action::requestDelete:
        if (m_handlers.onDeleteRequest)
            m_handlers.onDeleteRequest();
        break;
    case Action::find:
        if (m_handlers.onFind)
            m_handlers.onFind();
        break;
    case Action::none:
        break;
    }
    // Handled keys are consumed, even when the matching callback is empty.
    event->accept();
    return true;
}

/*
 * Holds whether the profile editor sheet is shown, in which mode, and how many times it has
 * closed, each as a property with a change signal.
 */
#include "ui/window/ProfileEditorState.h"

ProfileEditorState::ProfileEditorState(QObject *parent) : QObject(parent) {}

ProfileEditorState::~ProfileEditorState() = default;

bool ProfileEditorState::showingLoginSheet() const
{
    return m_showingLoginSheet;
}

void ProfileEditorState::setShowingLoginSheet(bool value)
{
    // The setters emit only on a real change.
    if (m_showingLoginSheet == value)
        return;
    m_showingLoginSheet = value;
    Q_EMIT showingLoginSheetChanged();
}

bool ProfileEditorState::isCreatingNewProfile() const
{
    return m_isCreatingNewProfile;
}

void ProfileEditorState::setIsCreatingNewProfile(bool value)
{
    if (m_isCreatingNewProfile == value)
        return;
    m_isCreatingNewProfile = value;
    Q_EMIT isCreatingNewProfileChanged();
}

int ProfileEditorState::sheetDismissCount() const
{
    return m_sheetDismissCount;
}

void ProfileEditorState::dismissed()
{
    // Unlike the setter, this always emits and always counts, so each closing is visible even when
    // the flag was already false; the mode then falls back to editing.
    m_showingLoginSheet = false;
    Q_EMIT showingLoginSheetChanged();
    ++m_sheetDismissCount;
    Q_EMIT sheetDismissCountChanged();
    setIsCreatingNewProfile(false);
}

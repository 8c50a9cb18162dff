/*
 * Holds whether the login sheet is showing, whether it creates a new profile, and how many times
 * it has been dismissed. Each setter emits its change signal only when the value really changes.
 */
#include "ui/window/LoginSheetState.h"

LoginSheetState::LoginSheetState(QObject *parent) : QObject(parent) {}

LoginSheetState::~LoginSheetState() = default;

bool LoginSheetState::showingLoginSheet() const
{
    return m_showingLoginSheet;
}

void LoginSheetState::setShowingLoginSheet(bool value)
{
    if (m_showingLoginSheet == value)
        return;
    m_showingLoginSheet = value;
    Q_EMIT showingLoginSheetChanged();
}

bool LoginSheetState::isCreatingNewProfile() const
{
    return m_isCreatingNewProfile;
}

void LoginSheetState::setIsCreatingNewProfile(bool value)
{
    if (m_isCreatingNewProfile == value)
        return;
    m_isCreatingNewProfile = value;
    Q_EMIT isCreatingNewProfileChanged();
}

int LoginSheetState::sheetDismissCount() const
{
    return m_sheetDismissCount;
}

void LoginSheetState::dismissed()
{
    // Unlike the setter, this emits showingLoginSheetChanged even when the flag was already false,
    // and it counts every call. The creating flag is reset last, through its setter.
    m_showingLoginSheet = false;
    Q_EMIT showingLoginSheetChanged();
    ++m_sheetDismissCount;
    Q_EMIT sheetDismissCountChanged();
    setIsCreatingNewProfile(false);
}

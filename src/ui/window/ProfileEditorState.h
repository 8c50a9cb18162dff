#pragma once

#include <QObject>

// The main window's state of the profile editor sheet, shared by the main content that presents it
// and the sidebar that asks for it.
class ProfileEditorState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileEditorState)
    Q_PROPERTY(bool showingLoginSheet READ showingLoginSheet WRITE setShowingLoginSheet NOTIFY showingLoginSheetChanged)
    Q_PROPERTY(bool isCreatingNewProfile READ isCreatingNewProfile WRITE setIsCreatingNewProfile NOTIFY
                   isCreatingNewProfileChanged)
    Q_PROPERTY(int sheetDismissCount READ sheetDismissCount NOTIFY sheetDismissCountChanged)

public:
    explicit ProfileEditorState(QObject *parent = nullptr);
    ~ProfileEditorState() override;

    bool showingLoginSheet() const;
    void setShowingLoginSheet(bool value);
    bool isCreatingNewProfile() const;
    void setIsCreatingNewProfile(bool value);
    int sheetDismissCount() const;

    // The sheet closed by whatever means.
    void dismissed();

Q_SIGNALS:
    void showingLoginSheetChanged();
    void isCreatingNewProfileChanged();
    void sheetDismissCountChanged();

private:
    bool m_showingLoginSheet = false;
    bool m_isCreatingNewProfile = false;
    int m_sheetDismissCount = 0;
};

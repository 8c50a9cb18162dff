#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class SpinnerWidget;
class ViewModel;
struct ConnectionTestResult;

// The profile editor: creates a profile, or edits, tests and deletes the selected one. A window-modal
// sheet opened with open(). The key is edited directly in the view model's `apiKey`.
class ProfileEditor final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileEditor)

public:
    static constexpr int sheetWidth = 450;
    static constexpr int sheetHeight = 520;

    ProfileEditor(ViewModel &viewModel, bool isCreatingNewProfile, QWidget *parent = nullptr);
    ~ProfileEditor() override;

    void setupInitialValues();
    bool canTestConnection() const;
    static bool isValidUrl(const QString &text);
    bool validateInputs();
    void saveProfile();
    void testConnection();
    void deleteCurrentProfile();

    // State.
    bool isCreatingNewProfile() const;
    bool showingAlert() const;
    const QString &alertTitle() const;
    const QString &alertMessage() const;
    bool isTestingConnection() const;
    bool connectionTestPassed() const;
    bool showingDeleteConfirmation() const;
    QString profileName() const;
    QString inputBaseUrl() const;

    // Controls, for keyboard paths and tests. The alert and the confirmation exist while shown.
    QLineEdit *profileNameField() const;
    QLineEdit *apiKeyField() const;
    QLineEdit *baseUrlField() const;
    QPushButton *testButton() const;
    QPushButton *deleteButton() const;
    QPushButton *cancelButton() const;
    QPushButton *primaryButton() const;
    QLabel *titleLabel() const;
    QLabel *noticeLabel() const;
    QMessageBox *alert() const;
    QMessageBox *deleteConfirmation() const;

    void done(int result) override;

Q_SIGNALS:
    // The connection test finished and its alert is shown.
    void connectionTestFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    void showAlert(const QString &title, const QString &message);
    void askDeleteConfirmation();
    void onPrimary();
    void onTestResult(const ConnectionTestResult &result);
    void updateTestButton();
    void updateDeleteButton();
    void updateNotice();
    // Puts the selected profile's own key and base URL back, so an edit that was not saved is never
    // sent to the service.
    void restoreKeyBuffer();

    ViewModel &m_viewModel;
    const bool m_isCreatingNewProfile;

    bool m_showingAlert = false;
    QString m_alertMessage = tr("Please enter your OpenAI API Key to continue.");
    QString m_alertTitle = tr("Input Error");
    bool m_isTestingConnection = false;
    bool m_connectionTestPassed = false;
    bool m_showingDeleteConfirmation = false;
    bool m_appeared = false;
    bool m_saved = false;
    bool m_keyMissingOnOpen = false;

    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_notice = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_key = nullptr;
    QLineEdit *m_baseUrl = nullptr;
    QPushButton *m_test = nullptr;
    SpinnerWidget *m_testSpinner = nullptr;
    QLabel *m_testMark = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_primary = nullptr;
    QPointer<QMessageBox> m_alert;
    QPointer<QMessageBox> m_confirmation;
};

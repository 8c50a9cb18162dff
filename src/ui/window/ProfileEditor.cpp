/*
 * Presents a fixed-size, window-modal sheet that either starts a new profile or loads the selected
 * one, and then validates, saves, tests or deletes it through the view model. The key field writes
 * into the view model's apiKey, and apiKeyChanged writes back into the field, so the view model
 * holds the working copy of the key. The fields are filled on first show rather than in the
 * constructor. done() puts the selected profile's key and base URL back into the view model unless
 * saveProfile ran. Alerts and the delete confirmation are non-blocking message boxes held by
 * QPointer, with flags that expose their state.
 */
#include "ui/window/ProfileEditor.h"

#include "api/ConnectionTest.h"
#include "model/BaseUrl.h"
#include "ui/common/MessageBox.h"
#include "ui/common/SpinnerWidget.h"
#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"
#include "ui/common/icons/Icons.h"
#include "util/Log.h"
#include "viewmodel/ViewModel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Heading-font label placed above each text field.
QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(WindowStyle::headline());
    return label;
}

// Shared look of the three text fields: a placeholder, a 28-pixel minimum height and no clear
// button.
QLineEdit *textField(const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setMinimumHeight(28);
    field->setClearButtonEnabled(false);
    return field;
}

// Shared by isValidUrl and saveProfile so that both strip the same characters.
QString trimmed(const QString &text)
{
    // Whitespace and newlines at both ends.
    return text.trimmed();
}

// What the editor says about a refusal the service did not explain.
QString refusalText(int status)
{
    // Used only when a refusal came without a service message; an unlisted status such as 500
    // gives "Server returned status code: 500".
    switch (status) {
    case 401:
        return QCoreApplication::translate("ProfileEditor", "Authentication failed. Please check your API key.");
    case 403:
        return QCoreApplication::translate("ProfileEditor",
                                           "Access forbidden. Your API key may not have sufficient permissions.");
    case 404:
        return QCoreApplication::translate("ProfileEditor", "API endpoint not found. Please check the Base URL.");
    case 429:
        return QCoreApplication::translate("ProfileEditor", "Too many requests. You've exceeded your rate limit.");
    default:
        return QCoreApplication::translate("ProfileEditor", "Server returned status code: %1").arg(status);
    }
}

} // namespace

ProfileEditor::ProfileEditor(ViewModel &viewModel, bool isCreatingNewProfile, QWidget *parent)
    : QDialog(parent), m_viewModel(viewModel), m_isCreatingNewProfile(isCreatingNewProfile)
{
    // Window-modal blocks only the parent window; the fixed size is sheetWidth by sheetHeight, 450
    // by 520.
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    setWindowTitle(isCreatingNewProfile ? tr("New API Profile") : tr("Edit API Profile"));
    // Copies the title just set, so the accessible name differs between the new and edit modes.
    setAccessibleName(windowTitle());
    setAutoFillBackground(true);
    Theme::followRole(this, QPalette::Window, &WindowStyle::windowColor);
    buildLayout();

    // Keeps the field in step when the key changes outside it; the comparison leaves the field and
    // its cursor alone when it already holds the key, as after the user's own edit.
    connect(&m_viewModel, &ViewModel::apiKeyChanged, this, [this] {
        if (m_key->text() != m_viewModel.apiKey())
            m_key->setText(m_viewModel.apiKey());
        updateTestButton();
        updateNotice();
    });
    connect(&m_viewModel, &ViewModel::profilesChanged, this, &ProfileEditor::updateDeleteButton);
    // Initial states before any values exist; setupInitialValues runs the test button and notice
    // updates again once the fields are filled.
    updateTestButton();
    updateDeleteButton();
    updateNotice();
}

ProfileEditor::~ProfileEditor() = default;

void ProfileEditor::buildLayout()
{
    // Column spacing is zero, so every gap below is an explicit addSpacing.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);

    m_icon = new QLabel(this);
    // Picks the add or key icon by mode and renders it at the label's device pixel ratio.
    Theme::follow(m_icon, [=, this] {
        m_icon->setPixmap(Icons::pixmap(m_isCreatingNewProfile ? Icons::Name::PersonAdd : Icons::Name::PersonKey, 54,
                                        WindowStyle::accent(), m_icon->devicePixelRatioF()));
    });
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(8 + 12);

    m_title = new QLabel(windowTitle(), this);
    m_title->setFont(WindowStyle::title2());
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    column->addSpacing(16);

    auto *form = new QVBoxLayout;
    form->setSpacing(12);
    form->setContentsMargins(16, 0, 16, 0);

    m_notice = new QLabel(this);
    m_notice->setFont(WindowStyle::caption());
    m_notice->setWordWrap(true);
    Theme::followRole(m_notice, QPalette::WindowText, &WindowStyle::warningText);
    form->addWidget(m_notice);

    // Stacks a heading over its field and makes the heading the field's buddy so its mnemonic
    // focuses the field; it returns the box so extra widgets can go under the field.
    const auto group = [this, form](const QString &label, QLineEdit *field) {
        auto *box = new QVBoxLayout;
        box->setSpacing(6);
        QLabel *title = fieldLabel(label, this);
        title->setBuddy(field);
        box->addWidget(title);
        box->addWidget(field);
        field->setAccessibleName(label);
        form->addLayout(box);
        return box;
    };
    m_name = textField(tr("Enter profile name"), this);
    group(tr("Profile Name"), m_name);
    m_key = textField(tr("Enter API key"), this);
    // Password echo masks the key as it is typed.
    m_key->setEchoMode(QLineEdit::Password);
    group(tr("OpenAI API Key"), m_key);
    m_baseUrl = textField(QStringLiteral("api.example.com"), this);
    QVBoxLayout *baseUrlBox = group(tr("Base URL (Optional)"), m_baseUrl);

    // The note sits close under the field it explains.
    auto *note = new QLabel(tr("Leave Base URL empty to use the default OpenAI API endpoint"), this);
    note->setFont(WindowStyle::caption());
    // One line in English; a longer language wraps instead of being cut at the sheet's edge.
    note->setWordWrap(true);
    Theme::followRole(note, QPalette::WindowText, &WindowStyle::secondaryText);
    baseUrlBox->addWidget(note);
    form->addSpacing(4);

    // The button has no text of its own: a layout inside it centres a spinner, a check mark and a
    // label between two stretches.
    m_test = new QPushButton(this);
    m_test->setAccessibleName(tr("Test Connection"));
    m_test->setMinimumHeight(30);
    auto *testRow = new QHBoxLayout(m_test);
    testRow->setContentsMargins(8, 0, 8, 0);
    testRow->setSpacing(6);
    testRow->addStretch(1);
    m_testSpinner = new SpinnerWidget(16, m_test);
    // These children let mouse events pass through, so a click on any of them still reaches the
    // button.
    m_testSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    testRow->addWidget(m_testSpinner);
    m_testMark = new QLabel(m_test);
    Theme::follow(m_testMark, [=, this] {
        m_testMark->setPixmap(
            Icons::pixmap(Icons::Name::CheckmarkCircle, 16, WindowStyle::success(), m_testMark->devicePixelRatioF()));
    });
    m_testMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_testMark->setAccessibleName(tr("Connection test passed"));
    testRow->addWidget(m_testMark);
    auto *testText = new QLabel(tr("Test Connection"), m_test);
    testText->setAttribute(Qt::WA_TransparentForMouseEvents);
    testRow->addWidget(testText);
    testRow->addStretch(1);
    // Both start hidden; updateTestButton shows the spinner while a test runs and the mark after a
    // passed test.
    m_testSpinner->hide();
    m_testMark->hide();
    form->addWidget(m_test);

    m_delete = new QPushButton(tr("Delete Profile"), this);
    Theme::follow(m_delete, [this] {
        m_delete->setIcon(Icons::icon(Icons::Name::Trash, WindowStyle::readable(WindowStyle::destructive())));
    });
    m_delete->setFlat(true);
    m_delete->setAccessibleName(tr("Delete Profile"));
    // The text colour uses the same readable destructive colour as the icon.
    Theme::followRole(m_delete, QPalette::ButtonText, [] { return WindowStyle::readable(WindowStyle::destructive()); });
    form->addWidget(m_delete);
    column->addLayout(form);

    // The stretch pushes the Cancel and primary buttons to the bottom of the fixed-height sheet.
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    m_cancel = new QPushButton(tr("Cancel"), this);
    // Only the primary button is the default, so Return triggers onPrimary and not Cancel.
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_primary = new QPushButton(m_isCreatingNewProfile ? tr("Add Profile") : tr("Save Changes"), this);
    m_primary->setDefault(true);
    // The prominent button: white on the accent, like the platform's default button.
    m_primary->setStyleSheet(
        QStringLiteral("QPushButton { background: #0a84ff; color: white; border: 1px solid #0a6fd6; border-radius: 5px;"
                       " padding: 4px 14px; min-height: 20px; }"
                       "QPushButton:pressed { background: #0a6fd6; }"
                       "QPushButton:focus { border: 2px solid #7fbaff; }"));
    buttons->addWidget(m_primary);
    column->addLayout(buttons);

    // Turning off auto-default keeps focus on these buttons from taking Return away from the
    // primary button.
    for (QPushButton *button : {m_test, m_delete})
        button->setAutoDefault(false);
    // An explicit chain from the name field to the primary button, in visual order.
    setTabOrder(m_name, m_key);
    setTabOrder(m_key, m_baseUrl);
    setTabOrder(m_baseUrl, m_test);
    setTabOrder(m_test, m_delete);
    setTabOrder(m_delete, m_cancel);
    setTabOrder(m_cancel, m_primary);

    // textEdited fires on user edits but not on setText, so writing the view model's key into the
    // field never calls setApiKey again.
    connect(m_key, &QLineEdit::textEdited, this, [this](const QString &text) { m_viewModel.setApiKey(text); });
    // The base URL is read from the field when testing and saving; only the test button's enabled
    // state follows it live.
    connect(m_baseUrl, &QLineEdit::textChanged, this, &ProfileEditor::updateTestButton);
    connect(m_test, &QPushButton::clicked, this, &ProfileEditor::testConnection);
    connect(m_delete, &QPushButton::clicked, this, &ProfileEditor::askDeleteConfirmation);
    connect(m_cancel, &QPushButton::clicked, this, &ProfileEditor::reject);
    connect(m_primary, &QPushButton::clicked, this, &ProfileEditor::onPrimary);
}

void ProfileEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show fills the fields, so showing the sheet again keeps what the user typed.
    if (m_appeared)
        return;
    m_appeared = true;
    logLine(QStringLiteral("DEBUG: LoginView appeared with isCreatingNewProfile = ") +
            boolText(m_isCreatingNewProfile));
    setupInitialValues();
    // A profile that lost its key opens with focus on the key field.
    if (m_keyMissingOnOpen)
        m_key->setFocus();
    else
        m_name->setFocus();
}

void ProfileEditor::setupInitialValues()
{
    logLine(QStringLiteral("DEBUG: Setting up initial values with isCreatingNewProfile = ") +
            boolText(m_isCreatingNewProfile));
    // Reset on each setup so an earlier missing-key state does not carry over.
    m_keyMissingOnOpen = false;
    const auto fillAsNew = [this] {
        m_name->setText(m_viewModel.nextDefaultProfileName());
        // The key is cleared in the view model, not only in the field, because the view model
        // holds the working key.
        m_viewModel.setApiKey(QString());
        m_baseUrl->setText(QString());
    };
    if (m_isCreatingNewProfile) {
        fillAsNew();
        logLine(QStringLiteral("DEBUG: Set up for NEW profile with name: ") + m_name->text());
    } else {
        const std::optional<QUuid> selected = m_viewModel.selectedProfileId();
        // No selection, and an id the view model no longer knows, both give an empty optional and
        // lead to the new-profile fill below.
        const std::optional<ApiProfile> profile =
            selected ? m_viewModel.profileWithId(*selected) : std::optional<ApiProfile>();
        if (profile) {
            const ApiProfile edited = *profile;
            m_name->setText(edited.name);
            m_viewModel.setApiKey(edited.apiKey);
            m_baseUrl->setText(edited.baseUrl);
            // A profile restored from the settings backup comes without its key; ask for it.
            m_keyMissingOnOpen = edited.apiKey.isEmpty();
            logLine(QStringLiteral("DEBUG: Set up for EDIT existing profile: ") + edited.name);
        } else {
            logLine(QStringLiteral("DEBUG: No valid profile selected for editing"));
            fillAsNew();
        }
    }
    // Whatever path set the key, the field now shows the view model's value; setText does not emit
    // textEdited, so nothing feeds back into setApiKey.
    m_key->setText(m_viewModel.apiKey());
    updateTestButton();
    updateNotice();
}

bool ProfileEditor::canTestConnection() const
{
    // The key comes from the view model, not the field; an empty base URL passes because
    // isValidUrl accepts it.
    return !m_viewModel.apiKey().isEmpty() && isValidUrl(m_baseUrl->text());
}

bool ProfileEditor::isValidUrl(const QString &text)
{
    // Empty means the default endpoint, so it counts as valid.
    if (text.isEmpty())
        return true;
    if (isBaseUrlTooLong(text))
        return false;
    const QString trimmedText = trimmed(text);
    const QString lower = trimmedText.toLower();
    const QString candidate =
        lower.startsWith(QStringLiteral("http://")) || lower.startsWith(QStringLiteral("https://"))
            ? trimmedText
            : QStringLiteral("https://") + trimmedText;
    const QUrl url(candidate, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

bool ProfileEditor::validateInputs()
{
    QString message;
    // The checks run in order and only the first failure is shown; the name is not trimmed here,
    // so a name of only spaces passes and saveProfile replaces it.
    if (m_name->text().isEmpty())
        message = tr("Please enter a profile name.");
    else if (m_viewModel.apiKey().isEmpty())
        message = tr("Please enter your OpenAI API Key.");
    else if (isBaseUrlTooLong(m_baseUrl->text()))
        message = tr("The base URL is longer than %1 characters. Please enter a shorter URL or leave empty "
                     "to use the default OpenAI endpoint.")
                      .arg(maxBaseUrlLength);
    else if (!isValidUrl(m_baseUrl->text()) && !m_baseUrl->text().isEmpty())
        message = tr("Please enter a valid URL or leave empty to use the default OpenAI endpoint.");
    if (message.isEmpty())
        return true;
    showAlert(tr("Input Error"), message);
    return false;
}

void ProfileEditor::saveProfile()
{
    QString name = trimmed(m_name->text());
    // A name that is blank after trimming takes the next default name.
    if (name.isEmpty())
        name = m_viewModel.nextDefaultProfileName();
    const QString key = m_viewModel.apiKey();
    // A new profile never has an id; when editing with nothing selected the id is also empty, and
    // the profile is added instead of updated.
    const std::optional<QUuid> id = m_isCreatingNewProfile ? std::nullopt : m_viewModel.selectedProfileId();
    const QString base = cleanBaseUrl(m_baseUrl->text());
    if (!id)
        m_viewModel.addProfile(name, key, base);
    else
        m_viewModel.updateProfile(*id, name, key, base);
    // Assigning the selection again runs the view model's reaction to a selected profile once more.
    if (!m_isCreatingNewProfile) {
        if (const std::optional<QUuid> selected = m_viewModel.selectedProfileId())
            m_viewModel.setSelectedProfileId(selected);
    }
    // Set before accept() so done() leaves the view model holding the key and base URL just saved.
    m_saved = true;
    accept();
}

void ProfileEditor::deleteCurrentProfile()
{
    const std::optional<QUuid> selected = m_viewModel.selectedProfileId();
    // There is nothing to delete when creating or when no profile is selected.
    if (m_isCreatingNewProfile || !selected)
        return;
    m_viewModel.deleteProfile(*selected);
    // m_saved stays false here, so done() refills the view model's key and base URL from the
    // profile selected after the deletion, or clears them if none is selected.
    accept();
}

void ProfileEditor::testConnection()
{
    // A new attempt clears the earlier pass, so the check mark hides while the spinner shows.
    m_isTestingConnection = true;
    m_connectionTestPassed = false;
    updateTestButton();

    // An unparsable URL ends the test at once but still emits connectionTestFinished, so a caller
    // waiting for the signal sees the end in this case too.
    const std::optional<QUrl> url = ConnectionTest::testUrl(m_baseUrl->text());
    if (!url) {
        m_isTestingConnection = false;
        updateTestButton();
        showAlert(tr("Invalid URL"), tr("The API URL is not properly formatted."));
        Q_EMIT connectionTestFinished();
        return;
    }
    // The result arrives later through onTestResult, with the dialog passed as the context of the
    // call.
    ConnectionTest::start(m_viewModel.httpClient(), *url, m_viewModel.apiKey(), this,
                          [this](const ConnectionTestResult &result) { onTestResult(result); });
}

void ProfileEditor::onTestResult(const ConnectionTestResult &result)
{
    // Testing ends before each case updates the button, so the spinner hides and the button is
    // enabled again if the inputs still allow a test.
    m_isTestingConnection = false;
    switch (result.outcome) {
    case ConnectionTestResult::Outcome::NoAnswer:
        updateTestButton();
        showAlert(tr("Connection Error"), tr("Failed to connect: %1").arg(result.errorText));
        break;
    case ConnectionTestResult::Outcome::Passed:
        // Only a pass sets the flag that shows the check mark.
        m_connectionTestPassed = true;
        updateTestButton();
        showAlert(tr("Success"), tr("Connection successful! API is responding correctly."));
        break;
    case ConnectionTestResult::Outcome::Refused:
        updateTestButton();
        // A message from the service takes precedence over the generic text for its status.
        if (result.serviceMessage)
            showAlert(tr("API Error (%1)").arg(result.statusCode), *result.serviceMessage);
        else
            showAlert(tr("Connection Error"), refusalText(result.statusCode));
        break;
    }
    // Emitted after the alert has opened, in every outcome.
    Q_EMIT connectionTestFinished();
}

void ProfileEditor::showAlert(const QString &title, const QString &message)
{
    // The title and message are stored for the accessors before the box opens.
    m_alertTitle = title;
    m_alertMessage = message;
    m_showingAlert = true;
    // Closes an earlier alert that is still open; the QPointer is null once that box is gone, and
    // deleting null does nothing.
    delete m_alert.data();
    // The callback can run after the editor is destroyed; the guarded pointer makes it do nothing
    // then.
    const QPointer<ProfileEditor> editor(this);
    m_alert = MessageBox::open(this, QMessageBox::NoIcon, title, message,
                               {{tr("OK"), QMessageBox::AcceptRole, true, true}}, [editor](QMessageBox::ButtonRole) {
                                   if (editor)
                                       editor->m_showingAlert = false;
                               });
}

void ProfileEditor::askDeleteConfirmation()
{
    m_showingDeleteConfirmation = true;
    delete m_confirmation.data();
    const QPointer<ProfileEditor> editor(this);
    // Return keeps the profile; deleting takes a deliberate choice.
    m_confirmation = MessageBox::open(this, QMessageBox::Warning, tr("Delete Profile"),
                                      tr("Are you sure you want to delete this profile? This action cannot be undone."),
                                      {{tr("Delete"), QMessageBox::DestructiveRole, false, false},
                                       {tr("Cancel"), QMessageBox::RejectRole, true, true}},
                                      [editor](QMessageBox::ButtonRole role) {
                                          if (!editor)
                                              return;
                                          // Only the destructive button deletes; any other answer
                                          // just closes the confirmation.
                                          if (role == QMessageBox::DestructiveRole)
                                              editor->deleteCurrentProfile();
                                          editor->m_showingDeleteConfirmation = false;
                                      });
    // Gives the box's Delete button the same destructive text colour as the editor's own delete
    // button.
    QAbstractButton *remove = MessageBox::button(m_confirmation, QMessageBox::DestructiveRole);
    Theme::followRole(remove, QPalette::ButtonText, [] { return WindowStyle::readable(WindowStyle::destructive()); });
}

void ProfileEditor::onPrimary()
{
    // Saves only when every check passes; otherwise validateInputs has already shown an alert and
    // the sheet stays open.
    if (validateInputs())
        saveProfile();
}

void ProfileEditor::done(int result)
{
    // Cancel, Escape and the accept after a deletion all pass through done(); only a completed
    // save keeps the edited key and base URL in the view model.
    if (!m_saved)
        restoreKeyBuffer();
    QDialog::done(result);
}

void ProfileEditor::restoreKeyBuffer()
{
    QString key;
    QString baseUrl;
    const std::optional<QUuid> selected = m_viewModel.selectedProfileId();
    // With no selected or known profile both values stay empty, so the view model ends with no key
    // and no base URL.
    if (const std::optional<ApiProfile> profile = selected ? m_viewModel.profileWithId(*selected) : std::nullopt) {
        key = profile->apiKey;
        baseUrl = profile->baseUrl;
    }
    m_viewModel.setApiKey(key);
    m_viewModel.setBaseUrl(baseUrl);
}

void ProfileEditor::updateTestButton()
{
    // Disabled while a test runs, so a second test cannot start before the first returns.
    m_test->setEnabled(!m_isTestingConnection && canTestConnection());
    m_testSpinner->setVisible(m_isTestingConnection);
    m_testMark->setVisible(!m_isTestingConnection && m_connectionTestPassed);
}

void ProfileEditor::updateDeleteButton()
{
    // Shown only when editing with at least two profiles, so the last profile cannot be deleted
    // here.
    m_delete->setVisible(!m_isCreatingNewProfile && m_viewModel.profiles().size() >= 2);
}

void ProfileEditor::updateNotice()
{
    QStringList lines;
    // Both notices can appear at once, one per line.
    if (!m_viewModel.isSecretStoreAvailable())
        lines.append(tr("Keys cannot be saved on this system; they are kept until Quenfold quits."));
    // The restored-without-key notice goes away once a key is entered, since apiKeyChanged runs
    // this again.
    if (m_keyMissingOnOpen && m_viewModel.apiKey().isEmpty())
        lines.append(tr("This profile was restored without its API key. Please enter it again."));
    m_notice->setText(lines.join(QLatin1Char('\n')));
    m_notice->setAccessibleName(m_notice->text());
    // Hidden when empty so the blank label takes no space in the form.
    m_notice->setVisible(!lines.isEmpty());
}

bool ProfileEditor::isCreatingNewProfile() const
{
    return m_isCreatingNewProfile;
}
bool ProfileEditor::showingAlert() const
{
    return m_showingAlert;
}
const QString &ProfileEditor::alertTitle() const
{
    return m_alertTitle;
}
const QString &ProfileEditor::alertMessage() const
{
    return m_alertMessage;
}
bool ProfileEditor::isTestingConnection() const
{
    return m_isTestingConnection;
}
bool ProfileEditor::connectionTestPassed() const
{
    return m_connectionTestPassed;
}
bool ProfileEditor::showingDeleteConfirmation() const
{
    return m_showingDeleteConfirmation;
}
QString ProfileEditor::profileName() const
{
    return m_name->text();
}
QString ProfileEditor::inputBaseUrl() const
{
    return m_baseUrl->text();
}
QLineEdit *ProfileEditor::profileNameField() const
{
    return m_name;
}
QLineEdit *ProfileEditor::apiKeyField() const
{
    return m_key;
}
QLineEdit *ProfileEditor::baseUrlField() const
{
    return m_baseUrl;
}
QPushButton *ProfileEditor::testButton() const
{
    return m_test;
}
QPushButton *ProfileEditor::deleteButton() const
{
    return m_delete;
}
QPushButton *ProfileEditor::cancelButton() const
{
    return m_cancel;
}
QPushButton *ProfileEditor::primaryButton() const
{
    return m_primary;
}
QLabel *ProfileEditor::titleLabel() const
{
    return m_title;
}
QLabel *ProfileEditor::noticeLabel() const
{
    return m_notice;
}
QMessageBox *ProfileEditor::alert() const
{
    return m_alert;
}
QMessageBox *ProfileEditor::deleteConfirmation() const
{
    return m_confirmation;
}

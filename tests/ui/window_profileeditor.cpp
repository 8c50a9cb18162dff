// The profile editor driven through its real widgets: validation, saving, deleting, cancelling and the
// connection test against quenfold-testserver. Alerts are answered through the editor's accessors.

#include "ClosedPort.h"
#include "ServiceFixture.h"
#include "api/HttpClient.h"
#include "ui/window/ProfileEditor.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drives ProfileEditor dialogs through simulated keys and clicks against a ViewModel, checking
// input validation, how profiles are added, updated and deleted, how cancelling restores the view
// model's key and base URL, the notices for a missing key or secret store, the connection test's
// alerts, and accessible names and tab order. The helpers below seed the test server's account,
// replace a field's text the way a user would, close whichever alert is showing and report its
// title and text, and open an editor already shown on screen. Tests that need a view model build
// their own ProfileTestEnvironment or ServiceFixture, so no profiles carry over between them.
// Tests using a ServiceFixture stop at once if it is not ready.
const QString goodKey = QStringLiteral("sk-editor-good");

// Account seed whose only key is goodKey; the connection tests rely on it, since goodKey gets a
// successful reply while "sk-unknown" gets the service's own 401.
QJsonObject accountSeed()
{
    return QJsonObject{{QStringLiteral("keys"), QJsonArray{goodKey}}};
}

// Select-all followed by Backspace empties the field through key events, and the new text is then
// typed character by character, so the editor reacts as it would to a user; the validation test
// checks the view model's key already follows what was typed here. An empty text leaves the field
// cleared, since keyClicks is skipped.
void typeInto(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    if (!text.isEmpty())
        QTest::keyClicks(field, text);
}

// Closes the alert the way a user does and reports what it said.
QStringList answerAlert(ProfileEditor &view)
{
    // An empty list means no alert was up or it was hidden, so comparing against an expected title
    // and message fails instead of crashing. The result holds the window title first and the
    // message text second.
    QMessageBox *box = view.alert();
    if (!box || !box->isVisible())
        return {};
    const QStringList said{box->windowTitle(), box->text()};
    // Ok is pressed when the box has one; otherwise the first button stands in, which covers boxes
    // built with other buttons.
    box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->buttons().first()->click();
    return said;
}

// show() rather than exec() keeps the dialog non-modal, so the test can keep typing and clicking;
// the returned pointer owns the editor and destroys it when the test ends.
std::unique_ptr<ProfileEditor> openEditor(ViewModel &vm, bool creating)
{
    auto view = std::make_unique<ProfileEditor>(vm, creating);
    view->show();
    return view;
}

} // namespace

class WindowProfileEditorTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Turned on once before any test, so the accessibility queries below find interfaces with
    // names, roles and states.
    void initTestCase() { QAccessible::setActive(true); }

    void isValidUrl_judgesWithHttpsInFront_data();
    void isValidUrl_judgesWithHttpsInFront();
    void primaryButton_validatesBeforeSaving_data();
    void primaryButton_validatesBeforeSaving();
    void createMode_addsAndSelectsProfile();
    void editMode_updatesSelectedProfile();
    void editWithoutSelection_fillsAsNewAndAdds();
    void deleteButton_onlyWhenEditingOneOfSeveral_data();
    void deleteButton_onlyWhenEditingOneOfSeveral();
    void deleteConfirmation_cancelKeepsDeleteRemoves();
    void cancel_restoresSelectedProfilesKeyAndBaseUrl();
    void profileWithoutKey_asksForIt();
    void secretStoreUnavailable_showsNotice_data();
    void secretStoreUnavailable_showsNotice();
    void connectionTest_showsOutcome_data();
    void connectionTest_showsOutcome();
    void connectionTest_refusedConnection();
    void controls_haveAccessibleNamesAndTabOrder();
};

// An empty text counts as valid because an empty base URL means the default endpoint, while a
// string of only spaces is rejected. Rows without a scheme are judged as if https were in front of
// them, and padding around an otherwise good URL is accepted.
void WindowProfileEditorTest::isValidUrl_judgesWithHttpsInFront_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("spaces only") << QStringLiteral("   ") << false;
    QTest::newRow("bare host") << QStringLiteral("api.example.com") << true;
    QTest::newRow("host and port") << QStringLiteral("localhost:8080") << true;
    QTest::newRow("http scheme") << QStringLiteral("http://127.0.0.1:9000/v1") << true;
    QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://Example.com") << true;
    QTest::newRow("padded") << QStringLiteral("  example.com\n") << true;
    QTest::newRow("scheme only") << QStringLiteral("https://") << false;
    QTest::newRow("space inside host") << QStringLiteral("exa mple.com") << false;
    const QString host = QStringLiteral("https://example.com/");
    QTest::newRow("2048 characters") << host + QString(2048 - host.size(), QLatin1Char('a')) << true;
    QTest::newRow("2049 characters") << host + QString(2049 - host.size(), QLatin1Char('a')) << false;
}

void WindowProfileEditorTest::isValidUrl_judgesWithHttpsInFront()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // A static check, so no widget or view model is needed.
    QCOMPARE(ProfileEditor::isValidUrl(text), valid);
}

// Each row gives the three fields to type and the alert message expected after pressing the
// primary button; an empty message means the save goes through.
void WindowProfileEditorTest::primaryButton_validatesBeforeSaving_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("message");
    QTest::newRow("no name") << QString() << QStringLiteral("sk-1") << QString()
                             << QStringLiteral("Please enter a profile name.");
    QTest::newRow("no key") << QStringLiteral("Work") << QString() << QString()
                            << QStringLiteral("Please enter your OpenAI API Key.");
    // Name and key are both empty and the URL is spaces, yet only the name message appears, so the
    // name is checked before the key and the URL.
    QTest::newRow("name checked first") << QString() << QString() << QStringLiteral("   ")
                                        << QStringLiteral("Please enter a profile name.");
    QTest::newRow("spaces as URL")
        << QStringLiteral("Work") << QStringLiteral("sk-1") << QStringLiteral("   ")
        << QStringLiteral("Please enter a valid URL or leave empty to use the default OpenAI endpoint.");
    // 16 characters of host and slash plus 2040 letters make 2056, over the 2048 limit even before
    // a scheme is put in front.
    QTest::newRow("URL too long") << QStringLiteral("Work") << QStringLiteral("sk-1")
                                  << QStringLiteral("api.example.com/") + QString(2040, QLatin1Char('a'))
                                  << QStringLiteral("The base URL is longer than 2048 characters. Please enter a "
                                                    "shorter URL or leave empty to use the default OpenAI endpoint.");
    QTest::newRow("valid") << QStringLiteral("Work") << QStringLiteral("sk-1") << QStringLiteral("api.example.com")
                           << QString();
}

void WindowProfileEditorTest::primaryButton_validatesBeforeSaving()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, baseUrl);
    QFETCH(QString, message);
    // A bare environment without a server: validation and saving need no network.
    ProfileTestEnvironment env;
    ViewModel vm(env.config());
    auto view = openEditor(vm, true);
    typeInto(view->profileNameField(), name);
    typeInto(view->apiKeyField(), key);
    typeInto(view->baseUrlField(), baseUrl);
    // The view model's key follows the key field while typing, before anything is saved.
    QCOMPARE(vm.apiKey(), key);

    // A successful save accepts the dialog with one profile added; a failing one raises an "Input
    // Error" alert instead.
    QTest::mouseClick(view->primaryButton(), Qt::LeftButton);
    if (message.isEmpty()) {
        QVERIFY(!view->showingAlert());
        QCOMPARE(view->result(), int(QDialog::Accepted));
        QCOMPARE(vm.profiles().size(), 1);
        return;
    }
    QVERIFY(view->showingAlert());
    QCOMPARE(answerAlert(*view), (QStringList{QStringLiteral("Input Error"), message}));
    // Answering the alert must clear showingAlert, or the editor would still consider itself
    // blocked.
    QVERIFY(!view->showingAlert());
    // The sheet stays open with the fields as typed, and nothing was saved.
    QVERIFY(view->isVisible());
    QCOMPARE(view->profileName(), name);
    QCOMPARE(view->inputBaseUrl(), baseUrl);
    QVERIFY(vm.profiles().isEmpty());
}

void WindowProfileEditorTest::createMode_addsAndSelectsProfile()
{
    ServiceFixture fixture(accountSeed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    // A key left in the view model from elsewhere; opening in create mode must clear it so it
    // cannot leak into the new profile.
    fixture.vm->setApiKey(QStringLiteral("left over"));
    LogCapture log;
    auto view = openEditor(*fixture.vm, true);
    // Only the first LoginView line is compared, via value(0), so an absent line yields an empty
    // string and a clean failure.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: LoginView")).value(0),
             QStringLiteral("DEBUG: LoginView appeared with isCreatingNewProfile = true"));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Set")),
             (QStringList{QStringLiteral("DEBUG: Setting up initial values with isCreatingNewProfile = true"),
                          QStringLiteral("DEBUG: Set up for NEW profile with name: Default")}));
    QCOMPARE(view->titleLabel()->text(), QStringLiteral("New API Profile"));
    QCOMPARE(view->primaryButton()->text(), QStringLiteral("Add Profile"));
    // Create mode suggests "Default" as the name when no profile uses it yet.
    QCOMPARE(view->profileName(), QStringLiteral("Default"));
    QVERIFY(fixture.vm->apiKey().isEmpty());
    QVERIFY(view->apiKeyField()->text().isEmpty());

    // A name of spaces is saved under the next default name.
    typeInto(view->profileNameField(), QStringLiteral("   "));
    typeInto(view->apiKeyField(), goodKey);
    // The URL is typed with a trailing "/v1/", but the stored base URL is the server's plain base
    // URL, so that suffix is removed when saving.
    typeInto(view->baseUrlField(), fixture.server.baseUrlText() + QStringLiteral("/v1/"));
    QTest::mouseClick(view->primaryButton(), Qt::LeftButton);

    QCOMPARE(view->result(), int(QDialog::Accepted));
    QCOMPARE(fixture.vm->profiles().size(), 1);
    const ApiProfile saved = fixture.vm->profiles().first();
    // The name of spaces was replaced by the suggested default name rather than saved as typed or
    // rejected.
    QCOMPARE(saved.name, QStringLiteral("Default"));
    QCOMPARE(saved.apiKey, goodKey);
    QCOMPARE(saved.baseUrl, fixture.server.baseUrlText());
    // Adding a profile also selects it, and the view model's key becomes the new profile's key.
    QCOMPARE(fixture.vm->selectedProfileId(), std::optional<QUuid>(saved.id));
    QCOMPARE(fixture.vm->apiKey(), goodKey);
}

void WindowProfileEditorTest::editMode_updatesSelectedProfile()
{
    ServiceFixture fixture(accountSeed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    // Two profiles with Work second and selected, so the test can check that editing keeps list
    // order and leaves the other profile untouched.
    const ApiProfile other = fixture.addProfile(QStringLiteral("Other"), QStringLiteral("sk-other"));
    const ApiProfile work = fixture.addProfile(QStringLiteral("Work"), QStringLiteral("sk-old"));
    fixture.select(work);
    LogCapture log;
    auto view = openEditor(*fixture.vm, false);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Set up")),
             QStringList{QStringLiteral("DEBUG: Set up for EDIT existing profile: Work")});
    QCOMPARE(view->titleLabel()->text(), QStringLiteral("Edit API Profile"));
    QCOMPARE(view->primaryButton()->text(), QStringLiteral("Save Changes"));
    QCOMPARE(view->profileName(), QStringLiteral("Work"));
    QCOMPARE(view->apiKeyField()->text(), QStringLiteral("sk-old"));
    QCOMPARE(view->inputBaseUrl(), work.baseUrl);

    // Surrounding spaces are typed on purpose; the saved name is trimmed to "Work 2".
    typeInto(view->profileNameField(), QStringLiteral("  Work 2 "));
    typeInto(view->apiKeyField(), goodKey);
    // The spy is created after typing, so it counts only what the save emits.
    QSignalSpy reselected(fixture.vm.get(), &ViewModel::selectedProfileIdChanged);
    // Return in a field presses the default button.
    QTest::keyClick(view->apiKeyField(), Qt::Key_Return);

    QCOMPARE(view->result(), int(QDialog::Accepted));
    QCOMPARE(fixture.vm->profiles().size(), 2);
    // The edited profile keeps its id and its index 1 rather than being removed and appended.
    QCOMPARE(fixture.vm->profiles()[1].id, work.id);
    QCOMPARE(fixture.vm->profiles()[1].name, QStringLiteral("Work 2"));
    QCOMPARE(fixture.vm->profiles()[1].apiKey, goodKey);
    QCOMPARE(fixture.vm->profiles()[0].name, other.name);
    QCOMPARE(fixture.vm->selectedProfileId(), std::optional<QUuid>(work.id));
    // The selection signal fires even though the selected id stays the same, so listeners refresh
    // with the new key.
    QVERIFY(!reselected.isEmpty());
}

void WindowProfileEditorTest::editWithoutSelection_fillsAsNewAndAdds()
{
    ServiceFixture fixture(accountSeed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    fixture.addProfile(QStringLiteral("Default"), QStringLiteral("sk-other"));
    // One profile exists but nothing is selected, so edit mode has nothing to load.
    fixture.vm->setSelectedProfileId(std::nullopt);
    LogCapture log;
    auto view = openEditor(*fixture.vm, false);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: No valid")),
             QStringList{QStringLiteral("DEBUG: No valid profile selected for editing")});
    // No "Set up for" line at all: with no valid selection the editor fills itself as for a new
    // profile without logging the setup.
    QVERIFY(log.linesStartingWith(QStringLiteral("DEBUG: Set up for")).isEmpty());
    // "Default" is taken by the existing profile, so the suggestion moves on to "Default 2".
    QCOMPARE(view->profileName(), QStringLiteral("Default 2"));
    typeInto(view->apiKeyField(), goodKey);
    QTest::mouseClick(view->primaryButton(), Qt::LeftButton);
    // Saving in this state adds a second profile instead of changing the first.
    QCOMPARE(fixture.vm->profiles().size(), 2);
    QCOMPARE(fixture.vm->profiles().last().name, QStringLiteral("Default 2"));
}

// The delete button is shown only when editing and more than one profile exists; creating never
// shows it, and editing the last profile hides it.
void WindowProfileEditorTest::deleteButton_onlyWhenEditingOneOfSeveral_data()
{
    QTest::addColumn<bool>("creating");
    QTest::addColumn<int>("profileCount");
    QTest::addColumn<bool>("shown");
    QTest::newRow("creating, two profiles") << true << 2 << false;
    QTest::newRow("editing the only profile") << false << 1 << false;
    QTest::newRow("editing one of two") << false << 2 << true;
}

void WindowProfileEditorTest::deleteButton_onlyWhenEditingOneOfSeveral()
{
    QFETCH(bool, creating);
    QFETCH(int, profileCount);
    QFETCH(bool, shown);
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    for (int i = 0; i < profileCount; ++i)
        fixture.select(fixture.addProfile(QStringLiteral("P") + QString::number(i), QStringLiteral("sk-x")));
    auto view = openEditor(*fixture.vm, creating);
    QCOMPARE(view->deleteButton()->isVisible(), shown);
}

void WindowProfileEditorTest::deleteConfirmation_cancelKeepsDeleteRemoves()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile keep = fixture.addProfile(QStringLiteral("Keep"), QStringLiteral("sk-keep"));
    const ApiProfile gone = fixture.addProfile(QStringLiteral("Gone"), QStringLiteral("sk-gone"));
    fixture.select(gone);
    auto view = openEditor(*fixture.vm, false);

    // The delete button only asks for confirmation; nothing is removed until Delete is pressed in
    // the box.
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    QVERIFY(view->showingDeleteConfirmation());
    QMessageBox *box = view->deleteConfirmation();
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("Delete Profile"));
    QCOMPARE(box->text(),
             QStringLiteral("Are you sure you want to delete this profile? This action cannot be undone."));
    QStringList buttons;
    for (QAbstractButton *button : box->buttons())
        buttons.append(button->text());
    // Sorted before comparing, because the order of the box's buttons depends on the platform
    // style.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Delete")}));
    // Escape answers Cancel.
    QTest::keyClick(box, Qt::Key_Escape);
    // QTRY_VERIFY polls until the box is gone, since the dismissal may not be finished when
    // keyClick returns.
    QTRY_VERIFY(!view->showingDeleteConfirmation());
    QCOMPARE(fixture.vm->profiles().size(), 2);
    QVERIFY(view->isVisible());

    // A second press opens the confirmation again, which shows the first cancel left the editor
    // usable.
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    box = view->deleteConfirmation();
    QVERIFY(box);
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == QStringLiteral("Delete"))
            button->click();
    }
    // Only the selected profile is removed, and deleting closes the editor as accepted, not
    // rejected.
    QCOMPARE(fixture.vm->profiles().size(), 1);
    QCOMPARE(fixture.vm->profiles().first().id, keep.id);
    QCOMPARE(view->result(), int(QDialog::Accepted));
    QVERIFY(!view->isVisible());
}

void WindowProfileEditorTest::cancel_restoresSelectedProfilesKeyAndBaseUrl()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile work = fixture.addProfile(QStringLiteral("Work"), QStringLiteral("sk-work"));
    fixture.select(work);
    QCOMPARE(fixture.vm->apiKey(), QStringLiteral("sk-work"));

    // Both modes run against the same fixture; each pass opens a fresh editor and must leave the
    // view model as it found it.
    for (const bool creating : {true, false}) {
        auto view = openEditor(*fixture.vm, creating);
        typeInto(view->apiKeyField(), QStringLiteral("sk-typed-for-another-host"));
        // The typed key already reached the view model, which is why cancelling has to restore it.
        QCOMPARE(fixture.vm->apiKey(), QStringLiteral("sk-typed-for-another-host"));
        // Escape in any field rejects the dialog, the same as the Cancel button.
        QTest::keyClick(view->profileNameField(), Qt::Key_Escape);
        QVERIFY(!view->isVisible());
        QCOMPARE(view->result(), int(QDialog::Rejected));
        // The typed key is never sent to the selected profile's host.
        QCOMPARE(fixture.vm->apiKey(), QStringLiteral("sk-work"));
        QCOMPARE(fixture.vm->baseUrl(), work.baseUrl);
        QCOMPARE(fixture.vm->profiles().size(), 1);
    }
}

void WindowProfileEditorTest::profileWithoutKey_asksForIt()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    // A profile stored with an empty key, which the editor must ask the user to fill in.
    const ApiProfile restored = fixture.addProfile(QStringLiteral("Restored"), QString());
    fixture.select(restored);
    auto view = openEditor(*fixture.vm, false);
    // The window must be active before focusWidget means anything; otherwise no widget would have
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    QVERIFY(view->noticeLabel()->isVisible());
    QVERIFY(view->noticeLabel()->text().contains(QStringLiteral("without its API key")));
    QCOMPARE(QApplication::focusWidget(), view->apiKeyField());
    // The connection test stays disabled while there is no key to send.
    QVERIFY(!view->testButton()->isEnabled());

    // The field is empty, so typing directly is enough; the first character already hides the
    // notice and enables the test.
    QTest::keyClicks(view->apiKeyField(), goodKey);
    QVERIFY(!view->noticeLabel()->isVisible());
    QVERIFY(view->testButton()->isEnabled());
}

void WindowProfileEditorTest::secretStoreUnavailable_showsNotice_data()
{
    QTest::addColumn<bool>("available");
    QTest::newRow("keys can be saved") << true;
    QTest::newRow("no secret store") << false;
}

void WindowProfileEditorTest::secretStoreUnavailable_showsNotice()
{
    QFETCH(bool, available);
    ProfileTestEnvironment env;
    ViewModelConfig config = env.config();
    // No time at all for an answer: the first call finds the store unavailable.
    if (!available)
        config.secretStoreTimeLimitMs = 0;
    ViewModel vm(config);
    QCOMPARE(vm.isSecretStoreAvailable(), available);
    auto view = openEditor(vm, true);
    QCOMPARE(view->noticeLabel()->isVisible(), !available);
    if (!available) {
        QCOMPARE(view->noticeLabel()->text(),
                 QStringLiteral("Keys cannot be saved on this system; they are kept until Quenfold quits."));
        // Screen readers get the notice through the label's accessible name, which must match its
        // visible text.
        QCOMPARE(QAccessible::queryAccessibleInterface(view->noticeLabel())->text(QAccessible::Name),
                 view->noticeLabel()->text());
    }
    // Saving still works, for the session.
    typeInto(view->apiKeyField(), goodKey);
    // Without a store the profile and key are still kept in memory for the session.
    QTest::mouseClick(view->primaryButton(), Qt::LeftButton);
    QCOMPARE(vm.profiles().size(), 1);
    QCOMPARE(vm.apiKey(), goodKey);
}

void WindowProfileEditorTest::connectionTest_showsOutcome_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("faultStatus");
    QTest::addColumn<QString>("title");
    // An empty message column is filled in the test from what the server itself returns for the
    // same request.
    QTest::addColumn<QString>("message"); // empty: the service's own message
    // faultStatus 0 means no fault is injected and the server answers normally; any other value
    // forces that status on GET /v1/files.
    QTest::addColumn<bool>("passed");
    QTest::newRow("2xx") << goodKey << 0 << QStringLiteral("Success")
                         << QStringLiteral("Connection successful! API is responding correctly.") << true;
    QTest::newRow("401 with the service's message")
        << QStringLiteral("sk-unknown") << 0 << QStringLiteral("API Error (401)") << QString() << false;
    // With an injected status and no body to read, the editor falls back to its own text for that
    // status under "Connection Error"; an unlisted status such as 500 gets the generic "Server
    // returned status code" message.
    QTest::newRow("401 without a body") << goodKey << 401 << QStringLiteral("Connection Error")
                                        << QStringLiteral("Authentication failed. Please check your API key.") << false;
    QTest::newRow("403 without a body") << goodKey << 403 << QStringLiteral("Connection Error")
                                        << QStringLiteral(
                                               "Access forbidden. Your API key may not have sufficient permissions.")
                                        << false;
    QTest::newRow("404 without a body") << goodKey << 404 << QStringLiteral("Connection Error")
                                        << QStringLiteral("API endpoint not found. Please check the Base URL.")
                                        << false;
    // An injected 429 still carries the service's message, so it is shown under "API Error (429)"
    // like a real 401.
    QTest::newRow("429 with the service's message")
        << goodKey << 429 << QStringLiteral("API Error (429)") << QString() << false;
    QTest::newRow("500 without a body") << goodKey << 500 << QStringLiteral("Connection Error")
                                        << QStringLiteral("Server returned status code: 500") << false;
}

void WindowProfileEditorTest::connectionTest_showsOutcome()
{
    QFETCH(QString, key);
    QFETCH(int, faultStatus);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(bool, passed);
    ServiceFixture fixture(accountSeed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    // One attempt per request here: what is looked at is how a single answer is handled; retries
    // have their own tests.
    fixture.vm->httpClient().setMaxRetries(0);
    if (faultStatus != 0) {
        QVERIFY(fixture.server.setFaults(QJsonObject{
            {QStringLiteral("rules"), QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                                                             {QStringLiteral("path"), QStringLiteral("/v1/files")},
                                                             {QStringLiteral("fault"), QStringLiteral("status")},
                                                             {QStringLiteral("status"), faultStatus},
                                                             {QStringLiteral("times"), -1}}}}}));
    }
    if (message.isEmpty()) {
        // What the service itself says for this request.
        const TestServer::Reply reply = fixture.server.call("GET", QStringLiteral("/v1/files"), key);
        message = reply.json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        QVERIFY(!message.isEmpty());
    }
    // The probe is cleared from the record so that only the editor's own request is counted.
    fixture.server.resetRecord();

    auto view = openEditor(*fixture.vm, true);
    typeInto(view->apiKeyField(), key);
    typeInto(view->baseUrlField(), fixture.server.baseUrlText());
    QVERIFY(view->canTestConnection());
    QSignalSpy finished(view.get(), &ProfileEditor::connectionTestFinished);
    QTest::mouseClick(view->testButton(), Qt::LeftButton);
    // While the request runs the editor reports testing and disables the button, which blocks a
    // second concurrent test.
    QVERIFY(view->isTestingConnection());
    QVERIFY(!view->testButton()->isEnabled());
    // Waits up to ten seconds for the finished signal; a timeout fails the test instead of
    // hanging.
    QVERIFY(finished.wait(10000));

    QVERIFY(!view->isTestingConnection());
    QVERIFY(view->testButton()->isEnabled());
    QCOMPARE(view->connectionTestPassed(), passed);
    QCOMPARE(answerAlert(*view), (QStringList{title, message}));
    const QList<TestServer::Request> sent = fixture.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QStringLiteral("GET"));
    QCOMPARE(sent.first().path, QStringLiteral("/v1/files"));
    // The key from the field is sent as a Bearer token, unchanged.
    QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer ") + key.toUtf8());
    // Testing saves nothing and leaves the sheet open.
    QVERIFY(view->isVisible());
    // The test only reports; no profile is added and the dialog stays open.
    QVERIFY(fixture.vm->profiles().isEmpty());
}

void WindowProfileEditorTest::connectionTest_refusedConnection()
{
    ProfileTestEnvironment env;
    ViewModel vm(env.config());
    // A port with nothing listening, so the connection is refused; a zero port means none could be
    // obtained, and the test stops there.
    const ClosedPort closed;
    const quint16 port = closed.port();
    QVERIFY(port != 0);

    auto view = openEditor(vm, true);
    typeInto(view->apiKeyField(), goodKey);
    typeInto(view->baseUrlField(), QStringLiteral("http://127.0.0.1:") + QString::number(port));
    QSignalSpy finished(view.get(), &ProfileEditor::connectionTestFinished);
    QTest::mouseClick(view->testButton(), Qt::LeftButton);
    QVERIFY(finished.wait(10000));
    QVERIFY(!view->connectionTestPassed());
    const QStringList said = answerAlert(*view);
    QCOMPARE(said.value(0), QStringLiteral("Connection Error"));
    // The exact reason comes from the network layer, so only the prefix is fixed and some detail
    // must follow it.
    QVERIFY2(said.value(1).startsWith(QStringLiteral("Failed to connect: ")), qPrintable(said.value(1)));
    QVERIFY(said.value(1).size() > QStringLiteral("Failed to connect: ").size());
}

void WindowProfileEditorTest::controls_haveAccessibleNamesAndTabOrder()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    // Two profiles with the second selected: editing one of several makes the delete button
    // visible and the primary button read "Save Changes".
    fixture.addProfile(QStringLiteral("One"), QStringLiteral("sk-1"));
    fixture.select(fixture.addProfile(QStringLiteral("Two"), QStringLiteral("sk-2")));
    auto view = openEditor(*fixture.vm, false);

    // The list is in tab order as well as giving each control's expected role and accessible name.
    const QList<QPair<QWidget *, QPair<QAccessible::Role, QString>>> expected{
        {view->profileNameField(), {QAccessible::EditableText, QStringLiteral("Profile Name")}},
        {view->apiKeyField(), {QAccessible::EditableText, QStringLiteral("OpenAI API Key")}},
        {view->baseUrlField(), {QAccessible::EditableText, QStringLiteral("Base URL (Optional)")}},
        {view->testButton(), {QAccessible::Button, QStringLiteral("Test Connection")}},
        {view->deleteButton(), {QAccessible::Button, QStringLiteral("Delete Profile")}},
        {view->cancelButton(), {QAccessible::Button, QStringLiteral("Cancel")}},
        {view->primaryButton(), {QAccessible::Button, QStringLiteral("Save Changes")}},
    };
    for (const auto &[widget, roleAndName] : expected) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(node);
        QCOMPARE(node->role(), roleAndName.first);
        QCOMPARE(node->text(QAccessible::Name), roleAndName.second);
    }
    // The key is never exposed as text.
    QVERIFY(QAccessible::queryAccessibleInterface(view->apiKeyField())->state().passwordEdit);
    // Tab walks the controls top to bottom.
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    view->profileNameField()->setFocus();
    // Starting from the name field, each Tab must land on the next entry in the list, so
    // reordering the list or the widgets changes what this checks.
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), expected[i].first);
    }
}

// QTEST_MAIN creates the application object the widgets need; the moc include supplies the
// Q_OBJECT code for the class defined in this file.
QTEST_MAIN(WindowProfileEditorTest)
#include "window_profileeditor.moc"

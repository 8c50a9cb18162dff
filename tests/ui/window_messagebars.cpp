// The message bars above the detail pane: the bar itself (alert, colours, dismissal, one per source)
// and the listing failures the main content explains with it, against the test server.

#include "ClosedPort.h"
#include "ContrastRatio.h"
#include "HostileServer.h"
#include "ServiceFixture.h"
#include "api/HttpClient.h"
#include "app/MainWindow.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/browser/EmptyFilesView.h"
#include "ui/common/MessageBar.h"
#include "ui/common/MessageBarStack.h"
#include "ui/window/MainContent.h"
#include "ui/window/ProfileEditor.h"
#include "ui/window/ProfileSidebarView.h"
#include "ui/window/SidebarRow.h"
#include "ui/window/WindowTitleManager.h"
#include "viewmodel/FailedListings.h"
#include "viewmodel/StoreFilesSweep.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Tests the message bar and its stack on their own, then the bars the main content raises when
// listings fail against the test server. The standalone tests cover the alert role, text contrast
// over the tint, one bar per source key, dismissal and auto-closing success bars. The failure
// tests inject faults, use a closed port or a server that never stops answering. Each one waits
// for the sidebar's store listing that selection starts, then spies on ViewModel::listingFailed
// and starts its own listing, so the bar it inspects belongs to that listing. A bar's Retry
// reissues the failed listings, and the "listing" or "sweep" bar goes once they succeed.
// RefusedProfileWindow stages a profile on a port nothing listens on; a test later releases that
// port and starts a server there to bring the service back.
const QString key = QStringLiteral("sk-bars-account");

// One account with a single file "file-a" and no vector stores.
QJsonObject seedWithFile()
{
    const QJsonObject file{{"id", "file-a"}, {"filename", "a.txt"}, {"bytes", 10}, {"purpose", "assistants"}};
    return QJsonObject{{"accounts", QJsonArray{QJsonObject{{"key", key}, {"files", QJsonArray{file}}}}}};
}

MainContent::FileViewFactory fileViewOf(ViewModel &vm)
{
    return [&vm](QWidget *parent) { return MainWindow::createFileView(vm, parent); };
}

// Action buttons come first in their order and the dismiss button last, so every expected list
// ends with "Dismiss".
QStringList buttonTexts(const MessageBar *bar)
{
    QStringList texts;
    for (const QPushButton *button : bar->actionButtons())
        texts.append(button->text());
    texts.append(bar->dismissButton()->text());
    return texts;
}

// Returns null when no action button carries the text.
QPushButton *buttonOf(const MessageBar *bar, const QString &text)
{
    for (QPushButton *button : bar->actionButtons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Asks the server directly for the error message it gives on this path with this key, which the
// bar is expected to quote.
QString serviceMessage(TestServer &server, const QString &path, const QString &apiKey)
{
    return server.call("GET", path, apiKey).json().value("error").toObject().value("message").toString();
}

// The sidebar lists every profile's stores when it shows; that listing may fail too (a wrong key, a
// server that refuses), so a test waits for it to end before it starts the listing it looks at.
void waitForTheSidebarsStoreListing(ViewModel &vm)
{
    // The sidebar's listing starts on its own when a profile is selected; waiting for it keeps its
    // failure out of the spies the tests set up afterwards.
    QTRY_VERIFY(!vm.isLoadingStores());
}

// The window over a profile "Work" whose service refuses the connection, without retries; once
// opened, the sidebar's listing of its stores has failed. A server started on `port` (after
// `closed.release()`) answers.
struct RefusedProfileWindow
{
    explicit RefusedProfileWindow(const QJsonObject &seed = {}) : fixture(seed) {}

    ServiceFixture fixture;
    // Holds a port that nothing listens on until released; `port` is declared after it so it is
    // initialised from an already constructed ClosedPort, and reordering these members would read
    // the port too early.
    ClosedPort closed;
    quint16 port = closed.port();
    ApiProfile profile;
    // Built in open() once the fixture is staged; declared after the fixture, it is destroyed
    // before the view model it refers to.
    std::unique_ptr<MainContent> view;

    // Fails the running test (check QTest::currentTestFailed()) when the window could not be staged.
    void open()
    {
        QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
        QVERIFY(port != 0);
        // With no retries, the refused connection fails the listing at once instead of after
        // repeated attempts.
        fixture.vm->httpClient().setMaxRetries(0);
        profile = fixture.addProfile(QStringLiteral("Work"), key, QStringLiteral("http://127.0.0.1:%1").arg(port));
        fixture.select(profile);
        view = std::make_unique<MainContent>(*fixture.vm, WindowTitleManager::instance(), fileViewOf(*fixture.vm));
        view->resize(1000, 600);
        view->show();
        waitForTheSidebarsStoreListing(*fixture.vm);
        // The refusal is recorded per kind and per profile, which the later tests rely on to say
        // "not loaded" only for this profile.
        QVERIFY(fixture.vm->failedListings().contains(ListingFailure::Kind::Stores, profile.id));
    }
};

EmptyFilesView *emptyFilesOf(const MainContent &view)
{
    // Null when the file view is not a ColumnFileView, which callers check with QVERIFY.
    auto *files = qobject_cast<ColumnFileView *>(view.fileView());
    return files ? files->emptyView() : nullptr;
}

} // namespace

class WindowMessageBarsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Needed so queryAccessibleInterface returns interfaces whose role and name the tests read.
    void initTestCase() { QAccessible::setActive(true); }

    void bar_isAnAlertNamedByItsText();
    void bar_textKeepsContrast_data();
    void bar_textKeepsContrast();
    void stack_keepsOneBarPerSource();
    void dismiss_closesTheBar();
    void successBar_closesItself();

    void listingFailure_explainedWithItsActions_data();
    void listingFailure_explainedWithItsActions();
    void editProfile_opensTheEditor();
    void editProfile_onAnotherProfilesStores_editsThatProfile();
    void twoFailures_leaveOneBar();
    void connectionRefused_retryListsOnceReachable();
    void answerTooLarge_saysTheFilesWereNotLoaded();
    void failedListings_sayNotLoadedUntilARetrySucceeds_data();
    void failedListings_sayNotLoadedUntilARetrySucceeds();
    void emptyAccount_saysNoneBesideAFailedProfile();
    void cleanupSweepFailure_explainedAndRetried();
};

void WindowMessageBarsTest::bar_isAnAlertNamedByItsText()
{
    MessageBarStack stack;
    MessageBar *bar =
        stack.showMessage(QStringLiteral("listing"), MessageBar::Kind::Error, QStringLiteral("Could not."));
    stack.show();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(accessible);
    // The bar is announced as an alert, and its accessible name is its text.
    QCOMPARE(accessible->role(), QAccessible::AlertMessage);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Could not."));
}

void WindowMessageBarsTest::bar_textKeepsContrast_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("highlight");
    QTest::addColumn<int>("kind");
    // Each of the four kinds is tried under a light, a dark and a low-contrast palette, all with
    // the same highlight.
    const QList<std::pair<const char *, MessageBar::Kind>> kinds{{"information", MessageBar::Kind::Information},
                                                                 {"warning", MessageBar::Kind::Warning},
                                                                 {"error", MessageBar::Kind::Error},
                                                                 {"success", MessageBar::Kind::Success}};
    for (const auto &[name, kind] : kinds) {
        QTest::addRow("light %s", name) << QColor(0xfa, 0xfa, 0xfa) << QColor(0x2e, 0x34, 0x36)
                                        << QColor(0x35, 0x84, 0xe4) << int(kind);
        QTest::addRow("dark %s", name) << QColor(0x24, 0x24, 0x24) << QColor(0xff, 0xff, 0xff)
                                       << QColor(0x35, 0x84, 0xe4) << int(kind);
        // Grey text on grey: little room, the tint must give way rather than the text.
        QTest::addRow("low contrast %s", name)
            << QColor(0xe0, 0xe0, 0xe0) << QColor(0x55, 0x55, 0x55) << QColor(0x35, 0x84, 0xe4) << int(kind);
    }
}

void WindowMessageBarsTest::bar_textKeepsContrast()
{
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    QFETCH(QColor, highlight);
    QFETCH(int, kind);
    QWidget parent;
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Highlight, highlight);
    parent.setPalette(palette);
    MessageBar bar(MessageBar::Kind(kind), QStringLiteral("Text"), &parent);

    // The bar keeps the palette's text colour and may change only its background, which must leave
    // a contrast of at least 4.5 to that text.
    QCOMPARE(bar.textColor(), text);
    QVERIFY2(contrastRatio(bar.textColor(), bar.backgroundColor()) >= 4.5,
             qPrintable(bar.backgroundColor().name() + QStringLiteral(" under ") + text.name()));
    // A tint, not the plain window, where the text leaves room for one.
    if (contrastRatio(text, window) > 7.0)
        QVERIFY(bar.backgroundColor() != window);
}

void WindowMessageBarsTest::stack_keepsOneBarPerSource()
{
    MessageBarStack stack;
    stack.showMessage(QStringLiteral("listing"), MessageBar::Kind::Error, QStringLiteral("First"));
    stack.showMessage(QStringLiteral("batch"), MessageBar::Kind::Warning, QStringLiteral("Batch"));
    // A second message from the same source replaces the first bar's text instead of adding one,
    // so three messages from two sources leave two bars.
    stack.showMessage(QStringLiteral("listing"), MessageBar::Kind::Error, QStringLiteral("Second"));
    stack.show();

    const QList<MessageBar *> bars = stack.bars();
    QCOMPARE(bars.size(), 2);
    QCOMPARE(stack.bar(QStringLiteral("listing"))->text(), QStringLiteral("Second"));
    QCOMPARE(stack.bar(QStringLiteral("batch"))->text(), QStringLiteral("Batch"));
    QVERIFY(stack.isVisible());
}

void WindowMessageBarsTest::dismiss_closesTheBar()
{
    MessageBarStack stack;
    MessageBar *bar = stack.showMessage(QStringLiteral("listing"), MessageBar::Kind::Error, QStringLiteral("Failed."));
    stack.show();
    QSignalSpy closed(bar, &MessageBar::closed);
    // An error bar without actions offers only the dismiss button.
    QCOMPARE(buttonTexts(bar), QStringList{QStringLiteral("Dismiss")});

    QTest::mouseClick(bar->dismissButton(), Qt::LeftButton);
    QCOMPARE(closed.size(), 1);
    QVERIFY(!stack.bar(QStringLiteral("listing")));
    QVERIFY(stack.bars().isEmpty());
    // Dismissing emits closed once, removes the bar from the stack, and hides the stack when no
    // bar is left.
    QVERIFY(!stack.isVisible());
}

void WindowMessageBarsTest::successBar_closesItself()
{
    MessageBarStack stack;
    MessageBar *error =
        stack.showMessage(QStringLiteral("listing"), MessageBar::Kind::Error, QStringLiteral("Failed."));
    MessageBar *success =
        stack.showMessage(QStringLiteral("batch"), MessageBar::Kind::Success, QStringLiteral("Done."));
    stack.show();
    // Error bars have an auto-close interval of 0 and stay until dismissed; success bars start
    // with the default interval.
    QCOMPARE(error->autoCloseInterval(), 0);
    QCOMPARE(success->autoCloseInterval(), MessageBar::defaultAutoCloseMs);

    QSignalSpy closed(success, &MessageBar::closed);
    // The interval is shortened so the test does not wait the default time; afterwards only the
    // error bar remains.
    success->setAutoCloseInterval(20);
    QVERIFY(closed.wait(5000));
    QVERIFY(!stack.bar(QStringLiteral("batch")));
    QCOMPARE(stack.bars(), QList<MessageBar *>{error});
}

void WindowMessageBarsTest::listingFailure_explainedWithItsActions_data()
{
    QTest::addColumn<bool>("knownKey");
    QTest::addColumn<QJsonObject>("faults");
    // An empty reason means the expected text is the server's own message, read by a direct call
    // with the same key and path.
    QTest::addColumn<int>("kindValue");  // ListingFailure::Kind
    QTest::addColumn<QString>("reason"); // empty: the service's message, as a direct call reads it
    QTest::addColumn<QStringList>("buttons");
    // Failures of the key (401 and 403) offer editing the profile; server errors and a missing
    // store offer only Retry.
    const QStringList retryEdit{QStringLiteral("Retry"), QStringLiteral("Edit Profile\u2026"),
                                QStringLiteral("Dismiss")};
    const QStringList retry{QStringLiteral("Retry"), QStringLiteral("Dismiss")};
    // Answers GET /v1/files with status 403 and, as the row's name says, no error body, so the bar
    // falls back to a generic reason.
    const QJsonObject forbidden{
        {"rules",
         QJsonArray{QJsonObject{{"method", "GET"}, {"path", "/v1/files"}, {"fault", "status"}, {"status", 403}}}}};
    const QJsonObject serverErrors{{"transient", QJsonObject{{"seed", 1},
                                                             {"server_error_share", 1.0},
                                                             {"max_faults_per_target", -1},
                                                             {"method", "GET"},
                                                             {"path", "/v1/**"}}}};
    const int files = int(ListingFailure::Kind::ProfileFiles);
    const int stores = int(ListingFailure::Kind::Stores);
    const QJsonObject storesForbidden{
        {"rules", QJsonArray{QJsonObject{
                      {"method", "GET"}, {"path", "/v1/vector_stores"}, {"fault", "status"}, {"status", 403}}}}};
    // An empty seed leaves the key unknown to the server, which refuses it with its own message.
    QTest::newRow("401 with the service's message") << false << QJsonObject() << files << QString() << retryEdit;
    QTest::newRow("403 without an error body")
        << true << forbidden << files << QStringLiteral("The service answered with status 403.") << retryEdit;
    QTest::newRow("500 after retries") << true << serverErrors << files << QString() << retry;
    // "vs_gone" is not in the account, so listing its files fails with 404.
    QTest::newRow("store files 404") << true << QJsonObject() << int(ListingFailure::Kind::StoreFiles) << QString()
                                     << retry;
    QTest::newRow("stores 401 with the service's message")
        << false << QJsonObject() << stores << QString() << retryEdit;
    QTest::newRow("stores 403 without an error body")
        << true << storesForbidden << stores << QStringLiteral("The service answered with status 403.") << retryEdit;
    QTest::newRow("stores 500 after retries") << true << serverErrors << stores << QString() << retry;
}

void WindowMessageBarsTest::listingFailure_explainedWithItsActions()
{
    QFETCH(bool, knownKey);
    QFETCH(QJsonObject, faults);
    QFETCH(int, kindValue);
    const auto kind = ListingFailure::Kind(kindValue);
    QFETCH(QString, reason);
    QFETCH(QStringList, buttons);
    // Only known-key rows seed the account; the others leave the server without one.
    ServiceFixture fixture(knownKey ? seedWithFile() : QJsonObject());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    fixture.vm->httpClient().setMaxRetries(0);
    const QString usedKey = knownKey ? key : QStringLiteral("sk-not-an-account-1234");
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Work"), usedKey);
    fixture.select(profile);
    // The path of the listing under test is used for the direct message call and again to check
    // which requests Retry sends.
    const QString path = kind == ListingFailure::Kind::StoreFiles ? QStringLiteral("/v1/vector_stores/vs_gone/files")
                         : kind == ListingFailure::Kind::Stores   ? QStringLiteral("/v1/vector_stores")
                                                                  : QStringLiteral("/v1/files");
    // Faults are installed before the direct call so it sees the same answer the view model will
    // get.
    if (!faults.isEmpty())
        QVERIFY(fixture.server.setFaults(faults));
    QString expectedMessage = reason;
    if (expectedMessage.isEmpty()) {
        expectedMessage = serviceMessage(fixture.server, path, usedKey);
        QVERIFY(!expectedMessage.isEmpty());
        // The bar ends its reason with a full stop, so one is added when the service's message
        // lacks it.
        if (!expectedMessage.endsWith(QLatin1Char('.')))
            expectedMessage += QLatin1Char('.');
    }

    // This spy exists before the view is shown, so it catches a failure of the sidebar's own store
    // listing.
    QSignalSpy sidebarFailures(fixture.vm.get(), &ViewModel::listingFailed);
    MainContent view(*fixture.vm, WindowTitleManager::instance(), fileViewOf(*fixture.vm));
    view.resize(1000, 600);
    view.show();
    waitForTheSidebarsStoreListing(*fixture.vm);
    // Whether the sidebar's listing of the stores, sent when the profile was selected, failed as well.
    const bool storesFailedToo = !sidebarFailures.isEmpty();
    // A fresh spy after the wait counts only the failure of the listing started below.
    QSignalSpy failed(fixture.vm.get(), &ViewModel::listingFailed);
    QString subject = QStringLiteral("Work");
    if (kind == ListingFailure::Kind::StoreFiles) {
        VectorStore store;
        store.id = QStringLiteral("vs_gone");
        store.name = QStringLiteral("Gone Store");
        store.profileId = profile.id;
        store.profileName = profile.name;
        fixture.vm->setSelectedVectorStore(store);
        // For a store's files the bar names the store by its sidebar display name; otherwise it
        // names the profile.
        subject = ProfileSidebarView::storeDisplayName(store);
        fixture.vm->fetchVectorFiles(store.id, false);
    } else if (kind == ListingFailure::Kind::Stores) {
        fixture.vm->fetchVectorStores(profile.id);
    } else {
        fixture.vm->fetchProfileFiles(profile.id, false);
    }
    QTRY_VERIFY(!failed.isEmpty());
    // The log line and the error stay as they were.
    QVERIFY(fixture.vm->error());

    MessageBar *bar = view.messageBars()->bar(QStringLiteral("listing"));
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    const QString what =
        kind == ListingFailure::Kind::Stores ? QStringLiteral("the vector stores") : QStringLiteral("the files");
    // For the stores' kind and an unknown key this reads as Could not load the vector stores of
    // "Work": followed by the service's message with a trailing full stop.
    QCOMPARE(bar->text(), QStringLiteral("Could not load %1 of \"%2\": %3").arg(what, subject, expectedMessage));
    // The bar quotes the reason but must never echo the key or an authorization header.
    QVERIFY(!bar->text().contains(usedKey));
    QVERIFY(!bar->text().contains(QStringLiteral("Bearer")));
    QCOMPARE(buttonTexts(bar), buttons);
    QCOMPARE(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name), bar->text());

    // Retry asks again for the first page of the same listing, and for the stores' listing when that
    // failed as well before (the sidebar's, refused by the same key or faults): nothing else.
    QVERIFY(fixture.server.resetRecord());
    failed.clear();
    buttonOf(bar, QStringLiteral("Retry"))->click();
    QTRY_VERIFY(!failed.isEmpty());
    // Retry may also relist the stores, so the test waits for that listing to end before reading
    // the record.
    QTRY_VERIFY(!fixture.vm->isLoadingStores());
    QStringList paths;
    for (const TestServer::Request &request : fixture.requests()) {
        paths.append(request.path);
        // An empty query means the first page, with no cursor carried over from the failed
        // attempt.
        QVERIFY(request.query.isEmpty());
    }
    paths.sort();
    QStringList expected{path};
    // When the stores' listing failed earlier, Retry repeats it as well; when the listing under
    // test is the stores' own, it is sent once, not twice.
    if (storesFailedToo && path != QStringLiteral("/v1/vector_stores"))
        expected.append(QStringLiteral("/v1/vector_stores"));
    expected.sort();
    QCOMPARE(paths, expected);
    // Retry's new failure replaces the bar rather than adding a second one.
    QCOMPARE(view.messageBars()->bars().size(), 1);
}

// With an unknown key the account-files listing fails with a bar whose edit action opens the
// editor in edit mode on the selected profile.
void WindowMessageBarsTest::editProfile_opensTheEditor()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Work"), QStringLiteral("sk-unknown-key"));
    fixture.select(profile);
    MainContent view(*fixture.vm, WindowTitleManager::instance(), fileViewOf(*fixture.vm));
    view.show();
    waitForTheSidebarsStoreListing(*fixture.vm);
    QSignalSpy failed(fixture.vm.get(), &ViewModel::listingFailed);
    fixture.vm->fetchProfileFiles(profile.id, false);
    QTRY_VERIFY(!failed.isEmpty());
    QVERIFY(view.messageBars()->bar(QStringLiteral("listing")));

    QPushButton *edit =
        buttonOf(view.messageBars()->bar(QStringLiteral("listing")), QStringLiteral("Edit Profile\u2026"));
    QVERIFY(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(view.profileEditor());
    QVERIFY(!view.profileEditor()->isCreatingNewProfile());
    QCOMPARE(view.profileEditor()->profileName(), QStringLiteral("Work"));
    view.profileEditor()->cancelButton()->click();
}

void WindowMessageBarsTest::editProfile_onAnotherProfilesStores_editsThatProfile()
{
    // The sidebar lists the stores of every profile; a refusal for one that is not selected names it,
    // and editing goes to it rather than to the selected one.
    ServiceFixture fixture(seedWithFile());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile work = fixture.addProfile(QStringLiteral("Work"), key);
    // "Old" uses a key the seeded server does not know, so only its stores' listing fails.
    const ApiProfile old = fixture.addProfile(QStringLiteral("Old"), QStringLiteral("sk-revoked-key"));
    fixture.select(work);
    MainContent view(*fixture.vm, WindowTitleManager::instance(), fileViewOf(*fixture.vm));
    view.show();
    waitForTheSidebarsStoreListing(*fixture.vm);
    QSignalSpy failed(fixture.vm.get(), &ViewModel::listingFailed);
    fixture.vm->fetchVectorStores(old.id);
    QTRY_COMPARE(failed.size(), 1);

    MessageBar *bar = view.messageBars()->bar(QStringLiteral("listing"));
    QVERIFY(bar);
    QVERIFY(bar->text().startsWith(QStringLiteral("Could not load the vector stores of \"Old\": ")));
    QVERIFY(!bar->text().contains(QStringLiteral("sk-revoked-key")));
    QPushButton *edit = buttonOf(bar, QStringLiteral("Edit Profile\u2026"));
    QVERIFY(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    // Editing from the bar first selects the profile the failure names, then opens the editor on
    // it.
    QCOMPARE(fixture.vm->selectedProfileId(), std::optional<QUuid>(old.id));
    QVERIFY(view.profileEditor());
    QCOMPARE(view.profileEditor()->profileName(), QStringLiteral("Old"));
    view.profileEditor()->cancelButton()->click();

    // Once that profile's stores list again, the bar goes.
    QVERIFY(fixture.server.addAccount(QStringLiteral("sk-revoked-key")));
    buttonOf(view.messageBars()->bar(QStringLiteral("listing")), QStringLiteral("Retry"))->click();
    QTRY_VERIFY(!view.messageBars()->bar(QStringLiteral("listing")));
}

void WindowMessageBarsTest::twoFailures_leaveOneBar()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Work"), QStringLiteral("sk-unknown-key"));
    fixture.select(profile);
    MainContent view(*fixture.vm, WindowTitleManager::instance(), fileViewOf(*fixture.vm));
    view.show();
    waitForTheSidebarsStoreListing(*fixture.vm);
    QSignalSpy failed(fixture.vm.get(), &ViewModel::listingFailed);
    fixture.vm->fetchProfileFiles(profile.id, false);
    QTRY_COMPARE(failed.size(), 1);
    MessageBar *first = view.messageBars()->bar(QStringLiteral("listing"));
    fixture.vm->fetchProfileFiles(profile.id, false);
    QTRY_COMPARE(failed.size(), 2);

    QCOMPARE(view.messageBars()->bars().size(), 1);
    // The second failure replaces the bar with a new object under the same source, so one
    // dismissal empties the stack and hides it.
    QVERIFY(view.messageBars()->bar(QStringLiteral("listing")) != first);
    QTest::mouseClick(view.messageBars()->bar(QStringLiteral("listing"))->dismissButton(), Qt::LeftButton);
    QVERIFY(view.messageBars()->bars().isEmpty());
    QVERIFY(!view.messageBars()->isVisible());
}

void WindowMessageBarsTest::connectionRefused_retryListsOnceReachable()
{
    RefusedProfileWindow window;
    window.open();
    // A failed check inside open() returns only from open(), so the test stops here itself.
    if (QTest::currentTestFailed())
        return;
    ServiceFixture &fixture = window.fixture;
    MainContent &view = *window.view;
    const quint16 port = window.port;
    QSignalSpy failed(fixture.vm.get(), &ViewModel::listingFailed);
    fixture.vm->fetchProfileFiles(window.profile.id, false);
    QTRY_VERIFY(!failed.isEmpty());

    MessageBar *bar = view.messageBars()->bar(QStringLiteral("listing"));
    QVERIFY(bar);
    // A connection failure names the host and port rather than the profile, and offers no edit
    // action since the key is not at fault.
    QCOMPARE(bar->text(), QStringLiteral("Could not reach 127.0.0.1:%1: Connection refused.").arg(port));
    QCOMPARE(buttonTexts(bar), (QStringList{QStringLiteral("Retry"), QStringLiteral("Dismiss")}));

    // The stores' listing failed first; the bar shows the files' failure, and its Retry lists both.
    QVERIFY(fixture.vm->vectorStores().isEmpty());
    QJsonObject seed = seedWithFile();
    QJsonObject account = seed.value("accounts").toArray().first().toObject();
    // The revived server also holds a store "vs_one", so the stores' listing has something to show
    // after Retry.
    account.insert("vector_stores", QJsonArray{QJsonObject{{"id", "vs_one"}, {"name", "One"}}});
    seed.insert("accounts", QJsonArray{account});
    // The port is released before the server binds to it; a bind while ClosedPort still holds it
    // would fail.
    window.closed.release();
    TestServer revived(seed, {QStringLiteral("--port"), QString::number(port)});
    QVERIFY2(revived.isRunning(), qPrintable(revived.errorString()));
    // The bar shows the files' failure, but its Retry relists both the files and the earlier
    // failed stores, as the checks on both lists show.
    buttonOf(bar, QStringLiteral("Retry"))->click();
    QTRY_VERIFY(!view.messageBars()->bar(QStringLiteral("listing")));
    QCOMPARE(fixture.vm->profileFiles().size(), 1);
    QCOMPARE(fixture.vm->profileFiles().first().id, QStringLiteral("file-a"));
    QTRY_COMPARE(fixture.vm->vectorStores().size(), 1);
    QCOMPARE(fixture.vm->vectorStores().first().id, QStringLiteral("vs_one"));
    QVERIFY(view.messageBars()->bars().isEmpty());
}

void WindowMessageBarsTest::answerTooLarge_saysTheFilesWereNotLoaded()
{
    // The server is reached and answers without end: the listing gives up at its limit.
    HostileServer server(QStringLiteral("endless-body"));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    fixture.vm->httpClient().setMaxRetries(0);
    // The answer is cut off at 256 KiB, so the endless body fails the listing instead of filling
    // memory.
    fixture.vm->httpClient().setMaxAnswerBytes(256 * 1024);
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Work"), key, server.baseUrlText());
    fixture.select(profile);
    MainContent view(*fixture.vm, WindowTitleManager::instance(), fileViewOf(*fixture.vm));
    view.show();
    waitForTheSidebarsStoreListing(*fixture.vm);
    QSignalSpy failed(fixture.vm.get(), &ViewModel::listingFailed);
    fixture.vm->fetchProfileFiles(profile.id, false);
    QTRY_VERIFY(!failed.isEmpty());

    MessageBar *bar = view.messageBars()->bar(QStringLiteral("listing"));
    QVERIFY(bar);
    // Hitting the limit is reported as "answer too large." for the files of the selected profile.
    QCOMPARE(bar->text(), QStringLiteral("Could not load the files of \"Work\": answer too large."));
    QCOMPARE(buttonTexts(bar), (QStringList{QStringLiteral("Retry"), QStringLiteral("Dismiss")}));
}

void WindowMessageBarsTest::failedListings_sayNotLoadedUntilARetrySucceeds_data()
{
    QTest::addColumn<bool>("storeMode");
    QTest::newRow("account files") << false;
    QTest::newRow("a store's files") << true;
}

void WindowMessageBarsTest::failedListings_sayNotLoadedUntilARetrySucceeds()
{
    // Below the bar, the sidebar and the file area say what is known: nothing, not "none".
    QFETCH(bool, storeMode);
    RefusedProfileWindow window;
    window.open();
    if (QTest::currentTestFailed())
        return;
    MainContent &view = *window.view;
    ViewModel &vm = *window.fixture.vm;
    QLabel *noStores = view.sidebar()->noStoresLabel();
    // After the refused stores' listing the sidebar says the stores were not loaded, not that
    // there are none.
    QTRY_VERIFY(noStores->isVisible());
    QCOMPARE(noStores->text(), QStringLiteral("Vector stores not loaded"));

    QSignalSpy failed(&vm, &ViewModel::listingFailed);
    // In store mode a store the failed listing never returned is selected by id; otherwise the All
    // Files row is clicked.
    if (storeMode)
        window.fixture.selectStore(QStringLiteral("vs_one"), window.profile);
    else
        QTest::mouseClick(view.sidebar()->allFilesRow(), Qt::LeftButton);
    QTRY_VERIFY(!failed.isEmpty());
    QTRY_VERIFY(!vm.isLoadingFiles() && !vm.isLoadingProfileFiles());
    EmptyFilesView *empty = emptyFilesOf(view);
    QVERIFY(empty);
    QTRY_VERIFY(empty->isVisible());
    // The empty file area also says nothing was loaded, and its hint points at the bar's Retry or
    // F5.
    QCOMPARE(empty->titleLabel()->text(), QStringLiteral("Files Not Loaded"));
    QCOMPARE(empty->accessibleName(), QStringLiteral("Files Not Loaded"));
    QCOMPARE(empty->hintLabel()->text(), QStringLiteral("Use Retry above or press F5 to try again."));
    QCOMPARE(noStores->text(), QStringLiteral("Vector stores not loaded"));
    MessageBar *bar = view.messageBars()->bar(QStringLiteral("listing"));
    QVERIFY(bar);

    // The service comes back with an account that holds nothing (a store without files in store mode).
    QJsonObject account{{"key", key}};
    if (storeMode)
        account.insert("vector_stores", QJsonArray{QJsonObject{{"id", "vs_one"}, {"name", "One"}}});
    window.closed.release();
    TestServer revived(QJsonObject{{"accounts", QJsonArray{account}}},
                       {QStringLiteral("--port"), QString::number(window.port)});
    QVERIFY2(revived.isRunning(), qPrintable(revived.errorString()));
    buttonOf(bar, QStringLiteral("Retry"))->click();
    QTRY_VERIFY(!view.messageBars()->bar(QStringLiteral("listing")));
    QTRY_VERIFY(!vm.isLoadingStores() && !vm.isLoadingFiles() && !vm.isLoadingProfileFiles());
    // A successful Retry clears every recorded failure, so the wording turns from "not loaded" to
    // "none".
    QVERIFY(vm.failedListings().all().isEmpty());
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->titleLabel()->text(), QStringLiteral("No Files"));
    QCOMPARE(empty->accessibleName(), QStringLiteral("No Files"));
    QCOMPARE(empty->hintLabel()->text(), QStringLiteral("Drag files here to upload"));
    // In store mode the store row replaces the empty-stores label; otherwise the label stays
    // visible, and in both cases its text now reads "No vector stores".
    if (storeMode) {
        QTRY_COMPARE(view.sidebar()->storeRows().size(), 1);
        QVERIFY(!noStores->isVisible());
    } else {
        QVERIFY(noStores->isVisible());
    }
    QCOMPARE(noStores->text(), QStringLiteral("No vector stores"));
}

void WindowMessageBarsTest::emptyAccount_saysNoneBesideAFailedProfile()
{
    // Whether the listing failed is known per profile: an empty account beside a refused one says "none".
    RefusedProfileWindow window(QJsonObject{{"accounts", QJsonArray{QJsonObject{{"key", key}}}}});
    window.open();
    if (QTest::currentTestFailed())
        return;
    MainContent &view = *window.view;
    ViewModel &vm = *window.fixture.vm;
    QSignalSpy failed(&vm, &ViewModel::listingFailed);
    QTest::mouseClick(view.sidebar()->allFilesRow(), Qt::LeftButton);
    QTRY_VERIFY(!failed.isEmpty());
    EmptyFilesView *empty = emptyFilesOf(view);
    QVERIFY(empty);
    QTRY_COMPARE(empty->titleLabel()->text(), QStringLiteral("Files Not Loaded"));

    // Home uses the key of the seeded empty account and no explicit base URL, and its listings
    // succeed, as its labels below show.
    const ApiProfile home = window.fixture.addProfile(QStringLiteral("Home"), key);
    window.fixture.select(home);
    vm.fetchVectorStores(home.id);
    vm.fetchProfileFiles(home.id, false);
    QTRY_VERIFY(!vm.isLoadingStores() && !vm.isLoadingProfileFiles());
    // The refused profile's failure stays recorded while Home is shown.
    QVERIFY(vm.failedListings().contains(ListingFailure::Kind::ProfileFiles, window.profile.id));
    QLabel *noStores = view.sidebar()->noStoresLabel();
    QTRY_VERIFY(noStores->isVisible());
    QCOMPARE(noStores->text(), QStringLiteral("No vector stores"));
    QTRY_VERIFY(empty->isVisible());
    QCOMPARE(empty->titleLabel()->text(), QStringLiteral("No Files"));
    QCOMPARE(empty->hintLabel()->text(), QStringLiteral("Drag files here to upload"));

    // Back on the refused profile, nothing listed it since.
    window.fixture.select(window.profile);
    QCOMPARE(noStores->text(), QStringLiteral("Vector stores not loaded"));
}

void WindowMessageBarsTest::cleanupSweepFailure_explainedAndRetried()
{
    // The first listing of the store's files is refused once; the retry from the bar gets through.
    const QJsonObject store{{"id", "vs_one"}, {"name", "One"}, {"files", QJsonArray{}}};
    const QJsonObject fault{
        {"method", "GET"}, {"path", "/v1/vector_stores/*/files"}, {"fault", "status"}, {"status", 500}, {"times", 1}};
    const QJsonObject seed{{"accounts", QJsonArray{QJsonObject{{"key", key}, {"vector_stores", QJsonArray{store}}}}},
                           {"faults", QJsonObject{{"rules", QJsonArray{fault}}}}};
    ServiceFixture fixture(seed);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    fixture.vm->httpClient().setMaxRetries(0);
    const ApiProfile profile = fixture.addProfile(QStringLiteral("Work"), key);
    fixture.select(profile);
    MainContent view(*fixture.vm, WindowTitleManager::instance(), fileViewOf(*fixture.vm));
    view.show();
    waitForTheSidebarsStoreListing(*fixture.vm);
    QCOMPARE(fixture.vm->vectorStores().size(), 1);

    QSignalSpy finished(&fixture.vm->storeFilesSweep(), &StoreFilesSweep::finished);
    // Selecting this cleanup view starts the sweep that lists the files of every vector store.
    view.sidebar()->selectCleanupView(CleanupView::notInAnyStore);
    QTRY_COMPARE(finished.size(), 1);
    // The first argument of finished carries the sweep's error text: non-empty on failure, empty
    // once the retry succeeds.
    QVERIFY(!finished.first().first().toString().isEmpty());
    MessageBar *bar = view.messageBars()->bar(QStringLiteral("sweep"));
    QVERIFY(bar);
    QVERIFY2(bar->text().startsWith(QStringLiteral("Could not list the files of every vector store")),
             qPrintable(bar->text()));
    QCOMPARE(buttonTexts(bar), (QStringList{QStringLiteral("Retry"), QStringLiteral("Dismiss")}));

    // Retry reruns the sweep and closes the "sweep" bar on success, leaving the chosen cleanup
    // view selected.
    buttonOf(bar, QStringLiteral("Retry"))->click();
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(finished.last().first().toString(), QString());
    QVERIFY(!view.messageBars()->bar(QStringLiteral("sweep")));
    QCOMPARE(fixture.vm->cleanupView(), CleanupView::notInAnyStore);
}

QTEST_MAIN(WindowMessageBarsTest)
#include "window_messagebars.moc"

// View → Preferences…: the number of retries, kept in the settings file, applied to the HTTP client
// at start and at once when changed in the dialog; checked against the test server's failures.

#include "ProfileTestEnvironment.h"
#include "TestServer.h"
#include "api/HttpClient.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "ui/window/PreferencesDialog.h"
#include "viewmodel/Preferences.h"

#include <QAction>
#include <QJsonArray>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace {

// The bearer key sent with each request; it is the same key the test server's only account is
// seeded with in the dialog test.
const QString key = QStringLiteral("sk-preferences");
// The entry name comes from Preferences itself, so the test writes and reads exactly the entry the
// application uses.
const QString settingKey = QString::fromLatin1(Preferences::maxRetriesKey);

// Looks only into the menu-bar entry whose submenu is titled "View" and matches its item by exact
// text, including the single ellipsis character; returns nullptr when either is missing, which the
// caller stops on with QVERIFY.
QAction *preferencesAction(MainWindow &window)
{
    for (QAction *menu : window.menuBar()->actions()) {
        // Menu-bar actions without a submenu have nothing to search and are skipped before the
        // title is compared.
        if (!menu->menu() || menu->text() != QLatin1String("View"))
            continue;
        for (QAction *item : menu->menu()->actions()) {
            if (item->text() == QStringLiteral("Preferences\u2026"))
                return item;
        }
    }
    return nullptr;
}

// Sends one GET through the application's client to a route that always fails with 500 and returns
// how many attempts reached the server.
int attemptsOfFailingRequest(Application &app, TestServer &server)
{
    // Clearing the server's record first makes the count below cover this one request only; -1 can
    // never equal an expected attempt count, so any failure here fails the comparison.
    if (!server.resetRecord())
        return -1;
    QNetworkRequest request(QUrl(server.baseUrlText() + QStringLiteral("/v1/files")));
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    // done is set by the response callback and polled by qWaitFor, which keeps the event loop
    // running so the client's retries and the callback can happen.
    bool done = false;
    app.viewModel().httpClient().send("GET", request, QByteArray(), &app,
                                      [&done](const HttpResponse &) { done = true; });
    // Bounded at 30 s, so a request that never finishes fails the comparison instead of hanging
    // the test.
    if (!QTest::qWaitFor([&done] { return done; }, 30000))
        return -1;
    // Since every attempt fails, the record holds the first try plus each retry: 0 retries gives
    // 1, 1 retry gives 2.
    return int(server.requests().size());
}

} // namespace

class AppPreferencesTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedRetries_appliedAtStart_data();
    void storedRetries_appliedAtStart();
    void dialog_changesRetriesAtOnceAndKeepsThem();
};

// Values from 0 to 10 are applied as they are; anything else, or no entry at all, gives the
// default of 2.
void AppPreferencesTest::storedRetries_appliedAtStart_data()
{
    QTest::addColumn<QString>("stored"); // empty: nothing stored
    QTest::addColumn<int>("retries");
    QTest::newRow("nothing stored") << QString() << 2;
    QTest::newRow("none") << QStringLiteral("0") << 0;
    QTest::newRow("most") << QStringLiteral("10") << 10;
    // One past the top is not clamped to 10; it falls back to the default like any other invalid
    // value.
    QTest::newRow("too many") << QStringLiteral("11") << 2;
    QTest::newRow("negative") << QStringLiteral("-1") << 2;
    QTest::newRow("not a number") << QStringLiteral("many") << 2;
}

void AppPreferencesTest::storedRetries_appliedAtStart()
{
    QFETCH(QString, stored);
    QFETCH(int, retries);
    ProfileTestEnvironment env;
    // An empty column means the entry is not written at all, which is not the same as storing an
    // empty text.
    if (!stored.isEmpty())
        env.putSetting(settingKey, stored);
    // The application is only constructed, not started, so the stored value must already be in
    // force after construction.
    Application app(env.config());
    QCOMPARE(app.preferences().maxRetries(), retries);
    // The preferences and the HTTP client must agree; the client is the one that actually retries.
    QCOMPARE(app.viewModel().httpClient().maxRetries(), retries);
}

void AppPreferencesTest::dialog_changesRetriesAtOnceAndKeepsThem()
{
    // Every GET under /v1/ is made to fail with a server error, so no retry sequence is cut short
    // by a success and attempt counts depend on the retry setting alone.
    TestServer server(QJsonObject{{"accounts", QJsonArray{QJsonObject{{"key", key}}}},
                                  {"faults", QJsonObject{{"transient", QJsonObject{{"seed", 1},
                                                                                   {"server_error_share", 1.0},
                                                                                   {"max_faults_per_target", -1},
                                                                                   {"method", "GET"},
                                                                                   {"path", "/v1/**"}}}}}});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // env outlives both applications, so the second one reads the settings file the first one
    // wrote.
    ProfileTestEnvironment env;
    {
        // The inner block destroys this application before the second is built from the same
        // configuration.
        Application app(env.config());
        app.start();
        QAction *open = preferencesAction(app.mainWindow());
        QVERIFY(open);
        QCOMPARE(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        open->trigger();
        PreferencesDialog *dialog = app.preferencesDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QSpinBox *box = dialog->retriesBox();
        // With nothing stored, the box shows the default of 2, as in the first data row.
        QCOMPARE(box->value(), 2);
        QCOMPARE(box->minimum(), 0);
        // The box's range is the same 0 to 10 that is accepted at start.
        QCOMPARE(box->maximum(), 10);

        // Down twice: no retry at all, in force at once, with the dialog still open.
        box->setFocus();
        // Two steps go 2 → 1 → 0. The checks below show that the client and the settings file
        // follow each step without the dialog being accepted.
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->value(), 0);
        QCOMPARE(app.viewModel().httpClient().maxRetries(), 0);
        QCOMPARE(env.storedSetting(settingKey), std::optional<QString>(QStringLiteral("0")));
        QCOMPARE(attemptsOfFailingRequest(app, server), 1);

        // One step up from 0 gives 1 retry, so the failing request reaches the server twice.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(app.viewModel().httpClient().maxRetries(), 1);
        QCOMPARE(attemptsOfFailingRequest(app, server), 2);

        // Opening it again shows the one window there is.
        open->trigger();
        // Triggering the action again returns the same dialog object instead of building a second
        // one.
        QCOMPARE(app.preferencesDialog(), dialog);
        // Rejecting does not undo the value already kept; the restart check below relies on 1
        // still being stored.
        dialog->reject();
    }
    // The next start applies the kept value.
    Application again(env.config());
    QCOMPARE(again.viewModel().httpClient().maxRetries(), 1);
    QCOMPARE(attemptsOfFailingRequest(again, server), 2);
}

QTEST_MAIN(AppPreferencesTest)
#include "app_preferences.moc"

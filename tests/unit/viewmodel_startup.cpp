/*
 * Checks how ViewModel starts up and how its setters react. ProfileTestEnvironment supplies a
 * private settings file and secret store, and LogCapture collects the debug lines. The tests cover
 * falling back when the stored selection names no profile, re-running pipelines on equal
 * assignments, keeping a single status-polling timer, and mapping and reporting reachability. The
 * last test starts this same executable as a child with no reachable session bus, naming its slot
 * on the command line and passing the settings path and service name in environment variables. The
 * parent then checks that profiles lived only in memory and that the settings backup was written
 * without keys.
 */
#include "LogCapture.h"
#include "ProfileTestEnvironment.h"
#include "platform/ReachabilityMonitor.h"
#include "viewmodel/ProfileStore.h"
#include "viewmodel/ViewModel.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The view model's start-up, its pipelines and the reachability listener.
class ViewModelStartupTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedSelectionNamingNoProfile_selectsFirst();
    void selectionPipeline_reactsToEveryAssignment();
    void storePipeline_requestsOnEveryAssignment();
    void pollingPipeline_keepsOneTimerWhileFilesAreInProgress();
    void reachabilityReport_setsFlagAndPrints_data();
    void reachabilityReport_setsFlagAndPrints();
    void reachabilityMonitor_reportsCurrentValueFirst();
    void withoutSecretService_startsAndKeepsProfilesForTheSession();
    // Runs only inside the child process started by the test above.
    void childWithoutSecretService();
};

namespace {

// The keys come from the classes' own constants, so the tests read and write the same entries as
// the view model.
const QString profilesKey = QString::fromLatin1(ViewModel::profilesKey);
const QString backupKey = QString::fromLatin1(ViewModel::userDefaultsProfilesKey);
const QString selectionKey = QString::fromLatin1(ProfileStore::selectedProfileIdKey);
// The child slots skip themselves when these variables are unset, so a normal run of the whole
// suite passes over them.
const char childSettingsVariable[] = "QUENFOLD_TEST_CHILD_SETTINGS";
const char childServiceVariable[] = "QUENFOLD_TEST_CHILD_SERVICE";

// By default the profile's base URL points at the loopback address, so no request leaves the
// machine.
ApiProfile profile(const QString &name, const QString &key,
                   const QString &baseUrl = QStringLiteral("http://127.0.0.1:9"))
{
    return ApiProfile::create(name, key, baseUrl);
}

} // namespace

void ViewModelStartupTest::storedSelectionNamingNoProfile_selectsFirst()
{
    ProfileTestEnvironment env;
    const ApiProfile first =
        profile(QStringLiteral("First"), QStringLiteral("sk-first"), QStringLiteral("http://127.0.0.1:5"));
    const ApiProfile second = profile(QStringLiteral("Second"), QStringLiteral("sk-second"));
    QVERIFY(env.putSecret(profilesKey, profilesToJson({first, second})));
    // A fresh UUID names none of the stored profiles.
    const QUuid deleted = QUuid::createUuid();
    QVERIFY(env.putSecret(selectionKey, uuidText(deleted).toUtf8()));

    LogCapture log;
    ViewModel vm(env.config());
    // The exact lines, in order, show that the profiles were read first and the stale selection
    // second.
    QCOMPARE(log.lines(),
             QStringList({QStringLiteral("DEBUG: Loading profiles..."),
                          QStringLiteral("DEBUG: Successfully loaded 2 profiles from keychain"),
                          QStringLiteral("DEBUG: Loaded selected profile ID from keychain: ") + uuidText(deleted)}));
    // The fallback picks the first profile, copies its key and base URL into the view model, and
    // writes the corrected id back to the secret store.
    QCOMPARE(vm.selectedProfileId(), std::optional<QUuid>(first.id));
    QCOMPARE(vm.apiKey(), QStringLiteral("sk-first"));
    QCOMPARE(vm.baseUrl(), QStringLiteral("http://127.0.0.1:5"));
    QCOMPARE(env.secret(selectionKey).data, uuidText(first.id).toUtf8());
    // Start-up defaults: no polling timer, a 20-second interval, the network taken as reachable,
    // and the secret store available.
    QVERIFY(!vm.hasStatusPollingTimer());
    QCOMPARE(vm.pollingInterval(), 20.0);
    QVERIFY(vm.isNetworkReachable());
    QVERIFY(vm.isSecretStoreAvailable());
}

void ViewModelStartupTest::selectionPipeline_reactsToEveryAssignment()
{
    ProfileTestEnvironment env;
    const ApiProfile first = profile(QStringLiteral("First"), QStringLiteral("sk-first"));
    const ApiProfile second =
        profile(QStringLiteral("Second"), QStringLiteral("sk-second"), QStringLiteral("http://127.0.0.1:4"));
    QVERIFY(env.putSecret(profilesKey, profilesToJson({first, second})));
    ViewModel vm(env.config());
    QCOMPARE(vm.selectedProfileId(), std::optional<QUuid>(first.id));

    // An equal assignment copies the profile's values again, over whatever was typed.
    vm.setApiKey(QStringLiteral("typed"));
    // Assigning the id that is already selected still re-runs the selection pipeline.
    vm.setSelectedProfileId(first.id);
    QCOMPARE(vm.apiKey(), QStringLiteral("sk-first"));

    LogCapture log;
    vm.setSelectedProfileId(second.id);
    // Changing the selection logs nothing but still stores the new id.
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(vm.apiKey(), QStringLiteral("sk-second"));
    QCOMPARE(vm.baseUrl(), QStringLiteral("http://127.0.0.1:4"));
    QCOMPARE(env.secret(selectionKey).data, uuidText(second.id).toUtf8());

    // An unknown id or none changes nothing and writes nothing.
    vm.setSelectedProfileId(QUuid::createUuid());
    QCOMPARE(vm.apiKey(), QStringLiteral("sk-second"));
    vm.setSelectedProfileId(std::nullopt);
    QCOMPARE(vm.apiKey(), QStringLiteral("sk-second"));
    QCOMPARE(env.secret(selectionKey).data, uuidText(second.id).toUtf8());
}

void ViewModelStartupTest::storePipeline_requestsOnEveryAssignment()
{
    ProfileTestEnvironment env;
    QVERIFY(env.putSecret(profilesKey, profilesToJson({profile(QStringLiteral("Only"), QStringLiteral("sk-only"))})));
    ViewModel vm(env.config());
    // Without a network the listing stops at its guard with one line, so each request shows as
    // one line and nothing leaves the machine.
    vm.handleReachabilityStatus(ReachabilityMonitor::Status::NotReachable);

    LogCapture log;
    // The store belongs to the only profile. Its other fields are left empty.
    const VectorStore store{QStringLiteral("vs_1"), QStringLiteral("Docs"), {}, vm.profiles().first().id, {}};
    // Two equal assignments give two requests and two skip lines. Assigning no store makes no
    // request.
    vm.setSelectedVectorStore(store);
    vm.setSelectedVectorStore(store);
    vm.setSelectedVectorStore(std::nullopt);
    const QString skipped = QStringLiteral("DEBUG: Network not reachable, skipping files request");
    QCOMPARE(log.lines(), QStringList({skipped, skipped}));
}

void ViewModelStartupTest::pollingPipeline_keepsOneTimerWhileFilesAreInProgress()
{
    ProfileTestEnvironment env;
    ViewModel vm(env.config());
    // Long enough that no tick comes during the test.
    vm.setPollingInterval(3600.0);

    LogCapture log;
    const QString started = QStringLiteral("DEBUG: Starting status polling for in-progress files");
    // Three non-empty assignments, two of them equal, start the timer once and log the start line
    // once.
    vm.setFilesInProgress({QStringLiteral("file-a")});
    QVERIFY(vm.hasStatusPollingTimer());
    vm.setFilesInProgress({QStringLiteral("file-a"), QStringLiteral("file-b")});
    vm.setFilesInProgress({QStringLiteral("file-a"), QStringLiteral("file-b")});
    QVERIFY(vm.hasStatusPollingTimer());
    QCOMPARE(log.linesStartingWith(started), QStringList({started}));

    // An empty set stops the timer. The next non-empty set starts a new one and logs the start
    // line again.
    vm.setFilesInProgress({});
    QVERIFY(!vm.hasStatusPollingTimer());
    vm.setFilesInProgress({QStringLiteral("file-c")});
    QVERIFY(vm.hasStatusPollingTimer());
    QCOMPARE(log.linesStartingWith(started), QStringList({started, started}));
}

void ViewModelStartupTest::reachabilityReport_setsFlagAndPrints_data()
{
    QTest::addColumn<ReachabilityMonitor::Status>("status");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("line");
    QTest::newRow("unknown") << ReachabilityMonitor::Status::Unknown << false
                             << QStringLiteral("DEBUG: Network reachability unknown");
    QTest::newRow("not reachable") << ReachabilityMonitor::Status::NotReachable << false
                                   << QStringLiteral("DEBUG: Network is NOT reachable");
    QTest::newRow("reachable") << ReachabilityMonitor::Status::Reachable << true
                               << QStringLiteral("DEBUG: Network is reachable");
}

void ViewModelStartupTest::reachabilityReport_setsFlagAndPrints()
{
    QFETCH(ReachabilityMonitor::Status, status);
    QFETCH(bool, reachable);
    QFETCH(QString, line);
    ProfileTestEnvironment env;
    ViewModel vm(env.config());
    // Starting from the opposite value makes the flag's change visible.
    vm.setIsNetworkReachable(!reachable);

    LogCapture log;
    // Repeating a status logs it again, so reports are not de-duplicated.
    vm.handleReachabilityStatus(status);
    vm.handleReachabilityStatus(status);
    QCOMPARE(vm.isNetworkReachable(), reachable);
    QCOMPARE(log.lines(), QStringList({line, line}));

    // The monitor's mapping of the system's values.
    QCOMPARE(ReachabilityMonitor::statusFor(QNetworkInformation::Reachability::Online),
             ReachabilityMonitor::Status::Reachable);
    QCOMPARE(ReachabilityMonitor::statusFor(QNetworkInformation::Reachability::Site),
             ReachabilityMonitor::Status::Reachable);
    QCOMPARE(ReachabilityMonitor::statusFor(QNetworkInformation::Reachability::Local),
             ReachabilityMonitor::Status::Reachable);
    QCOMPARE(ReachabilityMonitor::statusFor(QNetworkInformation::Reachability::Disconnected),
             ReachabilityMonitor::Status::NotReachable);
    QCOMPARE(ReachabilityMonitor::statusFor(QNetworkInformation::Reachability::Unknown),
             ReachabilityMonitor::Status::Unknown);
}

void ViewModelStartupTest::reachabilityMonitor_reportsCurrentValueFirst()
{
    // With the monitor asked for, construction completes whether or not a backend loads.
    ProfileTestEnvironment env;
    ViewModelConfig config = env.config();
    config.useReachabilityMonitor = true;
    ViewModel vm(config);

    std::unique_ptr<ReachabilityMonitor> monitor = ReachabilityMonitor::create();
    // With no backend the view model keeps its default of reachable.
    if (!monitor) {
        QVERIFY(vm.isNetworkReachable());
        QSKIP("no network information backend loads on this machine");
    }
    QSignalSpy reports(monitor.get(), &ReachabilityMonitor::statusReported);
    monitor->start();
    // Reported later, from the event loop, like every report.
    QCOMPARE(reports.count(), 0);
    QVERIFY(reports.wait());
    QCOMPARE(reports.first().first().value<ReachabilityMonitor::Status>(),
             ReachabilityMonitor::statusFor(QNetworkInformation::instance()->reachability()));
}

void ViewModelStartupTest::withoutSecretService_startsAndKeepsProfilesForTheSession()
{
    ProfileTestEnvironment env;
    // This profile has an empty key and exists only in the settings backup, not in the secret
    // store.
    const ApiProfile work = profile(QStringLiteral("Work"), {});
    env.putSetting(backupKey, ProfileStore::backupText({work}));
    QTemporaryDir busDir;

    // No session bus to reach and no display to start one from.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The bus address points at a socket path inside a fresh temporary folder that is never
    // created.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + busDir.filePath(QStringLiteral("no-bus")));
    environment.insert(QString::fromLatin1(childSettingsVariable), env.settingsPath());
    environment.insert(QString::fromLatin1(childServiceVariable), env.serviceName());

    QProcess child;
    child.setProcessEnvironment(environment);
    // Naming the slot makes QTest run only that function in the child.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childWithoutSecretService")});
    QVERIFY(child.waitForStarted());
    // No limit of our own: a hang is caught by the test's overall time-out.
    QVERIFY(child.waitForFinished(-1));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    // The child's output is printed before the comparisons below, so a failure shows what the
    // child logged.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        qWarning().noquote() << output << QString::fromUtf8(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    const QStringList lines = output.split(QLatin1Char('\n'));
    // The "success: false" lines show that both saves to the secret store failed and start-up went
    // on. The PASS line shows that every check in the child succeeded.
    QVERIFY(lines.contains(QStringLiteral("DEBUG: Successfully loaded 1 profiles from UserDefaults backup")));
    QVERIFY(lines.contains(
        QStringLiteral("DEBUG: Re-saved profiles to keychain from UserDefaults backup - success: false")));
    QVERIFY(lines.contains(QStringLiteral("DEBUG: Saving profiles to keychain - success: false")));
    QVERIFY(lines.contains(QStringLiteral("PASS   : ViewModelStartupTest::childWithoutSecretService()")));

    // The child's changes reached the settings copy, without their keys.
    const auto text = env.storedSetting(backupKey);
    QVERIFY(text);
    const auto bytes = ProfileStore::decodeBackupText(*text);
    QVERIFY(bytes);
    const auto saved = profilesFromJson(*bytes);
    QVERIFY(saved);
    QCOMPARE(saved->size(), 2);
    // The stored profile stays first and the child's added profile follows it. Both keys are
    // empty.
    QCOMPARE(saved->at(0).id, work.id);
    QCOMPARE(saved->at(1).name, QStringLiteral("Second"));
    QCOMPARE(saved->at(0).apiKey, QString());
    QCOMPARE(saved->at(1).apiKey, QString());
    // Neither session key appears anywhere in the raw settings file.
    QVERIFY(!env.settingsFileBytes().contains("sk-session"));
    // Nothing reached this session's secret store either.
    QCOMPARE(env.secret(profilesKey).status, SecretStore::ReadStatus::Absent);
}

void ViewModelStartupTest::childWithoutSecretService()
{
    const QString settingsPath = qEnvironmentVariable(childSettingsVariable);
    if (settingsPath.isEmpty())
        QSKIP("runs only as the child process of withoutSecretService_startsAndKeepsProfilesForTheSession");
    ViewModelConfig config;
    config.settingsPath = settingsPath;
    config.secretServiceName = qEnvironmentVariable(childServiceVariable);
    config.useReachabilityMonitor = false;

    ViewModel vm(config);
    QVERIFY(!vm.isSecretStoreAvailable());
    QCOMPARE(vm.profiles().size(), 1);
    const ApiProfile work = vm.profiles().first();
    QCOMPARE(work.apiKey, QString());
    QCOMPARE(vm.selectedProfileId(), std::optional<QUuid>(work.id));

    // Keys entered now are held for the session.
    vm.updateProfile(work.id, work.name, QStringLiteral("sk-session-work"), work.baseUrl);
    QCOMPARE(vm.profiles().first().apiKey, QStringLiteral("sk-session-work"));
    QCOMPARE(vm.apiKey(), QStringLiteral("sk-session-work"));
    // Adding a profile selects it, which is why the view model's key switches to the new one.
    vm.addProfile(QStringLiteral("Second"), QStringLiteral("sk-session-second"), QStringLiteral("http://127.0.0.1:9"));
    QCOMPARE(vm.profiles().size(), 2);
    QCOMPARE(vm.apiKey(), QStringLiteral("sk-session-second"));
    // Switching back restores the first profile's session key, showing that keys are held per
    // profile.
    vm.setSelectedProfileId(work.id);
    QCOMPARE(vm.apiKey(), QStringLiteral("sk-session-work"));
}

QTEST_GUILESS_MAIN(ViewModelStartupTest)
#include "viewmodel_startup.moc"

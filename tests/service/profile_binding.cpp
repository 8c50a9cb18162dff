// Requests go to the account the user sees: a profile switch drops the other account's store, a run
// keeps the key it was confirmed with, and no request ever pairs one profile's key with another
// profile's store.

#include "ServiceFixture.h"
#include "viewmodel/DeleteBatchRunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

namespace {

// The two account keys; accounts in the seed and in accountState are looked up by them, so a
// request's bearer key tells which account it went to.
const QString kKeyA = QStringLiteral("sk-binding-alpha");
const QString kKeyB = QStringLiteral("sk-binding-beta");

// Builds one seed file entry whose filename is the id plus ".txt" and whose size is 10 bytes, so
// only id and creation time differ; fileSeed("a-2", 1700000002) gives a-2.txt created at
// 1700000002.
QJsonObject fileSeed(const QString &id, qint64 created)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("filename"), id + QStringLiteral(".txt")},
                       {QStringLiteral("bytes"), 10},
                       {QStringLiteral("purpose"), QStringLiteral("assistants")},
                       {QStringLiteral("created_at"), created}};
}

// Alpha: files a-0..a-(n-1) and store vs_alpha holding the first two; Beta: files b-0..b-2 and vs_beta.
QJsonObject twoAccounts(int alphaFiles = 4)
{
    // Alpha gets alphaFiles files with creation times one second apart, so the default 4 yields
    // a-0..a-3 and deleteRun_switchedMidway_sendsOnlyItsOwnKey passes 600.
    QJsonArray alpha;
    for (int i = 0; i < alphaFiles; ++i)
        alpha.append(fileSeed(QStringLiteral("a-%1").arg(i), 1700000000 + i));
    QJsonArray beta;
    for (int i = 0; i < 3; ++i)
        beta.append(fileSeed(QStringLiteral("b-%1").arg(i), 1700000000 + i));
    // Store entries here carry status completed, unlike the entry seeded in
    // completedStatus_takesTheUsageBytes, which leaves status out.
    auto storeFile = [](const QString &id) {
        return QJsonObject{{QStringLiteral("file_id"), id}, {QStringLiteral("status"), QStringLiteral("completed")}};
    };
    // vs_alpha holds a-0 and a-1 only, which is why selecting it lists two files and one upload
    // makes it three.
    const QJsonObject alphaStore{
        {QStringLiteral("id"), QStringLiteral("vs_alpha")},
        {QStringLiteral("name"), QStringLiteral("Alpha docs")},
        {QStringLiteral("files"), QJsonArray{storeFile(QStringLiteral("a-0")), storeFile(QStringLiteral("a-1"))}}};
    // vs_beta holds only b-0, so no store file of Beta shares an id with Alpha's.
    const QJsonObject betaStore{{QStringLiteral("id"), QStringLiteral("vs_beta")},
                                {QStringLiteral("name"), QStringLiteral("Beta docs")},
                                {QStringLiteral("files"), QJsonArray{storeFile(QStringLiteral("b-0"))}}};
    // Each account pairs its key with its files and stores; both accounts live on one server, so
    // only the bearer key separates them.
    return QJsonObject{{QStringLiteral("accounts"),
                        QJsonArray{QJsonObject{{QStringLiteral("key"), kKeyA},
                                               {QStringLiteral("files"), alpha},
                                               {QStringLiteral("vector_stores"), QJsonArray{alphaStore}}},
                                   QJsonObject{{QStringLiteral("key"), kKeyB},
                                               {QStringLiteral("files"), beta},
                                               {QStringLiteral("vector_stores"), QJsonArray{betaStore}}}}}};
}

// Strips the 7-byte "Bearer " prefix so the bare key can be compared with kKeyA or kKeyB; a header
// without that prefix comes back whole and fails the comparison rather than matching.
QString bearerOf(const TestServer::Request &request)
{
    const QByteArray value = request.header("Authorization");
    return QString::fromUtf8(value.startsWith("Bearer ") ? value.mid(7) : value);
}

// Every request that names a store carries the key of the account holding it.
void verifyNoCrossedStores(const QList<TestServer::Request> &requests)
{
    // A path naming neither store is not checked here, so file listings and file deletes pass with
    // any key; a failing check prints the method and path of the request.
    for (const TestServer::Request &request : requests) {
        if (request.path.contains(QLatin1String("vs_alpha")))
            QVERIFY2(bearerOf(request) == kKeyA, qPrintable(request.method + QLatin1Char(' ') + request.path));
        if (request.path.contains(QLatin1String("vs_beta")))
            QVERIFY2(bearerOf(request) == kKeyB, qPrintable(request.method + QLatin1Char(' ') + request.path));
    }
}

} // namespace

// Each slot builds its own fixture and server, so recorded requests, logs and view model state do
// not carry over from one slot to the next.
class ProfileBindingTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void profileSwitch_dropsTheOtherProfilesStore();
    void profileSwitch_whileAllFilesShown_listsTheNewAccount();
    // Gives storeOfAnotherProfile_isNeverSent one row per operation; the slot then runs once for
    // each row with a fresh setup.
    void storeOfAnotherProfile_isNeverSent_data();
    void storeOfAnotherProfile_isNeverSent();
    void deleteRun_switchedMidway_sendsOnlyItsOwnKey();
    void uploadRun_switchedBeforeItSends_keepsItsAccount();
    void completedStatus_takesTheUsageBytes();
    void reloadCurrentView_listsWhatIsShown();

private:
    // The fixture is held by unique_ptr so a Setup can be returned from makeSetup; alpha and beta
    // keep the profiles addProfile handed back, used for their ids.
    struct Setup
    {
        std::unique_ptr<ServiceFixture> fixture;
        ApiProfile alpha;
        ApiProfile beta;
    };
    // Both profiles with their stores listed, Alpha selected.
    static Setup makeSetup(int alphaFiles = 4);
};

// If the server did not start, the fixture comes back without profiles and the caller's QVERIFY2
// on isReady reports errorString. Both listings start back to back; the wait ends when two stores
// are listed and loading has stopped, or after 10 s, and its result is ignored.
ProfileBindingTest::Setup ProfileBindingTest::makeSetup(int alphaFiles)
{
    Setup setup;
    setup.fixture = std::make_unique<ServiceFixture>(twoAccounts(alphaFiles));
    if (!setup.fixture->isReady())
        return setup;
    ViewModel &vm = *setup.fixture->vm;
    setup.alpha = setup.fixture->addProfile(QStringLiteral("Alpha"), kKeyA);
    setup.beta = setup.fixture->addProfile(QStringLiteral("Beta"), kKeyB);
    // Alpha is made current before both listings, so Beta's listing runs while Alpha's key is the
    // selected one.
    setup.fixture->select(setup.alpha);
    vm.fetchVectorStores(setup.alpha.id);
    vm.fetchVectorStores(setup.beta.id);
    // Each test checks the listing itself.
    (void)QTest::qWaitFor([&vm] { return vm.vectorStores().size() == 2 && !vm.isLoadingStores(); }, 10000);
    return setup;
}

// With vs_alpha selected and listed, switching to Beta must clear the selected store, signal the
// change and make Beta's key current.
void ProfileBindingTest::profileSwitch_dropsTheOtherProfilesStore()
{
    Setup s = makeSetup();
    QVERIFY2(s.fixture->isReady(), qPrintable(s.fixture->errorString()));
    ViewModel &vm = *s.fixture->vm;
    QCOMPARE(vm.vectorStores().size(), 2);
    s.fixture->selectStore(QStringLiteral("vs_alpha"), s.alpha);
    // Two files, because vs_alpha was seeded with a-0 and a-1; QTRY_COMPARE retries until the
    // listing has arrived.
    QTRY_COMPARE(vm.files().size(), 2);

    QSignalSpy storeChanges(&vm, &ViewModel::selectedVectorStoreChanged);
    vm.setSelectedProfileId(s.beta.id);
    QVERIFY(!vm.selectedVectorStore());
    // At least one emission is required; more than one is allowed.
    QVERIFY(storeChanges.count() >= 1);
    QCOMPARE(vm.apiKey(), kKeyB);

    // Whatever the table still does with the store it showed is refused, never sent with Beta's key.
    LogCapture log;
    vm.deleteVectorFile({QStringLiteral("a-0")}, QStringLiteral("vs_alpha"), [](bool) {});
    vm.fetchVectorFiles(QStringLiteral("vs_alpha"), false);
    vm.checkFileStatus(QStringLiteral("a-0"), QStringLiteral("vs_alpha"));
    // Each of the three calls names vs_alpha while Beta is current, so each must log one "DEBUG:
    // Refusing" line; the check retries until three have appeared.
    QTRY_VERIFY(log.lines().filter(QStringLiteral("DEBUG: Refusing ")).size() >= 3);
    // Covers every request recorded since the fixture started, including the store listings made
    // by makeSetup.
    verifyNoCrossedStores(s.fixture->requests());
    // Re-selecting the same profile keeps a store of its own.
    s.fixture->selectStore(QStringLiteral("vs_beta"), s.beta);
    vm.setSelectedProfileId(s.beta.id);
    QVERIFY(vm.selectedVectorStore());
    QCOMPARE(vm.selectedVectorStore()->id, QStringLiteral("vs_beta"));
}

// In the all-files view, switching profile must list the new account's files with the new key and
// send nothing else.
void ProfileBindingTest::profileSwitch_whileAllFilesShown_listsTheNewAccount()
{
    Setup s = makeSetup();
    QVERIFY2(s.fixture->isReady(), qPrintable(s.fixture->errorString()));
    ViewModel &vm = *s.fixture->vm;
    vm.setIsProfileFilesSelected(true);
    vm.fetchProfileFiles(s.alpha.id, false);
    QTRY_VERIFY(!vm.isLoadingProfileFiles());
    // Clears the recorded requests, so the single request counted below is the one the switch
    // caused.
    s.fixture->server.resetRecord();

    vm.setSelectedProfileId(s.beta.id);
    QTRY_VERIFY(!vm.isLoadingProfileFiles());
    QStringList betaIds;
    // profileFiles may hold entries of other profiles, so only Beta's are collected; sorting makes
    // the comparison independent of the order the listing returned.
    for (const ProfileFile &file : vm.profileFiles()) {
        if (file.profileId == s.beta.id)
            betaIds.append(file.id);
    }
    betaIds.sort();
    QCOMPARE(betaIds, QStringList({"b-0", "b-1", "b-2"}));
    const QList<TestServer::Request> requests = s.fixture->requests();
    // Exactly one request, to /v1/files with Beta's key; any second request would mean the switch
    // also listed something else.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().path, QStringLiteral("/v1/files"));
    QCOMPARE(bearerOf(requests.first()), kKeyB);
}

void ProfileBindingTest::storeOfAnotherProfile_isNeverSent_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("remove from store") << QStringLiteral("delete");
    QTest::newRow("upload into store") << QStringLiteral("upload");
    QTest::newRow("list store files") << QStringLiteral("list");
}

// With Beta current, each operation naming Alpha's store must be refused before sending: one
// Refusing line naming vs_alpha, a failed completion and zero requests.
void ProfileBindingTest::storeOfAnotherProfile_isNeverSent()
{
    QFETCH(QString, operation);
    Setup s = makeSetup();
    QVERIFY2(s.fixture->isReady(), qPrintable(s.fixture->errorString()));
    ViewModel &vm = *s.fixture->vm;
    vm.setSelectedProfileId(s.beta.id);
    s.fixture->server.resetRecord();

    // Only the upload row reads this file; it is written and flushed so the path holds content
    // before the call.
    QTemporaryFile upload;
    QVERIFY(upload.open());
    upload.write("payload");
    upload.flush();
    LogCapture log;
    bool done = false;
    // outcome starts true, so only a completion reporting failure lets QVERIFY(!outcome) pass.
    bool outcome = true;
    const auto completion = [&](bool success) {
        done = true;
        outcome = success;
    };
    if (operation == QLatin1String("delete")) {
        vm.deleteVectorFile({QStringLiteral("a-0")}, QStringLiteral("vs_alpha"), completion);
    } else if (operation == QLatin1String("upload")) {
        vm.uploadFileToVectorStore(upload.fileName(), QStringLiteral("vs_alpha"), completion);
    } else {
        // fetchVectorFiles takes no completion, so the list row marks itself done and failed at
        // once; for that row only the log line and the request count are checked.
        vm.fetchVectorFiles(QStringLiteral("vs_alpha"), false);
        done = true;
        outcome = false;
    }
    QTRY_VERIFY(done);
    QVERIFY(!outcome);
    // Exactly one Refusing line, so the refusal is logged once per call and not repeated.
    QCOMPARE(log.lines().filter(QStringLiteral("DEBUG: Refusing ")).size(), 1);
    QVERIFY(log.lines().filter(QStringLiteral("DEBUG: Refusing ")).first().contains(QLatin1String("vs_alpha")));
    QCOMPARE(s.fixture->requests().size(), 0);
}

void ProfileBindingTest::deleteRun_switchedMidway_sendsOnlyItsOwnKey()
{
    // 600 Alpha files to delete; Beta keeps its 3, which is checked at the end.
    Setup s = makeSetup(600);
    QVERIFY2(s.fixture->isReady(), qPrintable(s.fixture->errorString()));
    ViewModel &vm = *s.fixture->vm;
    // Slow answers keep the first batch in flight while the user switches.
    QVERIFY(s.fixture->server.setFaults(QJsonObject{
        {QStringLiteral("rules"), QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("DELETE")},
                                                         {QStringLiteral("path"), QStringLiteral("/v1/files/*")},
                                                         {QStringLiteral("latency_ms"), 150}}}}}));
    // Resets the record after setup, so only the run's requests are counted below.
    s.fixture->server.resetRecord();
    QStringList ids;
    for (int i = 0; i < 600; ++i)
        ids.append(QStringLiteral("a-%1").arg(i));

    // DeleteTarget::profile(s.alpha.id) binds the run to Alpha; the switch to Beta below must not
    // change the key its later batches send.
    DeleteBatchRunner run(vm, ids, DeleteTarget::profile(s.alpha.id));
    QSignalSpy ended(&run, &DeleteBatchRunner::ended);
    run.start();
    // Waits until the run has finished a delete or taken ids off its list, so the switch falls
    // while the run is going rather than before it starts.
    QTRY_VERIFY(run.processed() > 0 || run.idsLeftToSend() < 600);
    vm.setSelectedProfileId(s.beta.id);
    QCOMPARE(vm.apiKey(), kKeyB);
    // ended must fire within 30 s even with every DELETE answered 150 ms late.
    QVERIFY(ended.wait(30000));

    QCOMPARE(run.succeeded(), 600);
    QCOMPARE(run.deletedIds().size(), 600);
    int deletes = 0;
    for (const TestServer::Request &request : s.fixture->requests()) {
        if (request.method != QLatin1String("DELETE"))
            continue;
        ++deletes;
        QCOMPARE(bearerOf(request), kKeyA);
    }
    // At least 600 DELETEs, allowing repeated requests; each one counted, repeated or not, must
    // have carried Alpha's key.
    QVERIFY(deletes >= 600);
    // The server's own state confirms it: Alpha has no files left and Beta still has all 3.
    QVERIFY(s.fixture->server.accountState(kKeyA).value(QStringLiteral("files")).toArray().isEmpty());
    QCOMPARE(s.fixture->server.accountState(kKeyB).value(QStringLiteral("files")).toArray().size(), 3);
}

void ProfileBindingTest::uploadRun_switchedBeforeItSends_keepsItsAccount()
{
    Setup s = makeSetup();
    QVERIFY2(s.fixture->isReady(), qPrintable(s.fixture->errorString()));
    ViewModel &vm = *s.fixture->vm;
    s.fixture->selectStore(QStringLiteral("vs_alpha"), s.alpha);
    QTRY_VERIFY(!vm.isLoadingFiles());
    QTemporaryFile upload;
    QVERIFY(upload.open());
    upload.write("bound payload");
    upload.flush();
    // currentRequestProfile is captured while Alpha is current; handing it to
    // uploadFileToVectorStore keeps the upload on Alpha's key after the switch to Beta.
    const RequestProfile bound = vm.currentRequestProfile();
    QCOMPARE(bound.apiKey, kKeyA);
    vm.setSelectedProfileId(s.beta.id);
    // Reset after the switch, so the requests checked are only the upload's.
    s.fixture->server.resetRecord();

    bool done = false;
    bool outcome = false;
    vm.uploadFileToVectorStore(upload.fileName(), QStringLiteral("vs_alpha"), bound, [&](bool success) {
        done = true;
        outcome = success;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QVERIFY(outcome);
    const QList<TestServer::Request> requests = s.fixture->requests();
    QVERIFY(!requests.isEmpty());
    // Every request of the upload, not just those naming a store, must carry kKeyA.
    for (const TestServer::Request &request : requests)
        QCOMPARE(bearerOf(request), kKeyA);
    verifyNoCrossedStores(requests);
    const QJsonArray stores = s.fixture->server.accountState(kKeyA).value(QStringLiteral("vector_stores")).toArray();
    // vs_alpha was seeded with two files, so a third entry is the uploaded one.
    QCOMPARE(stores.first().toObject().value(QStringLiteral("files")).toArray().size(), 3);
}

void ProfileBindingTest::completedStatus_takesTheUsageBytes()
{
    // One store file still indexing: its status read completes it with the size the store uses.
    const QJsonObject seed{
        {QStringLiteral("processing"), QJsonObject{{QStringLiteral("status_reads"), 0}}},
        {QStringLiteral("accounts"),
         QJsonArray{QJsonObject{
             {QStringLiteral("key"), kKeyA},
             {QStringLiteral("files"), QJsonArray{fileSeed(QStringLiteral("a-0"), 1700000000)}},
             {QStringLiteral("vector_stores"),
              QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("vs_alpha")},
                                     {QStringLiteral("files"), QJsonArray{QJsonObject{{QStringLiteral("file_id"),
                                                                                       QStringLiteral("a-0")}}}}}}}}}}};
    ServiceFixture fixture(seed);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    ViewModel &vm = *fixture.vm;
    const ApiProfile alpha = fixture.addProfile(QStringLiteral("Alpha"), kKeyA);
    fixture.select(alpha);
    // A short polling interval lets repeated status reads complete the file well within the 10 s
    // wait below.
    vm.setPollingInterval(0.05);
    fixture.selectStore(QStringLiteral("vs_alpha"), alpha);
    QTRY_COMPARE(vm.files().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(vm.files().first().status, QStringLiteral("completed"), 10000);
    // Reads back the usage_bytes the server now holds for the store entry; it must be positive and
    // equal to what the view model shows.
    const qint64 served = fixture.server.accountState(kKeyA)
                              .value(QStringLiteral("vector_stores"))
                              .toArray()
                              .first()
                              .toObject()
                              .value(QStringLiteral("files"))
                              .toArray()
                              .first()
                              .toObject()
                              .value(QStringLiteral("usage_bytes"))
                              .toInteger();
    QVERIFY(served > 0);
    QCOMPARE(vm.files().first().usageBytes, served);
}

// reloadCurrentView relists whichever view is shown: the all-files view requests /v1/files, the
// store view requests that store's files.
void ProfileBindingTest::reloadCurrentView_listsWhatIsShown()
{
    Setup s = makeSetup();
    QVERIFY2(s.fixture->isReady(), qPrintable(s.fixture->errorString()));
    ViewModel &vm = *s.fixture->vm;
    vm.setIsProfileFilesSelected(true);
    // Cleared after the view is switched on, so any request that switch made is not counted.
    s.fixture->server.resetRecord();
    vm.reloadCurrentView();
    QTRY_VERIFY(!vm.isLoadingProfileFiles());
    s.fixture->selectStore(QStringLiteral("vs_alpha"), s.alpha);
    vm.setIsProfileFilesSelected(false);
    QTRY_VERIFY(!vm.isLoadingFiles());
    vm.reloadCurrentView();
    QTRY_VERIFY(!vm.isLoadingFiles());
    QStringList paths;
    for (const TestServer::Request &request : s.fixture->requests())
        paths.append(request.path);
    // One /v1/files from the first reload, then two vs_alpha listings, the second from the final
    // reload; the order of the list is compared too.
    QCOMPARE(paths, QStringList({"/v1/files", "/v1/vector_stores/vs_alpha/files", "/v1/vector_stores/vs_alpha/files"}));
}

QTEST_GUILESS_MAIN(ProfileBindingTest)
#include "profile_binding.moc"

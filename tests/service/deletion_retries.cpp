// A long delete run on a service that limits its rate and fails now and then: the run adapts and
// ends with exactly what was asked deleted, and the summary agrees with the server.

#include "ServiceFixture.h"
#include "viewmodel/DeleteBatchRunner.h"
#include "api/HttpClient.h"
#include "api/RequestWindow.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kKey = QStringLiteral("sk-retry-runs");

QJsonObject accountOf(int files)
{
    return QJsonObject{
        {QStringLiteral("accounts"),
         QJsonArray{QJsonObject{{QStringLiteral("key"), kKey},
                                {QStringLiteral("generate"), QJsonObject{{QStringLiteral("files"), files}}}}}}};
}

QStringList fileIds(TestServer &server)
{
    QStringList ids;
    for (const QJsonValue &file : server.accountState(kKey).value(QStringLiteral("files")).toArray())
        ids.append(file.toObject().value(QStringLiteral("id")).toString());
    return ids;
}

} // namespace

class DeletionRetriesTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void run_onALimitedFlakyService_deletesExactlyTheSelection_data();
    void run_onALimitedFlakyService_deletesExactlyTheSelection();
};

void DeletionRetriesTest::run_onALimitedFlakyService_deletesExactlyTheSelection_data()
{
    QTest::addColumn<int>("maxFaultsPerTarget");
    QTest::addColumn<bool>("allDeleted");
    // Two faults at most per file: the two retries always get through.
    QTest::newRow("faults the retries outlast") << 2 << true;
    // Faults that outlast the retries: some files fail, and the summary says exactly which.
    QTest::newRow("faults that outlast the retries") << 5 << false;
}

void DeletionRetriesTest::run_onALimitedFlakyService_deletesExactlyTheSelection()
{
    QFETCH(int, maxFaultsPerTarget);
    QFETCH(bool, allDeleted);
    const int selectedCount = allDeleted ? 2000 : 400;
    ServiceFixture f(accountOf(selectedCount + 100));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), kKey);
    f.select(profile);
    QTRY_COMPARE(f.vm->apiKey(), kKey);
    const QStringList account = fileIds(f.server);
    const QStringList selected = account.mid(0, selectedCount);
    const QSet<QString> kept(account.cbegin() + selectedCount, account.cend());

    QJsonObject transient{{QStringLiteral("seed"), 11},
                          {QStringLiteral("server_error_share"), 0.025},
                          {QStringLiteral("drop_share"), 0.025},
                          {QStringLiteral("drop_after_effect_share"), 0.5},
                          {QStringLiteral("max_faults_per_target"), maxFaultsPerTarget},
                          {QStringLiteral("method"), QStringLiteral("DELETE")}};
    if (!allDeleted) {
        transient.insert(QStringLiteral("server_error_share"), 0.5);
        transient.insert(QStringLiteral("drop_share"), 0.0);
    }
    QVERIFY(f.server.setFaults(
        QJsonObject{{QStringLiteral("rate_limit"),
                     QJsonObject{{QStringLiteral("requests_per_second"), 200}, {QStringLiteral("burst"), 100}}},
                    {QStringLiteral("transient"), transient}}));

    LogCapture log;
    DeleteBatchRunner run(*f.vm, selected, DeleteTarget::profile(profile.id));
    QSignalSpy ended(&run, &DeleteBatchRunner::ended);
    run.start();
    QVERIFY(ended.wait(120000));
    QCOMPARE(ended.first().first().toBool(), true);

    // The server's state agrees with the run's summary, file by file.
    const QStringList left = fileIds(f.server);
    const QSet<QString> leftSet(left.cbegin(), left.cend());
    for (const QString &id : kept)
        QVERIFY2(leftSet.contains(id), qPrintable(id));
    for (const QString &id : selected) {
        const bool gone = !leftSet.contains(id);
        QVERIFY2(gone == run.deletedIds().contains(id), qPrintable(id));
        QVERIFY2(gone != run.failedIds().contains(id), qPrintable(id));
    }
    QCOMPARE(run.succeeded() + int(run.failedIds().size()), selectedCount);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: All batches processed")),
             QStringList{QStringLiteral("DEBUG: All batches processed. Total: %1/%1, Success: %2")
                             .arg(selectedCount)
                             .arg(run.succeeded())});
    if (allDeleted)
        QCOMPARE(run.succeeded(), selectedCount);
    else
        QVERIFY(!run.failedIds().isEmpty());

    // No request ever named a file outside the selection.
    const QSet<QString> selectedSet(selected.cbegin(), selected.cend());
    int rateLimited = 0;
    for (const TestServer::Request &request : f.requests()) {
        if (request.method != QLatin1String("DELETE"))
            continue;
        const QString id = request.path.mid(QStringLiteral("/v1/files/").size());
        QVERIFY2(selectedSet.contains(id), qPrintable(request.path));
        rateLimited += request.status == 429 ? 1 : 0;
    }
    // 200 in flight against a burst of 100 meets the limit: the run waited instead of failing, and
    // its window narrowed.
    QVERIFY(rateLimited > 0);
    QVERIFY(run.window().highWaterMark() <= 200);
}

QTEST_GUILESS_MAIN(DeletionRetriesTest)
#include "deletion_retries.moc"

/*
 * Tests how the view model polls the processing status of the files in the selected vector store
 * against a seeded test server. Each test builds a Listed fixture, which adds a profile, shortens
 * the polling interval and selects store vs_1. The test then changes the server's state by
 * re-seeding it, deleting a file or injecting a fault, and checks the in-progress set, the file
 * rows, the polling timer and the log. Helpers find a row by id, locate the running polling timer
 * by its interval and count status GETs in the server's request record.
 */
#include "ServiceFixture.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Polling the processing status of store files.
class PollingTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void completedFile_leavesPollingWhileOthersStay();
    void failedFile_keepsItsLastErrorAndStopsTheTimer();
    void letterCaseOnlyChange_leavesTheRowAlone();
    void refusedStatus_isSilentAndAskedAgain();
    void ticks_useTheStoreSelectedNowOrSendNothing();
    void everyFirstPage_restartsPolling();
};

namespace {

const QString key = QStringLiteral("sk-poll-test");
// In seconds; pollingTimer looks for a timer of int(0.05 * 1000) = 50 ms.
constexpr double interval = 0.05;

// Store vs_1 holding the files with the given statuses; files in progress stay so until re-seeded.
QJsonObject seed(const QList<QPair<QString, QString>> &statuses)
{
    // files lists the account's files; attached lists vs_1's entries with their statuses.
    QJsonArray files;
    QJsonArray attached;
    int n = 0;
    for (const auto &[id, status] : statuses) {
        // Each file's created_at is one greater than the previous file's, so the values differ and
        // follow the order given.
        files.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("created_at"), 1700000000 + n++}});
        QJsonObject entry{{QStringLiteral("file_id"), id}, {QStringLiteral("status"), status}};
        // Only failed entries get a last_error; its message "Broken file." is what
        // failedFile_keepsItsLastErrorAndStopsTheTimer expects in the row's metadata.
        if (status == QStringLiteral("failed")) {
            entry.insert(QStringLiteral("last_error"),
                         QJsonObject{{QStringLiteral("code"), QStringLiteral("invalid_file")},
                                     {QStringLiteral("message"), QStringLiteral("Broken file.")}});
        }
        attached.append(entry);
    }
    return QJsonObject{
        {QStringLiteral("processing"), QJsonObject{{QStringLiteral("status_reads"), -1}}},
        {QStringLiteral("accounts"),
         QJsonArray{QJsonObject{{QStringLiteral("key"), key},
                                {QStringLiteral("files"), files},
                                {QStringLiteral("vector_stores"),
                                 QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("vs_1")},
                                                        {QStringLiteral("files"), attached}},
                                            QJsonObject{{QStringLiteral("id"), QStringLiteral("vs_2")}}}}}}}};
}

const QString inProgress = QStringLiteral("in_progress");

// Linear search of the listed rows; returns nullptr when no row has the id.
const VectorFile *fileById(const ViewModel &vm, const QString &id)
{
    for (const VectorFile &file : vm.files()) {
        if (file.id == id)
            return &file;
    }
    return nullptr;
}

// Returns an active child timer of 50 ms, or nullptr once polling has stopped.
QTimer *pollingTimer(ViewModel &vm)
{
    for (QTimer *timer : vm.findChildren<QTimer *>()) {
        if (timer->interval() == int(interval * 1000) && timer->isActive())
            return timer;
    }
    return nullptr;
}

// Counts only GETs to exactly this path, so a DELETE of the same file is not counted.
int statusRequestsFor(const QList<TestServer::Request> &requests, const QString &path)
{
    return int(std::count_if(requests.cbegin(), requests.cend(), [&](const TestServer::Request &r) {
        return r.method == QStringLiteral("GET") && r.path == path;
    }));
}

// A fixture whose store vs_1 is selected and listed, with a short polling period.
struct Listed
{
    // If the fixture is not ready, this returns before adding a profile; every test checks isReady
    // right after construction.
    explicit Listed(const QJsonObject &seed) : f(seed)
    {
        if (!f.isReady())
            return;
        profile = f.addProfile(QStringLiteral("Main"), key);
        f.select(profile);
        // The interval is set before the store is selected, so the timer that polling starts after
        // the listing already runs at 50 ms, which pollingTimer depends on.
        f.vm->setPollingInterval(interval);
        f.selectStore(QStringLiteral("vs_1"), profile);
    }
    ServiceFixture f;
    ApiProfile profile;
};

} // namespace

// Of two in-progress files, one completes on the server; only that file leaves the in-progress
// set, its row and metadata are updated, and polling continues for the other.
void PollingTest::completedFile_leavesPollingWhileOthersStay()
{
    LogCapture log;
    Listed l(seed({{QStringLiteral("file-pinned"), inProgress}, {QStringLiteral("file-moving"), inProgress}}));
    QVERIFY2(l.f.isReady(), qPrintable(l.f.errorString()));
    ServiceFixture &f = l.f;
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    QCOMPARE(f.vm->filesInProgress(), QSet<QString>({QStringLiteral("file-pinned"), QStringLiteral("file-moving")}));
    QVERIFY(f.vm->hasStatusPollingTimer());

    // file-moving becomes completed, while file-pinned stays in progress.
    QVERIFY(f.server.seed(seed(
        {{QStringLiteral("file-pinned"), inProgress}, {QStringLiteral("file-moving"), QStringLiteral("completed")}})));
    // Waits until a poll has removed file-moving from the set.
    QTRY_COMPARE(f.vm->filesInProgress(), QSet<QString>{QStringLiteral("file-pinned")});
    const VectorFile *moved = fileById(*f.vm, QStringLiteral("file-moving"));
    QVERIFY(moved);
    QCOMPARE(moved->status, QStringLiteral("completed"));
    // The row's metadata holds the new status as a string.
    QVERIFY(std::holds_alternative<QString>(moved->metadata.value(QStringLiteral("status"))));
    QCOMPARE(std::get<QString>(moved->metadata.value(QStringLiteral("status"))), QStringLiteral("completed"));
    QVERIFY(f.vm->hasStatusPollingTimer());

    const QStringList lines = log.lines();
    QVERIFY(lines.contains(QStringLiteral("DEBUG: Polling status for 2 in-progress files")));
    QVERIFY(lines.contains(QStringLiteral("DEBUG: Checking status for file file-moving")));
    QVERIFY(lines.contains(QStringLiteral("DEBUG: File file-moving status: completed")));
    QVERIFY(lines.contains(
        QStringLiteral("DEBUG: File file-moving is no longer in progress (status: completed), removing from polling")));
    QVERIFY(lines.contains(QStringLiteral("DEBUG: Updated file file-moving status from in_progress to completed")));
    QVERIFY(lines.contains(QStringLiteral("DEBUG: File file-pinned status: in_progress")));
    // The unchanged file logs its status but never logs an update.
    QVERIFY(!lines.contains(QStringLiteral("DEBUG: Updated file file-pinned status from in_progress to in_progress")));
    QVERIFY(statusRequestsFor(f.requests(), QStringLiteral("/v1/vector_stores/vs_1/files/file-moving")) >= 1);
    // Status reads carry the profile's key as a bearer token.
    QCOMPARE(f.requests().last().header("Authorization"), QByteArray("Bearer ") + key.toUtf8());
    // The pinned file is asked for on every tick.
    QTRY_VERIFY(statusRequestsFor(f.requests(), QStringLiteral("/v1/vector_stores/vs_1/files/file-pinned")) >= 3);
}

// Once the only in-progress file fails, the set empties, the timer stops and the row keeps the
// error message from the server's last_error.
void PollingTest::failedFile_keepsItsLastErrorAndStopsTheTimer()
{
    Listed l(seed({{QStringLiteral("file-bad"), inProgress}}));
    QVERIFY2(l.f.isReady(), qPrintable(l.f.errorString()));
    ServiceFixture &f = l.f;
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    QVERIFY(f.vm->hasStatusPollingTimer());
    QVERIFY(f.server.seed(seed({{QStringLiteral("file-bad"), QStringLiteral("failed")}})));
    QTRY_VERIFY(f.vm->filesInProgress().isEmpty());
    // An empty set stops the timer.
    QVERIFY(!f.vm->hasStatusPollingTimer());
    const VectorFile *file = fileById(*f.vm, QStringLiteral("file-bad"));
    QVERIFY(file);
    QCOMPARE(file->status, QStringLiteral("failed"));
    QVERIFY(file->metadata.contains(QStringLiteral("last_error")));
    QCOMPARE(std::get<QString>(file->metadata.value(QStringLiteral("last_error"))), QStringLiteral("Broken file."));
}

// The row's status differs from the server's only in letter case, so polling must neither rewrite
// the row nor remove the file from the in-progress set.
void PollingTest::letterCaseOnlyChange_leavesTheRowAlone()
{
    Listed l(seed({{QStringLiteral("file-pinned"), inProgress}}));
    QVERIFY2(l.f.isReady(), qPrintable(l.f.errorString()));
    ServiceFixture &f = l.f;
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    QList<VectorFile> files = f.vm->files();
    // Changes the status locally to upper case, while the server still reports in_progress.
    files.first().status = QStringLiteral("IN_PROGRESS");
    f.vm->setFiles(files);
    LogCapture log;
    // Waits for a poll made after the change.
    QTRY_VERIFY(log.lines().contains(QStringLiteral("DEBUG: File file-pinned status: in_progress")));
    // The row keeps its upper-case status.
    QCOMPARE(f.vm->files().first().status, QStringLiteral("IN_PROGRESS"));
    QCOMPARE(f.vm->filesInProgress(), QSet<QString>{QStringLiteral("file-pinned")});
    QVERIFY(log.linesStartingWith(QStringLiteral("DEBUG: Updated file")).isEmpty());
}

// Status reads answer 404 once the file has left the store; the file stays in progress and is
// asked for again, and no error is shown or logged.
void PollingTest::refusedStatus_isSilentAndAskedAgain()
{
    Listed l(seed({{QStringLiteral("file-pinned"), inProgress}}));
    QVERIFY2(l.f.isReady(), qPrintable(l.f.errorString()));
    ServiceFixture &f = l.f;
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    // The file leaves the store behind the application's back: status reads answer 404.
    QCOMPARE(f.server.call("DELETE", QStringLiteral("/v1/vector_stores/vs_1/files/file-pinned"), key).status, 200);
    // Clears the request record, so only reads made after the deletion are counted.
    QVERIFY(f.server.resetRecord());
    LogCapture log;
    // At least two reads for the deleted file show that the refusal did not stop polling.
    QTRY_VERIFY(statusRequestsFor(f.requests(), QStringLiteral("/v1/vector_stores/vs_1/files/file-pinned")) >= 2);
    // No read is still in flight, so no late log line can follow the check below.
    QTRY_COMPARE(f.server.stats().value(QStringLiteral("in_flight")).toInt(), 0);
    QCOMPARE(f.vm->filesInProgress(), QSet<QString>{QStringLiteral("file-pinned")});
    // Every captured line is a polling, checking or URL line, so no error was logged.
    for (const QString &line : log.lines()) {
        QVERIFY2(line.startsWith(QStringLiteral("DEBUG: Polling status")) ||
                     line.startsWith(QStringLiteral("DEBUG: Checking status")) || line.contains(QStringLiteral("URL")),
                 qPrintable(line));
    }
    QVERIFY(!f.vm->error());
}

// Each tick reads the store selected at that moment: after a switch to vs_2 the reads go to vs_2,
// and with no store selected the ticks send nothing.
void PollingTest::ticks_useTheStoreSelectedNowOrSendNothing()
{
    Listed l(seed({{QStringLiteral("file-pinned"), inProgress}}));
    QVERIFY2(l.f.isReady(), qPrintable(l.f.errorString()));
    ServiceFixture &f = l.f;
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    // Another store is chosen, but its listing fails, so the set keeps the earlier store's file.
    QVERIFY(f.server.setFaults(
        QJsonObject{{QStringLiteral("rules"),
                     QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/v1/vector_stores/vs_2/files")},
                                            {QStringLiteral("fault"), QStringLiteral("drop")}}}}}));
    f.selectStore(QStringLiteral("vs_2"), l.profile);
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    QCOMPARE(f.vm->filesInProgress(), QSet<QString>{QStringLiteral("file-pinned")});
    // The kept file is now read under vs_2's path.
    QTRY_VERIFY(statusRequestsFor(f.requests(), QStringLiteral("/v1/vector_stores/vs_2/files/file-pinned")) >= 1);

    // With no store selected the timer keeps running, but its ticks send nothing.
    f.vm->setSelectedVectorStore(std::nullopt);
    // Waits for reads in flight to drain, then clears the record, so a read sent before
    // deselection is not counted.
    QTRY_COMPARE(f.server.stats().value(QStringLiteral("in_flight")).toInt(), 0);
    QVERIFY(f.server.resetRecord());
    QTimer *timer = pollingTimer(*f.vm);
    QVERIFY(timer);
    // At least 3 ticks with an empty request record show that the ticks send nothing.
    QSignalSpy ticks(timer, &QTimer::timeout);
    QTRY_VERIFY(ticks.size() >= 3);
    QVERIFY(f.vm->hasStatusPollingTimer());
    QVERIFY(f.requests().isEmpty());
}

// Listing the first page of vs_1 again logs exactly one start of status polling and keeps the
// timer running for the file still in progress.
void PollingTest::everyFirstPage_restartsPolling()
{
    Listed l(seed({{QStringLiteral("file-pinned"), inProgress}}));
    QVERIFY2(l.f.isReady(), qPrintable(l.f.errorString()));
    ServiceFixture &f = l.f;
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    QVERIFY(f.vm->hasStatusPollingTimer());
    LogCapture log;
    f.vm->fetchVectorFiles(QStringLiteral("vs_1"), false);
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Starting status polling")),
             QStringList(QStringLiteral("DEBUG: Starting status polling for in-progress files")));
    QVERIFY(f.vm->hasStatusPollingTimer());
    QCOMPARE(f.vm->filesInProgress(), QSet<QString>{QStringLiteral("file-pinned")});
}

QTEST_GUILESS_MAIN(PollingTest)
#include "polling.moc"

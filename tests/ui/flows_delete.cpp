// The batch delete flow against quenfold-testserver: confirmation, batches of 200, progress
// figures, cancellation and its draining, failures and a vanished target.

#include "LogCapture.h"
#include "flows_fixture.h"
#include "viewmodel/DeleteBatchRunner.h"
#include "api/HttpClient.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/browser/FileViewToolbar.h"
#include "ui/browser/flows/BatchDeleteFlow.h"
#include "ui/browser/flows/FlowDialogHooks.h"
#include "ui/browser/flows/FlowProgressOverlay.h"

#include <QAccessible>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds the fault object that `setFaults` takes to slow every server answer, with `jitter`
// defaulting to 0, so batches stay in flight long enough to be observed or cancelled.
QJsonObject latency(int ms, int jitter = 0)
{
    return QJsonObject{{QStringLiteral("latency_ms"), ms}, {QStringLiteral("latency_jitter_ms"), jitter}};
}

// Expected progress log for a run of `total` files: one line per multiple of 50, plus a closing
// total/total line when `total` is not a multiple of 50. For example, 450 gives nine lines (50/450
// up to 450/450), and 60 gives 50/60 then 60/60.
QStringList expectedDeletedLines(int total, const QString &kind)
{
    QStringList lines;
    for (int processed = 50; processed <= total; processed += 50)
        lines.append(QStringLiteral("DEBUG: Deleted %1/%2 %3").arg(processed).arg(total).arg(kind));
    if (total % 50 != 0)
        lines.append(QStringLiteral("DEBUG: Deleted %1/%1 %2").arg(total).arg(kind));
    return lines;
}

// Index in the record of the last request with this method, or -1.
qsizetype lastIndexOf(const QList<TestServer::Request> &requests, const QString &method)
{
    // Walks backwards so the first match is the latest request. An empty record, or one with no
    // such method, falls through to -1.
    for (qsizetype i = requests.size() - 1; i >= 0; --i) {
        if (requests.at(i).method == method)
            return i;
    }
    return -1;
}

// The account list is reloaded after the line `marker`: the view model starts a first-page listing.
bool reloadedAfter(const LogCapture &log, const QString &marker)
{
    // Reads a snapshot of the captured lines, so only output logged before the call is seen.
    const QStringList lines = log.lines();
    // The marker must match a whole line exactly. Its first occurrence is the starting point, and
    // if it never appears the answer is false.
    const qsizetype from = lines.indexOf(marker);
    if (from < 0)
        return false;
    for (qsizetype i = from + 1; i < lines.size(); ++i) {
        // Either a fresh first-page listing or a listing that keeps the current rows counts as a
        // reload. Only lines after the marker are checked.
        if (lines.at(i).startsWith(QStringLiteral("DEBUG: Loading initial set of profile files")) ||
            lines.at(i).startsWith(QStringLiteral("DEBUG: Loading profile files without clearing")))
            return true;
    }
    return false;
}

// Looks for a plain GET of the listing path after `index`. With `index` at -1 the whole record is
// searched. The path must equal "/v1/files" exactly, so per-file DELETE paths never match.
bool hasAccountListingAfter(const QList<TestServer::Request> &requests, qsizetype index)
{
    for (qsizetype i = index + 1; i < requests.size(); ++i) {
        if (requests.at(i).method == QLatin1String("GET") && requests.at(i).path == QLatin1String("/v1/files"))
            return true;
    }
    return false;
}

} // namespace

// Each private slot is one test case. A `_data` slot feeds its namesake one row at a time through
// QFETCH.
class FlowsDeleteTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function. Clearing the hooks keeps a queued
    // confirmation answer from one test out of the next.
    void init() { FlowDialogHooks::clear(); }

    void confirmation_data();
    void confirmation();
    void deleteSelectedFiles_sendsBatchesOf200AndReportsEvery50();
    void overlay_showsFiguresUntilTheLastAnswer_data();
    void overlay_showsFiguresUntilTheLastAnswer();
    void cancelDeletion_drainsTheBatchInFlight_data();
    void cancelDeletion_drainsTheBatchInFlight();
    void deleteSelectedFiles_allFailing_keepsSelectionAndReloadsOnce();
    void runEnd_tableShowsWhatIsLeft_data();
    void runEnd_tableShowsWhatIsLeft();
    void deleteSelectedFiles_storeDeselectedWhileConfirming_sendsNothing();
    void overlay_isReadableAndEscapeCancels();
};

// Columns: how many files are selected, the key pressed on the dialog, the expected question text
// (singular or plural), and how many DELETE requests should follow.
void FlowsDeleteTest::confirmation_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("deletes");

    QTest::newRow("one file, Escape cancels")
        << 1 << int(Qt::Key_Escape)
        << QStringLiteral("Are you sure you want to delete 1 selected file? This action cannot be undone.") << 0;
    QTest::newRow("two files, Escape cancels")
        << 2 << int(Qt::Key_Escape)
        << QStringLiteral("Are you sure you want to delete 2 selected files? This action cannot be undone.") << 0;
    QTest::newRow("two files, Return deletes")
        << 2 << int(Qt::Key_Return)
        << QStringLiteral("Are you sure you want to delete 2 selected files? This action cannot be undone.") << 2;
}

void FlowsDeleteTest::confirmation()
{
    QFETCH(int, count);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, deletes);

    // Three files exist, and the first `count` of them are selected. Because the selection is
    // always smaller than or equal to the listing, the ids are real files.
    FlowsBench bench(generatedAccountSeed(3));
    QVERIFY2(bench.waitUntilReady(), qPrintable(bench.fixture.errorString()));
    bench.fixture.vm->setIsProfileFilesSelected(true);
    bench.host.show();
    const QStringList all = bench.accountFileIds();
    bench.selection = QSet<QString>(all.cbegin(), all.cbegin() + count);
    BatchDeleteFlow &flow = bench.flows->batchDelete();
    // The spy is attached before the request so a run that ends quickly is not missed.
    QSignalSpy ended(&flow, &BatchDeleteFlow::runEnded);

    flow.requestDeleteConfirmation();
    // The dialog exists as soon as the request returns. While it is open, `showDeleteConfirmation`
    // reports true.
    QMessageBox *box = flow.confirmationDialog();
    QVERIFY(box);
    QVERIFY(flow.showDeleteConfirmation());
    QCOMPARE(box->windowTitle(), QStringLiteral("Delete Selected Files"));
    QCOMPARE(box->text(), text);
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QStringList buttons;
    for (QAbstractButton *button : box->buttons())
        buttons.append(button->accessibleName());
    // Sorting makes the check independent of the order in which the platform lays out dialog
    // buttons.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Delete")}));

    // The key is sent only once the box is shown, so it reaches the live dialog.
    QTRY_VERIFY(box->isVisible());
    QTest::keyClick(box, Qt::Key(key));
    QTRY_VERIFY(!flow.confirmationDialog());
    QVERIFY(!flow.showDeleteConfirmation());
    // Only the Return row starts a run. Escape rows send nothing, so no wait is needed before
    // counting DELETEs.
    if (deletes > 0)
        QVERIFY(ended.wait(20000));
    QCOMPARE(bench.requestsWithMethod(QStringLiteral("DELETE")).size(), deletes);
    QCOMPARE(flow.isDeletingFiles(), false);
}

void FlowsDeleteTest::deleteSelectedFiles_sendsBatchesOf200AndReportsEvery50()
{
    // 460 files with 450 selected leaves ten untouched files to prove the run deletes only the
    // selection. The 450 split into batches of 200, 200 and 50.
    FlowsBench bench(generatedAccountSeed(460));
    QVERIFY2(bench.waitUntilReady(), qPrintable(bench.fixture.errorString()));
    QVERIFY(bench.fixture.server.setFaults(latency(5, 30)));
    bench.fixture.vm->setIsProfileFilesSelected(true);
    const QStringList all = bench.accountFileIds();
    QCOMPARE(all.size(), 460);
    bench.selection = QSet<QString>(all.cbegin(), all.cbegin() + 450);

    BatchDeleteFlow &flow = bench.flows->batchDelete();
    FlowProgressOverlay &overlay = bench.flows->progressOverlay();
    QList<int> remaining;
    QStringList overlayTexts;
    // Records the label only while the overlay is visible and only when the text differs from the
    // last entry, so repeated signals with the same figure collapse into one entry.
    const auto recordOverlay = [&] {
        if (!overlay.isHidden() && (overlayTexts.isEmpty() || overlayTexts.last() != overlay.progressLabel()->text()))
            overlayTexts.append(overlay.progressLabel()->text());
    };
    connect(&flow, &BatchDeleteFlow::progressChanged, &flow, [&] {
        remaining.append(flow.remainingFilesToDelete());
        recordOverlay();
    });
    // Also sampling on the deleting-state change captures the overlay's first and last texts, not
    // just the progress steps.
    connect(&flow, &BatchDeleteFlow::isDeletingFilesChanged, &flow, recordOverlay);
    QList<int> processedAtBatch;
    QSignalSpy cleared(&flow, &BatchDeleteFlow::clearSelectionRequested);
    QSignalSpy ended(&flow, &BatchDeleteFlow::runEnded);
    LogCapture log;

    FlowDialogHooks::setNextConfirmationAnswer(QMessageBox::Yes);
    flow.requestDeleteConfirmation();
    // The hook answers the confirmation, but the run is awaited rather than assumed to exist the
    // moment the request returns.
    QTRY_VERIFY(flow.currentRun());
    DeleteBatchRunner *run = flow.currentRun();
    QVERIFY(flow.isDeletingFiles());
    QVERIFY(!overlay.isHidden());
    // Connected after the run started, so the first batch has already gone out. Only the second
    // and third batches are recorded, which is why two values are expected.
    connect(run, &DeleteBatchRunner::batchSent, run, [&] { processedAtBatch.append(run->processed()); });
    QVERIFY(ended.wait(60000));

    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Starting deletion")),
             QStringList{QStringLiteral("DEBUG: Starting deletion of 450 profile files")});
    // 450 selected: 200 sent leaves 250, another 200 leaves 50, and the final 50 leaves 0.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Processing batch")),
             (QStringList{QStringLiteral("DEBUG: Processing batch of 200 files, 250 files remaining"),
                          QStringLiteral("DEBUG: Processing batch of 200 files, 50 files remaining"),
                          QStringLiteral("DEBUG: Processing batch of 50 files, 0 files remaining")}));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Deleted ")),
             expectedDeletedLines(450, QStringLiteral("profile files")));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: All batches processed")),
             QStringList{QStringLiteral("DEBUG: All batches processed. Total: 450/450, Success: 450")});
    // The next batch leaves only once every answer of the previous one was counted.
    QCOMPARE(processedAtBatch, (QList<int>{200, 400}));
    // Ten values: the starting 450, then one per 50 answers down to 0.
    QCOMPARE(remaining, (QList<int>{450, 400, 350, 300, 250, 200, 150, 100, 50, 0}));
    // The first sample is taken before any answer arrives. The second appears after the first 50
    // answers, and the last is the finalizing text shown once the figure reaches 0.
    QCOMPARE(overlayTexts.first(), QStringLiteral("Deleting 450 of 450 files..."));
    QCOMPARE(overlayTexts.at(1), QStringLiteral("Deleting 400 of 450 files..."));
    QCOMPARE(overlayTexts.last(), QStringLiteral("Finalizing deletion..."));

    const QList<TestServer::Request> requests = bench.fixture.requests();
    QSet<QString> deleted;
    for (const TestServer::Request &request : requests) {
        if (request.method != QLatin1String("DELETE"))
            continue;
        QVERIFY(request.path.startsWith(QStringLiteral("/v1/files/")));
        // Strips the ten-character "/v1/files/" prefix to get the file id.
        const QString id = request.path.mid(10);
        QVERIFY2(bench.selection.contains(id), qPrintable(id));
        // Each selected id must be deleted once and only once; any repeat fails here.
        QVERIFY2(!deleted.contains(id), qPrintable(id));
        deleted.insert(id);
    }
    QCOMPARE(deleted, bench.selection);
    // The ten unselected files survive, in their original order.
    QCOMPARE(bench.accountFileIds(), all.mid(450));
    QVERIFY(reloadedAfter(log, QStringLiteral("DEBUG: All batches processed. Total: 450/450, Success: 450")));
    // The reload request may arrive after `runEnded`, so the fresh record is polled. The index of
    // the last DELETE comes from the snapshot taken above.
    QTRY_VERIFY(hasAccountListingAfter(bench.fixture.requests(), lastIndexOf(requests, QStringLiteral("DELETE"))));
    // A fully successful run asks the host to clear its selection exactly once.
    QCOMPARE(cleared.size(), 1);
    QVERIFY(!flow.isDeletingFiles());
    QVERIFY(overlay.isHidden());
    // The flow is ready for a new run once this one has finished.
    QVERIFY(flow.canStartDeletion());
}

void FlowsDeleteTest::overlay_showsFiguresUntilTheLastAnswer_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("texts");

    // A single file shows a figure-less label, and the completed label stays hidden (empty after
    // the bar).
    QTest::newRow("one file") << 1 << QStringList{QStringLiteral("Deleting file...|")};
    // The last answer sets the figure to 0 ("Finalizing") and the run ends in the same turn.
    QTest::newRow("thirty files") << 30
                                  << QStringList{QStringLiteral("Deleting 30 of 30 files...|0/30 completed"),
                                                 QStringLiteral("Finalizing deletion...|")};
}

void FlowsDeleteTest::overlay_showsFiguresUntilTheLastAnswer()
{
    QFETCH(int, count);
    QFETCH(QStringList, texts);

    // Every file is selected, so the totals equal `count`.
    FlowsBench bench(generatedAccountSeed(count));
    QVERIFY2(bench.waitUntilReady(), qPrintable(bench.fixture.errorString()));
    QVERIFY(bench.fixture.server.setFaults(latency(5, 20)));
    bench.fixture.vm->setIsProfileFilesSelected(true);
    const QStringList all = bench.accountFileIds();
    bench.selection = QSet<QString>(all.cbegin(), all.cend());

    BatchDeleteFlow &flow = bench.flows->batchDelete();
    FlowProgressOverlay &overlay = bench.flows->progressOverlay();
    QStringList seen;
    const auto record = [&] {
        if (overlay.isHidden())
            return;
        // Joins the progress label and, when shown, the completed label with a bar, so one string
        // captures both. For 30 files the first sample is "Deleting 30 of 30 files...|0/30
        // completed".
        const QString text = overlay.progressLabel()->text() + QLatin1Char('|') +
                             (overlay.completedLabel()->isHidden() ? QString() : overlay.completedLabel()->text());
        if (seen.isEmpty() || seen.last() != text)
            seen.append(text);
        // Whenever the overlay is visible, its cancel button must be too.
        QVERIFY(!overlay.cancelButton()->isHidden());
    };
    connect(&flow, &BatchDeleteFlow::progressChanged, &flow, record);
    connect(&flow, &BatchDeleteFlow::isDeletingFilesChanged, &flow, record);
    QSignalSpy ended(&flow, &BatchDeleteFlow::runEnded);

    // Starts the run directly, skipping the confirmation dialog.
    flow.deleteSelectedFiles();
    QVERIFY(ended.wait(20000));
    QCOMPARE(seen, texts);
    QVERIFY(overlay.isHidden());
    QCOMPARE(flow.totalFilesToDelete(), count);
    QCOMPARE(flow.remainingFilesToDelete(), 0);
}

void FlowsDeleteTest::cancelDeletion_drainsTheBatchInFlight_data()
{
    QTest::addColumn<int>("cancelInBatch");
    QTest::addColumn<int>("expectedDeletes");
    QTest::addColumn<bool>("endsNormally");

    // Cancelling during the first batch drains only its 200 deletes. Cancelling during the third
    // lets all 450 finish, so the run ends as a normal completion.
    QTest::newRow("during the first of three") << 1 << 200 << false;
    QTest::newRow("during the last") << 3 << 450 << true;
}

void FlowsDeleteTest::cancelDeletion_drainsTheBatchInFlight()
{
    QFETCH(int, cancelInBatch);
    QFETCH(int, expectedDeletes);
    QFETCH(bool, endsNormally);

    FlowsBench bench(generatedAccountSeed(450));
    QVERIFY2(bench.waitUntilReady(), qPrintable(bench.fixture.errorString()));
    // Slow enough answers that the cancel lands while the batch is in flight.
    QVERIFY(bench.fixture.server.setFaults(latency(150, 50)));
    bench.fixture.vm->setIsProfileFilesSelected(true);
    const QStringList all = bench.accountFileIds();
    bench.selection = QSet<QString>(all.cbegin(), all.cend());

    BatchDeleteFlow &flow = bench.flows->batchDelete();
    QSignalSpy cleared(&flow, &BatchDeleteFlow::clearSelectionRequested);
    QSignalSpy ended(&flow, &BatchDeleteFlow::runEnded);
    LogCapture log;

    flow.deleteSelectedFiles();
    // The run is created synchronously by `deleteSelectedFiles`, and its first batch is already
    // sent.
    DeleteBatchRunner *run = flow.currentRun();
    QVERIFY(run);
    // Starts at 1 because the first batch left before the `batchSent` connection was made. The
    // second and third emissions raise the count to 2 and 3.
    int batches = 1;
    bool cancelled = false;
    int processedAtEnd = -1;
    // Captures how many answers the runner counted when it ended, cancelled or not.
    connect(run, &DeleteBatchRunner::ended, run, [&] { processedAtEnd = run->processed(); });
    // After a cancel, the flow reports not deleting and hides the overlay. Until the in-flight
    // batch drains, though, it refuses both a confirmation and a new run, and the current run
    // object stays the same.
    const auto cancelNow = [&] {
        flow.cancelDeletion();
        cancelled = true;
        QVERIFY(!flow.isDeletingFiles());
        QVERIFY(bench.flows->progressOverlay().isHidden());
        // Draining: neither the delete request nor a new run may start.
        QVERIFY(!flow.canStartDeletion());
        flow.requestDeleteConfirmation();
        QVERIFY(!flow.confirmationDialog());
        flow.deleteSelectedFiles();
        QCOMPARE(flow.currentRun(), run);
    };
    connect(run, &DeleteBatchRunner::batchSent, &flow, [&] {
        // The cancel is queued so it runs after the runner's signal returns rather than inside its
        // emission.
        if (++batches == cancelInBatch)
            QMetaObject::invokeMethod(&flow, cancelNow, Qt::QueuedConnection);
    });
    // The first batch is already in flight here, so cancelling at once exercises the first-batch
    // row.
    if (cancelInBatch == 1)
        cancelNow();

    QVERIFY(ended.wait(60000));
    QVERIFY(cancelled);
    // Once the drained run has ended, a new deletion may start.
    QVERIFY(flow.canStartDeletion());
    QCOMPARE(processedAtEnd, expectedDeletes);
    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: User cancelled deletion process")));

    const QList<TestServer::Request> requests = bench.fixture.requests();
    QCOMPARE(bench.requestsWithMethod(QStringLiteral("DELETE")).size(), expectedDeletes);
    const QStringList finalLines = log.linesStartingWith(QStringLiteral("DEBUG: All batches processed"));
    // A cancel that lands during the final batch leaves nothing to stop. The run logs its normal
    // summary, reloads, and clears the selection once.
    if (endsNormally) {
        QCOMPARE(finalLines, QStringList{QStringLiteral("DEBUG: All batches processed. Total: 450/450, Success: 450")});
        QVERIFY(reloadedAfter(log, finalLines.first()));
        QTRY_VERIFY(hasAccountListingAfter(bench.fixture.requests(), lastIndexOf(requests, QStringLiteral("DELETE"))));
        QCOMPARE(cleared.size(), 1);
    } else {
        QVERIFY(finalLines.isEmpty());
        QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: No more files")),
                 QStringList{QStringLiteral("DEBUG: No more files to process or deletion cancelled")});
        // The drained run's deletions still leave the table: the list is read again once.
        QVERIFY(reloadedAfter(log, QStringLiteral("DEBUG: No more files to process or deletion cancelled")));
        QCOMPARE(cleared.size(), 0);
        // 450 minus the 200 drained deletes.
        QCOMPARE(bench.accountFileIds().size(), 250);
    }
}

void FlowsDeleteTest::deleteSelectedFiles_allFailing_keepsSelectionAndReloadsOnce()
{
    FlowsBench bench(generatedAccountSeed(60));
    QVERIFY2(bench.waitUntilReady(), qPrintable(bench.fixture.errorString()));
    // One attempt per request here: what is looked at is how a single answer is handled; retries
    // have their own tests.
    bench.fixture.vm->httpClient().setMaxRetries(0);
    // Every DELETE under the files path is answered with status 500, so no file can be removed.
    QVERIFY(bench.fixture.server.setFaults(QJsonObject{
        {QStringLiteral("rules"), QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("DELETE")},
                                                         {QStringLiteral("path"), QStringLiteral("/v1/files/*")},
                                                         {QStringLiteral("fault"), QStringLiteral("status")},
                                                         {QStringLiteral("status"), 500}}}}}));
    bench.fixture.vm->setIsProfileFilesSelected(true);
    const QStringList all = bench.accountFileIds();
    bench.selection = QSet<QString>(all.cbegin(), all.cend());

    BatchDeleteFlow &flow = bench.flows->batchDelete();
    QSignalSpy cleared(&flow, &BatchDeleteFlow::clearSelectionRequested);
    QSignalSpy ended(&flow, &BatchDeleteFlow::runEnded);
    LogCapture log;
    flow.deleteSelectedFiles();
    QVERIFY(ended.wait(20000));

    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: All batches processed")),
             QStringList{QStringLiteral("DEBUG: All batches processed. Total: 60/60, Success: 0")});
    QCOMPARE(bench.requestsWithMethod(QStringLiteral("DELETE")).size(), 60);
    QVERIFY(reloadedAfter(log, QStringLiteral("DEBUG: All batches processed. Total: 60/60, Success: 0")));
    // A single first-page listing since capture began shows the failed run reloaded exactly once.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Loading initial set of profile files")).size(), 1);
    // Nothing was deleted, so the selection is kept and no clear is requested.
    QCOMPARE(cleared.size(), 0);
    QCOMPARE(bench.accountFileIds().size(), 60);
    QVERIFY(!flow.isDeletingFiles());
    QVERIFY(bench.flows->progressOverlay().isHidden());
}

void FlowsDeleteTest::deleteSelectedFiles_storeDeselectedWhileConfirming_sendsNothing()
{
    FlowsBench bench(generatedAccountSeed(4, 1));
    QVERIFY2(bench.waitUntilReady(), qPrintable(bench.fixture.errorString()));
    ViewModel &vm = *bench.fixture.vm;
    // Switches to store mode, where the flow targets the selected vector store rather than account
    // files.
    vm.setIsProfileFilesSelected(false);
    bench.fixture.selectStore(QStringLiteral("vs_gone"), bench.profile);
    // Ids chosen directly. With no store left, no request for them is expected at all.
    bench.selection = {QStringLiteral("file-a"), QStringLiteral("file-b")};
    bench.host.show();

    BatchDeleteFlow &flow = bench.flows->batchDelete();
    QSignalSpy deleting(&flow, &BatchDeleteFlow::isDeletingFilesChanged);
    LogCapture log;
    flow.requestDeleteConfirmation();
    QMessageBox *box = flow.confirmationDialog();
    QVERIFY(box);
    // The store vanishes while the dialog is still open.
    vm.setSelectedVectorStore(std::nullopt);
    QPushButton *remove = nullptr;
    // In store mode, the confirming button is looked up by its "Remove" label.
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == QLatin1String("Remove"))
            remove = qobject_cast<QPushButton *>(button);
    }
    QVERIFY(remove);
    remove->click();

    // The flow flips to deleting and straight back when it finds no target, without creating a
    // run.
    QCOMPARE(deleting.size(), 2);
    QCOMPARE(deleting.at(0).at(0).toBool(), true);
    QCOMPARE(deleting.at(1).at(0).toBool(), false);
    QVERIFY(!flow.currentRun());
    QVERIFY(log.linesStartingWith(QStringLiteral("DEBUG: Starting deletion")).isEmpty());
    QVERIFY(bench.requestsWithMethod(QStringLiteral("DELETE")).isEmpty());
}

void FlowsDeleteTest::overlay_isReadableAndEscapeCancels()
{
    FlowsBench bench(generatedAccountSeed(300));
    QVERIFY2(bench.waitUntilReady(), qPrintable(bench.fixture.errorString()));
    QVERIFY(bench.fixture.server.setFaults(latency(150, 50)));
    bench.fixture.vm->setIsProfileFilesSelected(true);
    const QStringList all = bench.accountFileIds();
    bench.selection = QSet<QString>(all.cbegin(), all.cend());
    // A focusable widget under the overlay, used to check that Tab cannot leave the overlay.
    auto *beneath = new QPushButton(QStringLiteral("Beneath"), &bench.host);
    beneath->setGeometry(10, 10, 100, 30);
    bench.host.show();
    // Focus and key events need the window actually exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&bench.host));

    BatchDeleteFlow &flow = bench.flows->batchDelete();
    FlowProgressOverlay &overlay = bench.flows->progressOverlay();
    QSignalSpy ended(&flow, &BatchDeleteFlow::runEnded);
    flow.deleteSelectedFiles();
    QVERIFY(!overlay.isHidden());
    // The overlay covers the whole host, hiding the button beneath it.
    QCOMPARE(overlay.geometry(), bench.host.rect());

    // The cancel button must present itself to assistive tools as a button named "Cancel", and the
    // label must expose its figures as its name.
    QAccessibleInterface *cancel = QAccessible::queryAccessibleInterface(overlay.cancelButton());
    QVERIFY(cancel);
    QCOMPARE(cancel->role(), QAccessible::Button);
    QCOMPARE(cancel->text(QAccessible::Name), QStringLiteral("Cancel"));
    QAccessibleInterface *text = QAccessible::queryAccessibleInterface(overlay.progressLabel());
    QCOMPARE(text->text(QAccessible::Name), QStringLiteral("Deleting 300 of 300 files..."));

    // Keys stay on the veil: Tab does not reach the button beneath it, Escape cancels.
    QTRY_VERIFY(overlay.cancelButton()->hasFocus());
    // Tab must keep focus on the cancel button rather than reach the covered button.
    QTest::keyClick(overlay.cancelButton(), Qt::Key_Tab);
    QVERIFY(!beneath->hasFocus());
    QVERIFY(overlay.cancelButton()->hasFocus());
    // Escape cancels synchronously: the deleting state and the overlay drop before the key call
    // returns.
    QTest::keyClick(overlay.cancelButton(), Qt::Key_Escape);
    QVERIFY(!flow.isDeletingFiles());
    QVERIFY(overlay.isHidden());
    QVERIFY(ended.wait(20000));
    // The cancel landed during the first batch, so only its 200 deletes drain.
    QCOMPARE(bench.requestsWithMethod(QStringLiteral("DELETE")).size(), 200);
}

void FlowsDeleteTest::runEnd_tableShowsWhatIsLeft_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("finished with refusals") << false;
    QTest::newRow("cancelled in the first batch") << true;
}

// The real table over the view model: after a run, deleted rows are gone, the selection holds only
// what is still listed (refused files stay selected), and a second Delete sends only those.
void FlowsDeleteTest::runEnd_tableShowsWhatIsLeft()
{
    QFETCH(bool, cancel);
    // 450 files give three batches, so a first-batch cancel leaves 250. The 20-file run finishes
    // in one batch.
    const int count = cancel ? 450 : 20;
    FlowsBench bench(generatedAccountSeed(count));
    QVERIFY2(bench.waitUntilReady(), qPrintable(bench.fixture.errorString()));
    ViewModel &vm = *bench.fixture.vm;
    const QStringList all = bench.accountFileIds();
    // Files at positions 5, 6 and 7 are refused with 403, leaving 3 of 20 after the run. The
    // cancel row refuses nothing.
    const QStringList refused = cancel ? QStringList() : all.mid(5, 3);
    QJsonArray rules;
    for (const QString &id : refused) {
        rules.append(QJsonObject{{QStringLiteral("method"), QStringLiteral("DELETE")},
                                 {QStringLiteral("path"), QStringLiteral("/v1/files/") + id},
                                 {QStringLiteral("fault"), QStringLiteral("status")},
                                 {QStringLiteral("status"), 403}});
    }
    QJsonObject faults{{QStringLiteral("rules"), rules}};
    // Latency only matters for the cancel row, where the first batch must still be in flight when
    // the cancel arrives.
    if (cancel) {
        faults.insert(QStringLiteral("latency_ms"), 150);
        faults.insert(QStringLiteral("latency_jitter_ms"), 50);
    }
    QVERIFY(bench.fixture.server.setFaults(faults));

    QWidget window;
    window.resize(900, 600);
    auto *table = new ColumnFileView(vm, &window);
    table->resize(900, 600);
    vm.setIsProfileFilesSelected(true);
    vm.fetchProfileFiles(bench.profile.id, false);
    // Waits until the table lists every file, so that select-all covers all of them.
    QTRY_COMPARE_WITH_TIMEOUT(table->sortedFileIds().size(), count, 10000);
    window.show();
    table->selectAllFiles();

    BatchDeleteFlow &flow = table->flows().batchDelete();
    QSignalSpy ended(&flow, &BatchDeleteFlow::runEnded);
    // Consumed by the confirmation that `requestDelete` opens.
    FlowDialogHooks::setNextConfirmationAnswer(QMessageBox::Ok);
    table->requestDelete();
    if (cancel) {
        // The cancel goes in as soon as the run is deleting, during its first batch.
        QTRY_VERIFY(flow.isDeletingFiles());
        flow.cancelDeletion();
    }
    QVERIFY(ended.wait(60000));
    // The run's reload must finish before the table and selection are compared.
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoadingProfileFiles(), 10000);

    const QStringList left = bench.accountFileIds();
    // 250 after the cancel; 20 minus 17 deletions leaves the 3 refused files.
    QCOMPARE(left.size(), cancel ? 250 : 3);
    QStringList shown = table->sortedFileIds();
    shown.sort();
    QStringList expected = left;
    expected.sort();
    QCOMPARE(shown, expected);
    const QSet<QString> leftSet(left.cbegin(), left.cend());
    // The selection shrinks to exactly the surviving rows, whether they were refused or never
    // sent.
    QCOMPARE(table->selectedFileIds(), leftSet);
    QCOMPARE(table->toolbar()->selectionLabel()->text(), QStringLiteral("%1 selected").arg(left.size()));

    if (!cancel) {
        // Deleting again names only what is left.
        bench.fixture.server.resetRecord();
        QVERIFY(bench.fixture.server.setFaults(QJsonObject{}));
        FlowDialogHooks::setNextConfirmationAnswer(QMessageBox::Ok);
        table->requestDelete();
        // The same spy waits for this second run's end.
        QVERIFY(ended.wait(20000));
        QStringList sent;
        for (const TestServer::Request &request : bench.requestsWithMethod(QStringLiteral("DELETE")))
            sent.append(request.path.mid(QStringLiteral("/v1/files/").size()));
        sent.sort();
        QStringList refusedSorted = refused;
        refusedSorted.sort();
        // The second run names only the previously refused files.
        QCOMPARE(sent, refusedSorted);
        // A fully successful second run empties the selection.
        QTRY_VERIFY(table->selectedFileIds().isEmpty());
    }
}

// Generates the test program's `main`, which runs each private slot once per data row.
QTEST_MAIN(FlowsDeleteTest)
#include "flows_delete.moc"

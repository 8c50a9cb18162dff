// The summary bar a batch leaves in the window: its text, Show Details with every failure and the
// service's reason, Retry Failed bound to the first run's profile, the success bar that closes
// itself and a cancelled run; against the test server with its refused deletions.

#include "ServiceFixture.h"
#include "app/MainWindow.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/browser/flows/AddToVectorStoreFlow.h"
#include "ui/browser/flows/BatchDeleteFlow.h"
#include "ui/browser/flows/FileBrowserFlows.h"
#include "ui/browser/flows/FlowDialogHooks.h"
#include "ui/common/MessageBar.h"
#include "ui/common/MessageBarStack.h"
#include "ui/window/BatchDetailsDialog.h"
#include "ui/window/MainContent.h"
#include "ui/window/WindowTitleManager.h"
#include "viewmodel/BatchOutcome.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <algorithm>

namespace {

// firstKey's account holds the seeded files. secondKey's account starts empty and serves only as
// somewhere to switch to.
const QString firstKey = QStringLiteral("sk-summary-first");
const QString secondKey = QStringLiteral("sk-summary-second");

// Pads the number to at least two digits, so fileId(3) gives "file-03" and fileId(15) gives
// "file-15". Up to 99 these ids sort in numeric order.
QString fileId(int i)
{
    return QStringLiteral("file-%1").arg(i, 2, 10, QLatin1Char('0'));
}

// Seeds the first account with count files named doc-NN.txt, each with a size of 100 + i bytes and
// a creation time that grows with i. The second account gets no files. Faults are added only when
// given.
QJsonObject seedWithFiles(int count, const QJsonObject &faults = {})
{
    QJsonArray files;
    for (int i = 0; i < count; ++i)
        files.append(QJsonObject{{"id", fileId(i)},
                                 {"filename", QStringLiteral("doc-%1.txt").arg(i, 2, 10, QLatin1Char('0'))},
                                 {"bytes", 100 + i},
                                 {"purpose", "assistants"},
                                 {"created_at", 1700000000 + i}});
    QJsonObject seed{
        {"accounts", QJsonArray{QJsonObject{{"key", firstKey}, {"files", files}}, QJsonObject{{"key", secondKey}}}}};
    if (!faults.isEmpty())
        seed.insert("faults", faults);
    return seed;
}

// Builds a fault that makes the server refuse to delete the listed ids. The tests expect the
// refusal reason to read "You are not allowed to delete file '<id>'."
QJsonObject refusing(const QStringList &ids)
{
    return QJsonObject{{"refuse_deletion", QJsonObject{{"file_ids", QJsonArray::fromStringList(ids)}}}};
}

// Lists the action buttons in their order, with the Dismiss button always last.
QStringList buttonTexts(const MessageBar *bar)
{
    QStringList texts;
    for (const QPushButton *button : bar->actionButtons())
        texts.append(button->text());
    texts.append(bar->dismissButton()->text());
    return texts;
}

// Searches only the action buttons, so Dismiss is never found here. Returns nullptr when no button
// has the given text.
QPushButton *buttonOf(const MessageBar *bar, const QString &text)
{
    for (QPushButton *button : bar->actionButtons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// A window on the first profile's account files, all of them listed.
class SummaryBench final
{
public:
    // If the fixture is not ready, the bench gets no profiles and no window. listed() then returns
    // false, and the test reports the fixture's errorString.
    explicit SummaryBench(const QJsonObject &seed) : fixture(seed)
    {
        if (!fixture.isReady())
            return;
        first = fixture.addProfile(QStringLiteral("First"), firstKey);
        second = fixture.addProfile(QStringLiteral("Second"), secondKey);
        fixture.select(first);
        fixture.vm->setIsProfileFilesSelected(true);
        window = std::make_unique<MainWindow>(*fixture.vm, WindowTitleManager::instance());
        window->show();
    }

    // Fetches the first profile's files and waits up to 10 s until exactly count of them are
    // listed.
    bool listed(int count)
    {
        if (!fixture.isReady())
            return false;
        fixture.vm->fetchProfileFiles(first.id, false);
        return QTest::qWaitFor([&] { return fixture.vm->profileFiles().size() == count; }, 10000);
    }

    BatchDeleteFlow &deletion() const { return window->fileView()->flows().batchDelete(); }
    // Returns the bar the window shows under the key "batch", or null while none is shown or after
    // it has closed.
    MessageBar *batchBar() const { return window->mainContent()->messageBars()->bar(QStringLiteral("batch")); }

    // Confirms the deletion of `ids` from the account, as the Delete button and its dialog do.
    void deleteFromAccount(const QStringList &ids)
    {
        // The selection provider hands the flow exactly these ids. The hook answers Ok to the next
        // confirmation, so requestAccountDeleteConfirmation goes ahead without a dialog waiting
        // for input.
        deletion().setSelectionProvider([ids] { return QSet<QString>(ids.cbegin(), ids.cend()); });
        FlowDialogHooks::setNextConfirmationAnswer(QMessageBox::Ok);
        deletion().requestAccountDeleteConfirmation();
    }

    // Returns the sorted paths of every recorded DELETE. The authorizations are appended in
    // request order and are not sorted, so they line up with the paths only by count.
    QStringList deletedPaths(QStringList *authorizations = nullptr)
    {
        QStringList paths;
        for (const TestServer::Request &request : fixture.requests()) {
            if (request.method != QLatin1String("DELETE"))
                continue;
            paths.append(request.path);
            if (authorizations)
                authorizations->append(QString::fromLatin1(request.header("Authorization")));
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Members are destroyed in reverse order, so the window, which was built on fixture.vm, goes
    // before the fixture.
    ServiceFixture fixture;
    ApiProfile first;
    ApiProfile second;
    std::unique_ptr<MainWindow> window;
};

} // namespace

class WindowBatchSummaryTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Clears any confirmation answer a previous test left in FlowDialogHooks.
    void init() { FlowDialogHooks::clear(); }

    void summaryText_readsNaturally_data();
    void summaryText_readsNaturally();
    void refusedDeletions_summaryDetailsAndRetryWithTheFirstKey();
    void cleanRun_showsASuccessBarThatClosesItself();
    void cancelledRun_saysSo();
    void failedAdds_retryAddsTheFailedFilesToTheSameStore();
};

void WindowBatchSummaryTest::summaryText_readsNaturally_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("succeeded");
    QTest::addColumn<int>("failed");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("text");
    // The kinds are stored as ints so they fit in a data column, and are cast back in the test.
    const int deletion = int(BatchOutcome::Kind::deletion);
    const int removal = int(BatchOutcome::Kind::removal);
    const int upload = int(BatchOutcome::Kind::upload);
    const int add = int(BatchOutcome::Kind::addToStore);
    // With the en_US locale used below, 1990 and 2000 are printed with a thousands separator as
    // 1,990 and 2,000.
    QTest::newRow("deletion with failures, grouped") << deletion << 2000 << 1990 << 10 << false << QString()
                                                     << QStringLiteral("Deleted 1,990 of 2,000 files. 10 failed.");
    QTest::newRow("deletion, clean") << deletion << 20 << 20 << 0 << false << QString()
                                     << QStringLiteral("Deleted 20 files.");
    QTest::newRow("one file") << deletion << 1 << 1 << 0 << false << QString() << QStringLiteral("Deleted 1 file.");
    QTest::newRow("deletion cancelled") << deletion << 700 << 250 << 0 << true << QString()
                                        << QStringLiteral("Deletion cancelled: deleted 250 of 700 files.");
    QTest::newRow("removal with failures") << removal << 4 << 3 << 1 << false << QStringLiteral("Research")
                                           << QStringLiteral("Removed 3 of 4 files from \"Research\". 1 failed.");
    QTest::newRow("removal cancelled") << removal << 1200 << 200 << 0 << true << QStringLiteral("Research")
                                       << QStringLiteral("Removal cancelled: removed 200 of 1,200 files from "
                                                         "\"Research\".");
    QTest::newRow("upload with failures")
        << upload << 4 << 3 << 1 << false << QString() << QStringLiteral("Uploaded 3 of 4 files. 1 failed.");
    QTest::newRow("upload into a store") << upload << 2 << 2 << 0 << false << QStringLiteral("Research")
                                         << QStringLiteral("Uploaded 2 files to \"Research\".");
    QTest::newRow("upload cancelled") << upload << 5 << 2 << 0 << true << QString()
                                      << QStringLiteral("Upload cancelled: uploaded 2 of 5 files.");
    QTest::newRow("add with failures") << add << 4 << 3 << 1 << false << QStringLiteral("Research")
                                       << QStringLiteral("Added 3 of 4 files to \"Research\". 1 failed.");
    QTest::newRow("add, none succeeded") << add << 3 << 0 << 3 << false << QStringLiteral("Research")
                                         << QStringLiteral("Added 0 of 3 files to \"Research\". 3 failed.");
}

void WindowBatchSummaryTest::summaryText_readsNaturally()
{
    QFETCH(int, kind);
    QFETCH(int, total);
    QFETCH(int, succeeded);
    QFETCH(int, failed);
    QFETCH(bool, cancelled);
    QFETCH(QString, store);
    QFETCH(QString, text);
    BatchOutcome outcome;
    outcome.kind = BatchOutcome::Kind(kind);
    outcome.total = total;
    outcome.succeeded = succeeded;
    outcome.cancelled = cancelled;
    // A storeId is set only in the rows that name a store, so the other rows describe a run with
    // no store.
    outcome.storeId = store.isEmpty() ? QString() : QStringLiteral("vs_1");
    outcome.storeName = store;
    for (int i = 0; i < failed; ++i)
        outcome.failures.append(BatchFailure{fileId(i), {}, QStringLiteral("Refused"), {}});
    // Passing the locale explicitly keeps the digit grouping the same whatever the system locale
    // is.
    QCOMPARE(outcome.summaryText(QLocale(QLocale::English, QLocale::UnitedStates)), text);
}

void WindowBatchSummaryTest::refusedDeletions_summaryDetailsAndRetryWithTheFirstKey()
{
    // Three of the twenty files are refused, so the run should report 17 of 20 deleted.
    const QStringList refused{fileId(3), fileId(8), fileId(15)};
    SummaryBench bench(seedWithFiles(20, refusing(refused)));
    QVERIFY2(bench.listed(20), qPrintable(bench.fixture.errorString()));
    QStringList all;
    for (int i = 0; i < 20; ++i)
        all.append(fileId(i));

    bench.deleteFromAccount(all);
    QTRY_VERIFY_WITH_TIMEOUT(bench.batchBar(), 20000);
    MessageBar *bar = bench.batchBar();
    QCOMPARE(bar->text(), QStringLiteral("Deleted 17 of 20 files. 3 failed."));
    QCOMPARE(bar->kind(), MessageBar::Kind::Warning);
    QCOMPARE(buttonTexts(bar),
             (QStringList{QStringLiteral("Show Details"), QStringLiteral("Retry Failed"), QStringLiteral("Dismiss")}));
    // An interval of 0 means the warning bar stays until the user dismisses it.
    QCOMPARE(bar->autoCloseInterval(), 0);

    // Show Details: each refused file by name and id with the service's own reason.
    QTest::mouseClick(buttonOf(bar, QStringLiteral("Show Details")), Qt::LeftButton);
    BatchDetailsDialog *details = bench.window->mainContent()->batchDetails();
    QVERIFY(details);
    QVERIFY(details->isVisible());
    QTableWidget *table = details->table();
    QCOMPARE(table->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const QString id = refused.at(row);
        // The rows follow the order of refused. id.mid(5) drops the "file-" prefix, so "file-08"
        // gives "08", which gives "doc-08.txt".
        QCOMPARE(table->item(row, 0)->text(), QStringLiteral("doc-%1.txt").arg(id.mid(5)));
        QCOMPARE(table->item(row, 1)->text(), id);
        QCOMPARE(table->item(row, 2)->text(), QStringLiteral("You are not allowed to delete file '%1'.").arg(id));
        QVERIFY(!(table->item(row, 2)->flags() & Qt::ItemIsEditable));
    }
    // The clipboard is set to something else first, so the comparison proves that Copy wrote the
    // text.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    QTest::mouseClick(details->copyButton(), Qt::LeftButton);
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied, details->text());
    QVERIFY(copied.startsWith(QStringLiteral("Deleted 17 of 20 files. 3 failed.\nName\tID\tReason\n")));
    QVERIFY(copied.contains(QStringLiteral("doc-08.txt\tfile-08\tYou are not allowed to delete file 'file-08'.\n")));
    // Copying leaves the dialog open, and the test closes it itself with reject.
    QVERIFY(details->isVisible());
    details->reject();

    // The user moves to the second account; the retry still belongs to the first.
    bench.fixture.select(bench.second);
    QTRY_COMPARE(bench.fixture.vm->apiKey(), secondKey);
    // On the retry only file-03 is refused again, which gives "Deleted 2 of 3 files. 1 failed."
    QVERIFY(bench.fixture.server.setFaults(refusing({fileId(3)})));
    QVERIFY(bench.fixture.server.resetRecord());
    // Waits until the flow can start another deletion before clicking Retry Failed.
    QTRY_VERIFY(bench.deletion().canStartDeletion());
    FlowDialogHooks::setNextConfirmationAnswer(QMessageBox::Ok);
    // The spy checks that the retry goes through the same confirmation as a first run, with a
    // first emission of true.
    QSignalSpy confirmation(&bench.deletion(), &BatchDeleteFlow::showDeleteConfirmationChanged);
    QTest::mouseClick(buttonOf(bar, QStringLiteral("Retry Failed")), Qt::LeftButton);
    // The same confirmation as a first run, for the failed files only.
    QVERIFY(!confirmation.isEmpty());
    QVERIFY(confirmation.first().first().toBool());
    const auto barText = [&bench] { return bench.batchBar() ? bench.batchBar()->text() : QString(); };
    QTRY_COMPARE_WITH_TIMEOUT(barText(), QStringLiteral("Deleted 2 of 3 files. 1 failed."), 20000);

    QStringList authorizations;
    // Since resetRecord, the only DELETEs are the three retried ids, and all three carry the first
    // profile's key even though the second profile is selected.
    QCOMPARE(bench.deletedPaths(&authorizations),
             (QStringList{QStringLiteral("/v1/files/file-03"), QStringLiteral("/v1/files/file-08"),
                          QStringLiteral("/v1/files/file-15")}));
    QCOMPARE(authorizations, QStringList(3, QStringLiteral("Bearer ") + firstKey));
}

// A clean run shows a Success bar with only Dismiss, and it closes itself after the default
// interval. The wait allows 5 s beyond that interval.
void WindowBatchSummaryTest::cleanRun_showsASuccessBarThatClosesItself()
{
    SummaryBench bench(seedWithFiles(5));
    QVERIFY2(bench.listed(5), qPrintable(bench.fixture.errorString()));
    bench.deleteFromAccount({fileId(0), fileId(1), fileId(2), fileId(3), fileId(4)});
    QTRY_VERIFY_WITH_TIMEOUT(bench.batchBar(), 20000);
    MessageBar *bar = bench.batchBar();
    QCOMPARE(bar->text(), QStringLiteral("Deleted 5 files."));
    QCOMPARE(bar->kind(), MessageBar::Kind::Success);
    QCOMPARE(buttonTexts(bar), QStringList{QStringLiteral("Dismiss")});
    QCOMPARE(bar->autoCloseInterval(), MessageBar::defaultAutoCloseMs);
    QSignalSpy closed(bar, &MessageBar::closed);
    QVERIFY(closed.wait(MessageBar::defaultAutoCloseMs + 5000));
    QTRY_VERIFY(!bench.batchBar());
    // The account on the server has no files left.
    QVERIFY(bench.fixture.server.accountState(firstKey).value("files").toArray().isEmpty());
}

void WindowBatchSummaryTest::cancelledRun_saysSo()
{
    // Slow answers keep the first batch of 200 in flight while the run is cancelled.
    const QJsonObject slow{
        {"rules", QJsonArray{QJsonObject{{"method", "DELETE"}, {"path", "/v1/files/*"}, {"latency_ms", 1500}}}}};
    // 250 files with a 1500 ms latency on every DELETE.
    SummaryBench bench(seedWithFiles(250, slow));
    QVERIFY2(bench.listed(250), qPrintable(bench.fixture.errorString()));
    QStringList all;
    for (int i = 0; i < 250; ++i)
        all.append(fileId(i));

    QSignalSpy deleting(&bench.deletion(), &BatchDeleteFlow::isDeletingFilesChanged);
    bench.deleteFromAccount(all);
    // Waits for the first change of the deleting state before cancelling, so the cancel lands
    // while the run is going.
    QVERIFY(deleting.wait(10000));
    QVERIFY(bench.deletion().isDeletingFiles());
    bench.deletion().cancelDeletion();

    QTRY_VERIFY_WITH_TIMEOUT(bench.batchBar(), 30000);
    MessageBar *bar = bench.batchBar();
    // The expected figures show the 200 requests already in flight still counted, while the
    // remaining 50 are never sent.
    QCOMPARE(bar->text(), QStringLiteral("Deletion cancelled: deleted 200 of 250 files."));
    QCOMPARE(bar->kind(), MessageBar::Kind::Information);
    QCOMPARE(buttonTexts(bar), QStringList{QStringLiteral("Dismiss")});
    QCOMPARE(bench.deletedPaths().size(), 200);
}

void WindowBatchSummaryTest::failedAdds_retryAddsTheFailedFilesToTheSameStore()
{
    // QJsonObject and QJsonArray are values, so the changed account has to be written back into
    // accounts and then into the seed. This step gives the first account a store named Research
    // with the id vs_research.
    QJsonObject seed = seedWithFiles(3);
    QJsonArray accounts = seed.value("accounts").toArray();
    QJsonObject first = accounts.at(0).toObject();
    first.insert("vector_stores", QJsonArray{QJsonObject{{"id", "vs_research"}, {"name", "Research"}}});
    accounts.replace(0, first);
    seed.insert("accounts", accounts);
    // The first attachment is refused, once.
    seed.insert("faults", QJsonObject{{"rules", QJsonArray{QJsonObject{{"method", "POST"},
                                                                       {"path", "/v1/vector_stores/*/files"},
                                                                       {"fault", "status"},
                                                                       {"status", 400},
                                                                       {"times", 1}}}}});
    SummaryBench bench(seed);
    QVERIFY2(bench.listed(3), qPrintable(bench.fixture.errorString()));
    bench.fixture.vm->fetchVectorStores(bench.first.id);
    QTRY_COMPARE(bench.fixture.vm->vectorStores().size(), 1);
    const VectorStore store = bench.fixture.vm->vectorStores().first();

    AddToVectorStoreFlow &flow = bench.window->fileView()->flows().addToVectorStore();
    // Adds all three listed files to that store, which is chosen by value from the fetched stores.
    flow.addFilesToVectorStore({fileId(0), fileId(1), fileId(2)}, FileType::profileFile, store);
    QTRY_VERIFY_WITH_TIMEOUT(bench.batchBar(), 20000);
    MessageBar *bar = bench.batchBar();
    QCOMPARE(bar->text(), QStringLiteral("Added 2 of 3 files to \"Research\". 1 failed."));
    QCOMPARE(buttonTexts(bar),
             (QStringList{QStringLiteral("Show Details"), QStringLiteral("Retry Failed"), QStringLiteral("Dismiss")}));
    QTest::mouseClick(buttonOf(bar, QStringLiteral("Show Details")), Qt::LeftButton);
    QVERIFY(bench.window->mainContent()->batchDetails());
    QTableWidget *table = bench.window->mainContent()->batchDetails()->table();
    QCOMPARE(table->rowCount(), 1);
    // Which attachment the one-time fault refuses depends on the order of the requests, so the
    // failed id is read from the details table.
    const QString failedId = table->item(0, 1)->text();
    QVERIFY(failedId.startsWith(QLatin1String("file-0")));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("doc-%1.txt").arg(failedId.mid(5)));
    QVERIFY(!table->item(0, 2)->text().isEmpty());
    bench.window->mainContent()->batchDetails()->reject();

    // Another profile is shown by now; the retry still uses the store's own profile and key.
    bench.fixture.select(bench.second);
    QTRY_COMPARE(bench.fixture.vm->apiKey(), secondKey);
    QVERIFY(bench.fixture.server.resetRecord());
    QTest::mouseClick(buttonOf(bar, QStringLiteral("Retry Failed")), Qt::LeftButton);
    const auto barText = [&bench] { return bench.batchBar() ? bench.batchBar()->text() : QString(); };
    QTRY_COMPARE_WITH_TIMEOUT(barText(), QStringLiteral("Added 1 file to \"Research\"."), 20000);

    // Since resetRecord, the test expects exactly one POST: the retry to vs_research, made with
    // the first key, carrying the failed id.
    QList<TestServer::Request> attaches;
    for (const TestServer::Request &request : bench.fixture.requests()) {
        if (request.method == QLatin1String("POST"))
            attaches.append(request);
    }
    QCOMPARE(attaches.size(), 1);
    QCOMPARE(attaches.first().path, QStringLiteral("/v1/vector_stores/vs_research/files"));
    QCOMPARE(attaches.first().header("Authorization"), QByteArray("Bearer ") + firstKey.toUtf8());
    QVERIFY(attaches.first().body.contains(failedId.toUtf8()));
    const QJsonArray stores = bench.fixture.server.accountState(firstKey).value("vector_stores").toArray();
    // The store then holds three files: the two from the first run plus the one from the retry.
    QCOMPARE(stores.first().toObject().value("files").toArray().size(), 3);
}

QTEST_MAIN(WindowBatchSummaryTest)
#include "window_batchsummary.moc"

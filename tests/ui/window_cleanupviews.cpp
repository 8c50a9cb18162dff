// The clean-up views as the window shows them: the Cancel of the listing of every store's files, and
// the actions of "Failed to Index", against quenfold-testserver.

#include "ServiceFixture.h"
#include "app/MainWindow.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/browser/FileDetailsPane.h"
#include "ui/browser/FileViewToolbar.h"
#include "ui/browser/flows/FileBrowserFlows.h"
#include "ui/common/MessageBar.h"
#include "ui/common/MessageBarStack.h"
#include "ui/window/MainContent.h"
#include "ui/window/ProfileSidebarView.h"
#include "ui/window/SidebarRow.h"
#include "ui/window/WindowTitleManager.h"
#include "viewmodel/StoreFilesSweep.h"

#include <QAbstractButton>
#include <QAction>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString key = QStringLiteral("sk-cleanup-window");

QJsonObject accountFile(const QString &id, const QString &name)
{
    return {{"id", id}, {"filename", name}, {"bytes", 10}, {"purpose", "assistants"}, {"created_at", 1700000000}};
}

QJsonObject storeFile(const QString &id, const QString &status)
{
    QJsonObject file{{"file_id", id}, {"status", status}, {"usage_bytes", 10}};
    if (status == QLatin1String("failed"))
        file.insert("last_error", QJsonObject{{"code", "invalid_file"}, {"message", "Unreadable."}});
    return file;
}

// f1 and f2 (PDFs) failed in vs_a, f3 (a text) failed in vs_a too, f4 (a PDF) failed in vs_b; vs_c holds
// the 130 p-files, two pages of store files. f5 is in no store.
QJsonObject seed()
{
    QJsonArray files{accountFile("f1", "alpha.pdf"), accountFile("f2", "beta.pdf"), accountFile("f3", "gamma.txt"),
                     accountFile("f4", "delta.pdf"), accountFile("f5", "unused.md")};
    QJsonArray paged;
    for (int i = 0; i < 130; ++i) {
        const QString id = QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
        files.append(accountFile(id, id + QStringLiteral(".txt")));
        paged.append(storeFile(id, "completed"));
    }
    const QJsonArray stores{
        QJsonObject{
            {"id", "vs_a"},
            {"name", "A"},
            {"files", QJsonArray{storeFile("f1", "failed"), storeFile("f2", "failed"), storeFile("f3", "failed")}}},
        QJsonObject{{"id", "vs_b"}, {"name", "B"}, {"files", QJsonArray{storeFile("f4", "failed")}}},
        QJsonObject{{"id", "vs_c"}, {"name", "C"}, {"files", paged}}};
    return {{"accounts", QJsonArray{QJsonObject{{"key", key}, {"files", files}, {"vector_stores", stores}}}}};
}

MainContent::FileViewFactory fileViewOf(ViewModel &vm)
{
    return [&vm](QWidget *parent) { return MainWindow::createFileView(vm, parent); };
}

int requestsTo(ServiceFixture &fixture, const QString &path)
{
    int count = 0;
    for (const TestServer::Request &request : fixture.requests())
        count += request.path == path ? 1 : 0;
    return count;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QAction *actionNamed(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The window's content on the profile "Work", shown.
struct Content
{
    explicit Content(ServiceFixture &fixture) : profile(fixture.addProfile(QStringLiteral("Work"), key))
    {
        fixture.select(profile);
        view = std::make_unique<MainContent>(*fixture.vm, WindowTitleManager::instance(), fileViewOf(*fixture.vm));
        view->show();
        table = qobject_cast<ColumnFileView *>(view->fileView());
        sidebar = view->sidebar();
    }

    ApiProfile profile;
    std::unique_ptr<MainContent> view;
    ColumnFileView *table = nullptr;
    ProfileSidebarView *sidebar = nullptr;
};

// Chooses `text` in the row menu of `rowId`, as a right click on that row offers it.
void chooseInRowMenu(ColumnFileView *table, const QString &rowId, const QString &text)
{
    std::unique_ptr<QMenu> menu(table->createContextMenu(rowId));
    QAction *chosen = actionNamed(menu.get(), text);
    QVERIFY2(chosen, qPrintable(text));
    chosen->trigger();
}

// Opens "Failed to Index" once the sidebar has listed the stores and waits until every store's files
// are listed and the rows are `shown` (the seed's four failures by default). Fails the running test
// otherwise.
void openFailedToIndex(ServiceFixture &fixture, const Content &content,
                       const QStringList &shown = {"f1", "f2", "f3", "f4"})
{
    QVERIFY(content.table);
    QTRY_VERIFY(!fixture.vm->isLoadingStores());
    QSignalSpy finished(&fixture.vm->storeFilesSweep(), &StoreFilesSweep::finished);
    QTest::mouseClick(content.sidebar->failedToIndexRow(), Qt::LeftButton);
    QVERIFY(finished.wait(10000));
    QTRY_COMPARE(sorted(content.table->sortedFileIds()), shown);
}

} // namespace

class WindowCleanupViewsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void title_namesTheViewShown();
    void cancel_stopsTheListingAndSaysSo();
    void halfListing_showsNoFailedFiles_data();
    void halfListing_showsNoFailedFiles();
    void failedFileDetails_sayWhyItFailed();
    void failedFileActions_actOnVisibleSelectedRowsOnly_data();
    void failedFileActions_actOnVisibleSelectedRowsOnly();
    void failedFileActions_reportFailures_data();
    void failedFileActions_reportFailures();
    void failedInTwoStores_oneRowActingOnBoth_data();
    void failedInTwoStores_oneRowActingOnBoth();
};

void WindowCleanupViewsTest::title_namesTheViewShown()
{
    ServiceFixture fixture(seed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const Content content(fixture);
    QTRY_VERIFY(!fixture.vm->isLoadingStores());

    QTest::mouseClick(content.sidebar->notInAnyStoreRow(), Qt::LeftButton);
    QCOMPARE(content.view->paneTitle(), QStringLiteral("Not in Any Store"));
    QTest::mouseClick(content.sidebar->failedToIndexRow(), Qt::LeftButton);
    QCOMPARE(content.view->paneTitle(), QStringLiteral("Failed to Index"));
    QTest::mouseClick(content.sidebar->allFilesRow(), Qt::LeftButton);
    QCOMPARE(content.view->paneTitle(), QStringLiteral("Profile Files"));
    QTest::mouseClick(content.sidebar->failedToIndexRow(), Qt::LeftButton);
    QCOMPARE(content.view->paneTitle(), QStringLiteral("Failed to Index"));
}

void WindowCleanupViewsTest::cancel_stopsTheListingAndSaysSo()
{
    ServiceFixture fixture(seed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const Content content(fixture);
    ColumnFileView *table = content.table;
    QVERIFY(table);
    QTRY_VERIFY(!fixture.vm->isLoadingStores());
    QCOMPARE(fixture.vm->vectorStores().size(), 3);
    // Store C's first page is slow to come, so the sweep is still at it when the user cancels.
    QVERIFY(fixture.server.setFaults(
        {{"rules", QJsonArray{QJsonObject{
                       {"method", "GET"}, {"path", "/v1/vector_stores/vs_c/files"}, {"latency_ms", 3000}}}}}));
    StoreFilesSweep &sweep = fixture.vm->storeFilesSweep();
    QSignalSpy finished(&sweep, &StoreFilesSweep::finished);
    SidebarRow *unused = content.sidebar->notInAnyStoreRow();
    QAbstractButton *cancel = content.sidebar->sweepCancelButton();
    QVERIFY(!cancel->isVisible());

    QTest::mouseClick(unused, Qt::LeftButton);
    QVERIFY(sweep.isRunning());
    QVERIFY(cancel->isVisible());
    QTRY_COMPARE(sweep.storesDone(), 2);
    QCOMPARE(unused->subtitle(), QStringLiteral("Listing stores: 2 of 3"));
    QVERIFY(table->sortedFileIds().isEmpty());

    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!sweep.isRunning());
    QVERIFY(!cancel->isVisible());
    QCOMPARE(unused->subtitle(), QStringLiteral("Cancelled: 2 of 3 stores listed"));
    QCOMPARE(content.sidebar->failedToIndexRow()->subtitle(), unused->subtitle());

    // Store C's first page still arrives, but its second page is never asked for.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.server.stats().value("answered").toInt(),
                              fixture.server.stats().value("requests").toInt(), 10000);
    QCoreApplication::processEvents();
    QCOMPARE(requestsTo(fixture, "/v1/vector_stores/vs_c/files"), 1);
    QCOMPARE(finished.size(), 0);

    // Half a sweep never shows files as in no store, not even when the account is listed again.
    fixture.vm->fetchProfileFiles(content.profile.id, false);
    QTRY_VERIFY(!fixture.vm->isLoadingProfileFiles());
    QVERIFY(fixture.vm->profileFiles().size() > 100);
    QVERIFY(table->sortedFileIds().isEmpty());
    QCOMPARE(unused->subtitle(), QStringLiteral("Cancelled: 2 of 3 stores listed"));

    // Chosen again, the view lists the stores again and is complete.
    QVERIFY(fixture.server.setFaults({}));
    QTest::mouseClick(unused, Qt::LeftButton);
    QVERIFY(sweep.isRunning());
    QVERIFY(cancel->isVisible());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toString(), QString());
    QVERIFY(!cancel->isVisible());
    QVERIFY(unused->subtitle().isEmpty());
    QTRY_COMPARE(table->sortedFileIds(), QStringList{"f5"});
}

void WindowCleanupViewsTest::halfListing_showsNoFailedFiles_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QJsonObject>("fault");
    // Stores A and B (all the failures) are listed; C is slow, or refuses.
    QTest::newRow("cancelled") << true
                               << QJsonObject{{"method", "GET"},
                                              {"path", "/v1/vector_stores/vs_c/files"},
                                              {"latency_ms", 3000}};
    QTest::newRow("failed") << false << QJsonObject{{"method", "GET"},    {"path", "/v1/vector_stores/vs_c/files"},
                                                    {"fault", "status"},  {"status", 400},
                                                    {"latency_ms", 1000}, {"times", -1}};
}

void WindowCleanupViewsTest::halfListing_showsNoFailedFiles()
{
    QFETCH(bool, cancel);
    QFETCH(QJsonObject, fault);
    ServiceFixture fixture(seed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const Content content(fixture);
    ColumnFileView *table = content.table;
    QVERIFY(table);
    QTRY_VERIFY(!fixture.vm->isLoadingStores());
    QVERIFY(fixture.server.setFaults({{"rules", QJsonArray{fault}}}));
    StoreFilesSweep &sweep = fixture.vm->storeFilesSweep();
    QSignalSpy finished(&sweep, &StoreFilesSweep::finished);

    QTest::mouseClick(content.sidebar->failedToIndexRow(), Qt::LeftButton);
    QTRY_COMPARE(sweep.storesDone(), 2);
    // The failures of the stores listed so far are not the answer yet.
    QVERIFY(table->sortedFileIds().isEmpty());
    if (cancel) {
        QTest::mouseClick(content.sidebar->sweepCancelButton(), Qt::LeftButton);
    } else {
        QVERIFY(finished.wait(10000));
        QVERIFY(!finished.first().first().toString().isEmpty());
    }
    QVERIFY(!sweep.isRunning());
    QVERIFY(table->sortedFileIds().isEmpty());
    // Nor once the rows are made again, as a new listing of the account makes them.
    fixture.vm->fetchProfileFiles(content.profile.id, false);
    QTRY_VERIFY(!fixture.vm->isLoadingProfileFiles());
    QVERIFY(fixture.vm->profileFiles().size() > 100);
    QCOMPARE(table->sortedFileIds(), QStringList{});
    QCOMPARE(content.view->paneTitle(), QStringLiteral("Failed to Index"));

    // Listed whole, the view shows every failure.
    QVERIFY(fixture.server.setFaults({}));
    finished.clear();
    QTest::mouseClick(content.sidebar->failedToIndexRow(), Qt::LeftButton);
    QVERIFY(finished.wait(10000));
    QTRY_COMPARE(sorted(table->sortedFileIds()), (QStringList{"f1", "f2", "f3", "f4"}));
}

void WindowCleanupViewsTest::failedFileDetails_sayWhyItFailed()
{
    ServiceFixture fixture(seed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const Content content(fixture);
    openFailedToIndex(fixture, content);
    if (QTest::currentTestFailed())
        return;
    ColumnFileView *table = content.table;
    table->setDetailsShown(true);
    table->setSelectedFileIds({"f4"});
    FileDetailsPane *pane = table->detailsPane();
    QTRY_COMPARE(pane->idField()->text(), QStringLiteral("f4"));
    QCOMPARE(pane->valueOf(QStringLiteral("Status")), QStringLiteral("failed"));
    // The store it failed in, and why.
    QCOMPARE(pane->valueOf(QStringLiteral("Last error")), QStringLiteral("B \u2014 Unreadable."));
    // The account file's own facts stay.
    QVERIFY(!pane->valueOf(QStringLiteral("Size")).isEmpty());
}

void WindowCleanupViewsTest::failedFileActions_actOnVisibleSelectedRowsOnly_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("changes");
    // Each file leaves the store it failed in, and with Retry Indexing is attached to that store again.
    const QStringList removals{"DELETE /v1/vector_stores/vs_a/files/f1", "DELETE /v1/vector_stores/vs_a/files/f2",
                               "DELETE /v1/vector_stores/vs_b/files/f4"};
    QTest::newRow("remove from store") << QStringLiteral("Remove from Store") << removals;
    QTest::newRow("retry indexing") << QStringLiteral("Retry Indexing")
                                    << removals + QStringList{"POST /v1/vector_stores/vs_a/files f1",
                                                              "POST /v1/vector_stores/vs_a/files f2",
                                                              "POST /v1/vector_stores/vs_b/files f4"};
}

void WindowCleanupViewsTest::failedFileActions_actOnVisibleSelectedRowsOnly()
{
    QFETCH(QString, action);
    QFETCH(QStringList, changes);
    ServiceFixture fixture(seed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const Content content(fixture);
    openFailedToIndex(fixture, content);
    if (QTest::currentTestFailed())
        return;
    ColumnFileView *table = content.table;

    // Everything selected, then narrowed to the PDFs: f3 leaves the selection with its row.
    table->selectAllFiles();
    QCOMPARE(table->selectedFileIds().size(), 4);
    QTest::keyClicks(table->toolbar()->filterField(), QStringLiteral(".pdf"));
    QTRY_COMPARE(sorted(table->sortedFileIds()), (QStringList{"f1", "f2", "f4"}));
    QCOMPARE(table->selectedFileIds(), (QSet<QString>{"f1", "f2", "f4"}));

    fixture.server.resetRecord();
    chooseInRowMenu(table, "f2", action);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(fixture.changesSent(), changes);
    // Their failures are gone from the view; f3, selected before it was hidden, is untouched.
    QTRY_VERIFY(table->sortedFileIds().isEmpty());
    table->toolbar()->filterField()->clear();
    QTRY_COMPARE(table->sortedFileIds(), QStringList{"f3"});
    QCOMPARE(fixture.changesSent(), changes);
}

void WindowCleanupViewsTest::failedFileActions_reportFailures_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("retried");
    QTest::addColumn<QString>("retrySummary");
    const QJsonObject removalOfF2{{"method", "DELETE"},
                                  {"path", "/v1/vector_stores/vs_a/files/f2"},
                                  {"fault", "status"},
                                  {"status", 400},
                                  {"times", 1}};
    const QJsonObject addToB{{"method", "POST"},
                             {"path", "/v1/vector_stores/vs_b/files"},
                             {"fault", "status"},
                             {"status", 400},
                             {"times", 1}};
    const QJsonObject everyRemoval{{"method", "DELETE"},
                                   {"path", "/v1/vector_stores/*/files/*"},
                                   {"fault", "status"},
                                   {"status", 400},
                                   {"times", 3}};
    QTest::newRow("removal refused once")
        << "Remove from Store" << removalOfF2 << "Removed 2 of 3 files from their vector stores. 1 failed."
        << QStringList{"DELETE /v1/vector_stores/vs_a/files/f2"} << "Removed 1 file from their vector stores.";
    // f4 left its store but was not attached again: a retry sends both steps again for f4 alone.
    QTest::newRow("attaching again refused once")
        << "Retry Indexing" << addToB << "Sent 2 of 3 files to be indexed again. 1 failed."
        << QStringList{"POST /v1/vector_stores/vs_b/files f4"} << "Sent 1 file to be indexed again.";
    QTest::newRow("every removal refused")
        << "Remove from Store" << everyRemoval << "Removed 0 of 3 files from their vector stores. 3 failed."
        << QStringList{"DELETE /v1/vector_stores/vs_a/files/f1", "DELETE /v1/vector_stores/vs_a/files/f2",
                       "DELETE /v1/vector_stores/vs_b/files/f4"}
        << "Removed 3 files from their vector stores.";
}

void WindowCleanupViewsTest::failedFileActions_reportFailures()
{
    QFETCH(QString, action);
    QFETCH(QJsonObject, fault);
    QFETCH(QString, summary);
    QFETCH(QStringList, retried);
    QFETCH(QString, retrySummary);
    ServiceFixture fixture(seed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const Content content(fixture);
    openFailedToIndex(fixture, content);
    if (QTest::currentTestFailed())
        return;
    ColumnFileView *table = content.table;
    // As the main window does.
    connect(&table->flows(), &FileBrowserFlows::batchFinished, content.view.get(), &MainContent::showBatchOutcome);
    connect(content.view.get(), &MainContent::retryFailedRequested, &table->flows(), &FileBrowserFlows::retryFailed);
    QTest::keyClicks(table->toolbar()->filterField(), QStringLiteral(".pdf"));
    QTRY_COMPARE(sorted(table->sortedFileIds()), (QStringList{"f1", "f2", "f4"}));
    table->selectAllFiles();

    QVERIFY(fixture.server.setFaults({{"rules", QJsonArray{fault}}}));
    QSignalSpy ended(&table->flows(), &FileBrowserFlows::batchFinished);
    chooseInRowMenu(table, "f2", action);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(ended.wait(10000));
    const auto outcome = ended.first().first().value<BatchOutcome>();
    QCOMPARE(outcome.total, 3);
    // Each failure names its file, its store and what went wrong.
    for (const BatchFailure &failure : outcome.failures) {
        QVERIFY(!failure.reason.isEmpty());
        QCOMPARE(failure.storeId, failure.id == QLatin1String("f4") ? QStringLiteral("vs_b") : QStringLiteral("vs_a"));
    }
    MessageBar *bar = content.view->messageBars()->bar(QStringLiteral("batch"));
    QVERIFY(bar);
    QCOMPARE(bar->text(), summary);
    QCOMPARE(bar->kind(), outcome.succeeded == 0 ? MessageBar::Kind::Error : MessageBar::Kind::Warning);

    // Retry Failed sends again what failed, to the store it failed in, and says how that went.
    QVERIFY(fixture.server.setFaults({}));
    fixture.server.resetRecord();
    QPushButton *retry = nullptr;
    for (QPushButton *button : bar->actionButtons()) {
        if (button->text() == QLatin1String("Retry Failed"))
            retry = button;
    }
    QVERIFY(retry);
    ended.clear();
    QTest::mouseClick(retry, Qt::LeftButton);
    QVERIFY(ended.wait(10000));
    QStringList sent = fixture.changesSent();
    // A removal retried for a file already gone from its store is harmless; only what the case expects matters.
    if (action == QLatin1String("Retry Indexing"))
        sent.removeAll(QStringLiteral("DELETE /v1/vector_stores/vs_b/files/f4"));
    QCOMPARE(sorted(sent), sorted(retried));
    QTRY_COMPARE(content.view->messageBars()->bar(QStringLiteral("batch"))->text(), retrySummary);
    QCOMPARE(content.view->messageBars()->bar(QStringLiteral("batch"))->kind(), MessageBar::Kind::Success);
}

void WindowCleanupViewsTest::failedInTwoStores_oneRowActingOnBoth_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("changes");
    const QStringList removals{"DELETE /v1/vector_stores/vs_a/files/f1", "DELETE /v1/vector_stores/vs_b/files/f1"};
    QTest::newRow("remove from store") << QStringLiteral("Remove from Store") << removals;
    QTest::newRow("retry indexing") << QStringLiteral("Retry Indexing")
                                    << removals + QStringList{"POST /v1/vector_stores/vs_a/files f1",
                                                              "POST /v1/vector_stores/vs_b/files f1"};
}

void WindowCleanupViewsTest::failedInTwoStores_oneRowActingOnBoth()
{
    // f1 failed in A and in B; f2 in A only. Rows are keyed by file id, so f1 is one row for both.
    QFETCH(QString, action);
    QFETCH(QStringList, changes);
    QJsonObject failedInB = storeFile("f1", "failed");
    failedInB.insert("last_error", QJsonObject{{"code", "file_too_large"}, {"message", "Too large."}});
    const QJsonArray stores{QJsonObject{{"id", "vs_a"},
                                        {"name", "A"},
                                        {"files", QJsonArray{storeFile("f1", "failed"), storeFile("f2", "failed")}}},
                            QJsonObject{{"id", "vs_b"}, {"name", "B"}, {"files", QJsonArray{failedInB}}}};
    const QJsonArray files{accountFile("f1", "alpha.pdf"), accountFile("f2", "beta.pdf")};
    ServiceFixture fixture(
        {{"accounts", QJsonArray{QJsonObject{{"key", key}, {"files", files}, {"vector_stores", stores}}}}});
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    const Content content(fixture);
    openFailedToIndex(fixture, content, {"f1", "f2"});
    if (QTest::currentTestFailed())
        return;
    ColumnFileView *table = content.table;
    // The row and the details name both stores and why each failed.
    table->setDetailsShown(true);
    table->setSelectedFileIds({"f1"});
    QTRY_COMPARE(table->detailsPane()->idField()->text(), QStringLiteral("f1"));
    QCOMPARE(table->detailsPane()->valueOf(QStringLiteral("Last error")),
             QStringLiteral("A \u2014 Unreadable.; B \u2014 Too large."));

    fixture.server.resetRecord();
    chooseInRowMenu(table, "f1", action);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(fixture.changesSent(), changes);
    QTRY_COMPARE(table->sortedFileIds(), QStringList{"f2"});
    QCOMPARE(fixture.changesSent(), changes);
}

QTEST_MAIN(WindowCleanupViewsTest)
#include "window_cleanupviews.moc"

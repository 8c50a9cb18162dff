/*
 * Checks that the file browser's details pane describes the selected vector store whenever no file
 * is selected, with data served over HTTP by a ServiceFixture seeded with one account, one store
 * and three files. Before each test, init pins the default locale to US English, starts the
 * fixture from seed(), adds and selects a profile for the seeded key, and builds a table with its
 * details pane shown. cleanup tears these down in reverse order and restores the saved locale.
 * Each test first calls showStore, which drives the view model as a sidebar click would, then
 * reads the pane's rows by label.
 */
#include "ServiceFixture.h"
#include "app/Translations.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/browser/FileDetailsPane.h"
#include "viewmodel/StoreOperations.h"
#include "viewmodel/ViewModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// The same key is used for the seeded account and for the profile added in init, which is how the
// profile reaches this account's store and files.
const QString kKey = QStringLiteral("sk-store-details");

// One store with a file of each status but cancelled, seven days of expiry and some metadata.
QJsonObject seed()
{
    // Builds one store-file entry. All three share a creation time, and only file-a reports any
    // usage, so the store's total usage is 1,500,000 bytes.
    auto file = [](const QString &id, const QString &status, qint64 usage) {
        return QJsonObject{{"file_id", id}, {"status", status}, {"created_at", 1700000100}, {"usage_bytes", usage}};
    };
    // The expiry policy is anchored on last_active_at with 7 days. The tests therefore expect an
    // expiry moment of 1700000500 + 7 × 86400 = 1700605300.
    const QJsonObject store{{"id", "vs_docs"},
                            {"name", "Docs"},
                            {"created_at", 1700000000},
                            {"last_active_at", 1700000500},
                            {"expires_after", QJsonObject{{"anchor", "last_active_at"}, {"days", 7}}},
                            {"metadata", QJsonObject{{"team", "docs"}, {"owner", "ana"}}},
                            {"files", QJsonArray{file("file-a", "completed", 1'500'000), file("file-b", "failed", 0),
                                                 file("file-c", "in_progress", 0)}}};
    // The account-level file list gives each store file a name of the form "<id>.txt", for example
    // "file-a.txt". Each id matches one entry in the store's files.
    QJsonArray files;
    for (const char *id : {"file-a", "file-b", "file-c"})
        files.append(QJsonObject{{"id", id}, {"filename", QStringLiteral("%1.txt").arg(QLatin1String(id))}});
    // Top-level shape the fixture is built from: an accounts array holding one account with its
    // key, its files and its vector stores.
    return QJsonObject{
        {"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"files", files}, {"vector_stores", QJsonArray{store}}}}}};
}

// Formats a Unix time the way the pane is expected to print it. The time is taken as UTC,
// converted to local time, and written in the default locale's long format, so the expectations
// hold in any time zone.
QString longDate(qint64 seconds)
{
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime(), QLocale::LongFormat);
}

} // namespace

// The details pane shows the listed store itself while no file is selected: what the service sent
// for it, read over real HTTP from the test server.
class BrowserStoreDetails final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void storeShown_withoutFileSelection_switchesWithTheSelectionAndView();
    void storeRenamed_paneShowsTheNewValuesAfterARefresh();

private:
    bool showStore();

    // The default locale as it was before init replaced it; cleanup puts it back so later tests
    // see the original locale.
    QLocale m_locale;
    std::unique_ptr<ServiceFixture> m_fixture;
    ApiProfile m_profile;
    // Built over the fixture's view model, which it holds by reference, so cleanup destroys it
    // before the fixture.
    std::unique_ptr<ColumnFileView> m_table;
};

// Runs once before all tests, not before each one.
void BrowserStoreDetails::initTestCase()
{
    // The English catalogue holds the plural forms ("7 days", "1 byte").
    QVERIFY(Translations::installFile(*QCoreApplication::instance(), QStringLiteral(":/i18n/quenfold_en.qm")));
}

void BrowserStoreDetails::init()
{
    // Saved before the default is changed on the next line, so cleanup can restore it.
    m_locale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_fixture = std::make_unique<ServiceFixture>(seed());
    // If the test server did not start, the test function stops here and the fixture's error text
    // is reported.
    QVERIFY2(m_fixture->isReady(), qPrintable(m_fixture->errorString()));
    m_profile = m_fixture->addProfile(QStringLiteral("Main"), kKey);
    // Selecting the profile points the view model's requests at the seeded account.
    m_fixture->select(m_profile);
    m_table = std::make_unique<ColumnFileView>(*m_fixture->vm);
    // With the pane shown, detailsPane() reports the rows the assertions read.
    m_table->setDetailsShown(true);
}

void BrowserStoreDetails::cleanup()
{
    // The table goes first because it refers to the fixture's view model.
    m_table.reset();
    m_fixture.reset();
    QLocale::setDefault(m_locale);
}

// Lists the stores and shows the seeded one, as a click on its sidebar row does.
bool BrowserStoreDetails::showStore()
{
    ViewModel &vm = *m_fixture->vm;
    vm.fetchVectorStores(m_profile.id);
    // Waits up to 10 seconds for loading to end with exactly the one seeded store listed. Returns
    // false on timeout so the caller's QVERIFY fails.
    if (!QTest::qWaitFor([&vm] { return !vm.isLoadingStores() && vm.vectorStores().size() == 1; }, 10000))
        return false;
    // Selecting the store and leaving the "All Files" mode makes the view model load this store's
    // files. The wait below expects all three.
    vm.setSelectedVectorStore(vm.vectorStores().constFirst());
    vm.setIsProfileFilesSelected(false);
    return QTest::qWaitFor([&vm] { return !vm.isLoadingFiles() && vm.files().size() == 3; }, 10000);
}

void BrowserStoreDetails::storeShown_withoutFileSelection_switchesWithTheSelectionAndView()
{
    FileDetailsPane *pane = m_table->detailsPane();
    // Before any store is chosen, the pane shows its empty title.
    QCOMPARE(pane->title(), QStringLiteral("No Selection"));
    QVERIFY(showStore());

    QCOMPARE(pane->title(), QStringLiteral("Docs"));
    QCOMPARE(pane->valueOf("ID"), QStringLiteral("vs_docs"));
    QCOMPARE(pane->valueOf("Status"), QStringLiteral("in_progress"));
    QCOMPARE(pane->valueOf("Created"), longDate(1700000000));
    QCOMPARE(pane->valueOf("Last active"), longDate(1700000500));
    QCOMPARE(pane->valueOf("Files"), QStringLiteral("3"));
    // File counts by status. The seed has one completed, one failed and one in-progress file, and
    // no cancelled file, so the cancelled row reads zero.
    QCOMPARE(pane->valueOf("Completed"), QStringLiteral("1"));
    QCOMPARE(pane->valueOf("In progress"), QStringLiteral("1"));
    QCOMPARE(pane->valueOf("Failed"), QStringLiteral("1"));
    QCOMPARE(pane->valueOf("Cancelled"), QStringLiteral("0"));
    // Usage shows the exact byte count with digit grouping, followed by a rounded size: 1,500,000
    // bytes reads as 1.5 MB.
    QCOMPARE(pane->valueOf("Usage"), QStringLiteral("1,500,000 bytes (1.5 MB)"));
    // The sentence is built from the anchor and the day count. Its plural comes from the English
    // catalogue installed in initTestCase.
    QCOMPARE(pane->valueOf("Expiry"), QStringLiteral("7 days after it was last active"));
    // Last activity plus seven days of 86400 seconds each.
    QCOMPARE(pane->valueOf("Expires"), longDate(1700000500 + 7 * 86400));
    // One "key: value" line per metadata entry, listed in key order: owner comes before team.
    QCOMPARE(pane->valueOf("Metadata"), QStringLiteral("owner: ana\nteam: docs"));
    // The copy button puts the store's id on the clipboard.
    pane->copyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vs_docs"));

    // A file chosen shows the file; none chosen shows the store again.
    m_table->handleSelection(QStringLiteral("file-b"), Qt::NoModifier);
    // Once a file is selected, the pane describes that file. Store-only rows such as Expiry come
    // back empty.
    QCOMPARE(pane->valueOf("ID"), QStringLiteral("file-b"));
    QCOMPARE(pane->valueOf("Status"), QStringLiteral("failed"));
    QVERIFY(pane->valueOf("Expiry").isEmpty());
    // With the selection cleared, the still-selected store is shown again.
    m_table->clearSelection();
    QCOMPARE(pane->title(), QStringLiteral("Docs"));
    QCOMPARE(pane->valueOf("ID"), QStringLiteral("vs_docs"));

    // "All Files" belongs to no store.
    m_fixture->vm->setIsProfileFilesSelected(true);
    QCOMPARE(pane->title(), QStringLiteral("No Selection"));
    QVERIFY(pane->valueOf("ID").isEmpty());
    QVERIFY(pane->valueOf("Expiry").isEmpty());
    // Leaving that mode brings back the store that stayed selected in the view model.
    m_fixture->vm->setIsProfileFilesSelected(false);
    QCOMPARE(pane->title(), QStringLiteral("Docs"));
}

void BrowserStoreDetails::storeRenamed_paneShowsTheNewValuesAfterARefresh()
{
    QVERIFY(showStore());
    FileDetailsPane *pane = m_table->detailsPane();
    QCOMPARE(pane->title(), QStringLiteral("Docs"));

    ViewModel &vm = *m_fixture->vm;
    const RequestProfile profile = vm.currentRequestProfile();
    // The rename goes straight to the test server through its own StoreOperations, built from the
    // view model's current base URL and key, so the view model's own store list is not updated by
    // it.
    StoreOperations ops(vm.httpClient(), profile.baseUrl, profile.apiKey);
    // Stays empty until the callback runs. It then holds an empty string on success, or the
    // failure message otherwise.
    std::optional<QString> failure;
    ops.renameStore(QStringLiteral("vs_docs"), QStringLiteral("Manuals"),
                    [&failure](const OperationResult<StoreData> &result) {
                        failure = result.ok() ? QString() : result.failure.message;
                    });
    // Polls while spinning the event loop, so the HTTP reply can arrive and the callback can run.
    QTRY_VERIFY_WITH_TIMEOUT(failure.has_value(), 10000);
    QCOMPARE(*failure, QString());

    // The sidebar's selection still holds the old copy; the new listing is what the pane shows.
    vm.fetchVectorStores(m_profile.id);
    // The pane takes its values from the fresh listing fetched above, even though the selection
    // still holds the old copy of the store.
    QTRY_COMPARE_WITH_TIMEOUT(pane->title(), QStringLiteral("Manuals"), 10000);
    QCOMPARE(pane->valueOf("ID"), QStringLiteral("vs_docs"));
    // The test expects the refreshed store's last-active time to differ from the seeded value.
    QVERIFY(pane->valueOf("Last active") != longDate(1700000500));
}

// QTEST_MAIN creates the application and runs each private slot as a test. The moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(BrowserStoreDetails)
#include "browser_storedetails.moc"

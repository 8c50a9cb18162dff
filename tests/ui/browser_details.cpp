/*
 * Exercises the details pane of a ColumnFileView that sits on a ViewModel listing two account
 * files of one profile. init builds a fresh environment, view model and table for each test,
 * forces a US English default locale and opens the pane; cleanup destroys them in reverse order
 * and puts the saved locale back. The pane tests pick rows through handleSelection or
 * selectAllFiles and read each field by its label with valueOf. The two data-driven tests call the
 * pane's static chunkingText and expiryText directly, with no table involved.
 */
#include "ProfileTestEnvironment.h"
#include "app/Translations.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/browser/FileDetailsPane.h"
#include "ui/browser/FileTableModel.h"
#include "viewmodel/ViewModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Profile that every file built here belongs to; init selects it so these files are the ones the
// table lists.
const QUuid profileA = QUuid::fromString(QStringLiteral("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));

// All account files share the purpose "assistants" and a creation time in 2023, so only id, name
// and size differ between rows.
ProfileFile accountFile(const QString &id, const QString &name, qint64 bytes)
{
    return ProfileFile{id,
                       name,
                       QStringLiteral("assistants"),
                       QStringLiteral("file"),
                       QDateTime(QDate(2023, 11, 4), QTime(1, 36, 16), Qt::UTC),
                       bytes,
                       profileA};
}

VectorFile storeFile(const QString &id, const QString &status, const QString &lastError)
{
    // The id fills both leading fields and the store is "vs_docs", the store the tests list; the
    // usage of 4096 bytes shows as "4,096 bytes (4 KB)".
    VectorFile file{id,     id,  {}, QStringLiteral("vs_docs"), QDateTime(QDate(2024, 2, 1), QTime(9, 0), Qt::UTC),
                    status, 4096};
    file.lastError = lastError;
    // A static strategy of 800 tokens with 400 overlapping, which the pane turns into "Static: 800
    // tokens per chunk, 400 overlapping".
    file.chunkingStrategy = QJsonObject{
        {"type", "static"}, {"static", QJsonObject{{"max_chunk_size_tokens", 800}, {"chunk_overlap_tokens", 400}}}};
    // Two attributes, which the pane shows one per line as "key: value".
    file.attributes = QJsonObject{{"author", "Ann"}, {"pages", 12}};
    return file;
}

} // namespace

// The details pane: what it shows for one account file, one store file and several rows, and that it
// closes and can be shown again.
class BrowserDetails final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void accountFile_showsFactsAndHoldingStores();
    void storeFile_showsProcessingFacts();
    void severalRows_showCountAndTotal();
    void closeButton_hidesAndReports();
    void chunkingText_namesEachStrategy_data();
    void chunkingText_namesEachStrategy();
    void expiryText_saysWhenTheStoreExpires_data();
    void expiryText_saysWhenTheStoreExpires();

private:
    std::unique_ptr<ProfileTestEnvironment> m_environment;
    std::unique_ptr<ViewModel> m_viewModel;
    std::unique_ptr<ColumnFileView> m_table;
    // Default locale saved in init and restored in cleanup, because init replaces it for the whole
    // process.
    QLocale m_locale;
};

// A failed install fails initTestCase, and Qt Test then runs none of the test functions.
void BrowserDetails::initTestCase()
{
    // The English catalogue holds the plural forms of the sizes ("1 byte", "2 bytes").
    QVERIFY(Translations::installFile(*QCoreApplication::instance(), QStringLiteral(":/i18n/quenfold_en.qm")));
}

void BrowserDetails::init()
{
    m_locale = QLocale();
    // US English gives the comma grouping and dot decimal that expected strings such as "1,234,567
    // bytes (1.2 MB)" are written in.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_environment = std::make_unique<ProfileTestEnvironment>();
    m_viewModel = std::make_unique<ViewModel>(m_environment->config());
    m_table = std::make_unique<ColumnFileView>(*m_viewModel);
    m_viewModel->setIsProfileFilesSelected(true);
    m_viewModel->setSelectedProfileId(profileA);
    // Two rows, a.pdf of 1,234,567 bytes and b.txt of 1 byte, which cover grouping, the singular
    // and the total of several rows.
    m_viewModel->setProfileFiles({accountFile("file-a", "a.pdf", 1'234'567), accountFile("file-b", "b.txt", 1)});
    // The pane starts shown, so the close test's first click is a real change and emits exactly
    // once.
    m_table->setDetailsShown(true);
}

void BrowserDetails::cleanup()
{
    // The table is built on the view model and the view model on the environment's config, so they
    // are destroyed in the reverse of that order.
    m_table.reset();
    m_viewModel.reset();
    m_environment.reset();
    QLocale::setDefault(m_locale);
}

void BrowserDetails::accountFile_showsFactsAndHoldingStores()
{
    FileDetailsPane *pane = m_table->detailsPane();
    // Before any row is picked the pane shows a placeholder title and empty fields.
    QCOMPARE(pane->title(), QStringLiteral("No Selection"));
    QVERIFY(pane->valueOf("ID").isEmpty());

    // Listing the store once is enough for the account file to name it.
    const VectorStore docs{QStringLiteral("vs_docs"), QStringLiteral("Docs"), {}, profileA, QStringLiteral("A")};
    m_viewModel->setVectorStores({docs});
    m_viewModel->setSelectedVectorStore(docs);
    m_viewModel->setFiles({storeFile("file-a", "completed", {})});
    // Deselecting the store returns the table to the account listing, while the view model still
    // knows that file-a sits in "Docs".
    m_viewModel->setSelectedVectorStore(std::nullopt);

    // No modifier makes file-a the only selected row.
    m_table->handleSelection(QStringLiteral("file-a"), Qt::NoModifier);
    QCOMPARE(pane->title(), QStringLiteral("a.pdf"));
    QCOMPARE(pane->valueOf("ID"), QStringLiteral("file-a"));
    QVERIFY(pane->idField()->isReadOnly());
    QCOMPARE(pane->valueOf("Purpose"), QStringLiteral("assistants"));
    // 1,234,567 bytes is about 1.23 million, shown to one decimal as 1.2 MB next to the grouped
    // exact count.
    QCOMPARE(pane->valueOf("Size"), QStringLiteral("1,234,567 bytes (1.2 MB)"));
    QVERIFY2(pane->valueOf("Created").contains(QLatin1String("2023")), qPrintable(pane->valueOf("Created")));
    QCOMPARE(pane->valueOf("In stores"), QStringLiteral("Docs"));
    // Status belongs to store files only, so an account file leaves it blank.
    QVERIFY(pane->valueOf("Status").isEmpty());

    m_table->handleSelection(QStringLiteral("file-b"), Qt::NoModifier);
    QCOMPARE(pane->title(), QStringLiteral("b.txt"));
    // One byte takes the singular from the catalogue, and the short form still shows 1 KB.
    QCOMPARE(pane->valueOf("Size"), QStringLiteral("1 byte (1 KB)"));
    // b.txt never appeared in a listed store, so no store name is given.
    QCOMPARE(pane->valueOf("In stores"), QStringLiteral("None listed"));

    // The id is copied whole.
    pane->copyButton()->click();
    // The clipboard holds the id of the row shown now, file-b, not the one picked first.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("file-b"));
}

void BrowserDetails::storeFile_showsProcessingFacts()
{
    const VectorStore docs{QStringLiteral("vs_docs"), QStringLiteral("Docs"), {}, profileA, QStringLiteral("A")};
    m_viewModel->setVectorStores({docs});
    m_viewModel->setSelectedVectorStore(docs);
    // The store is selected before leaving the account view, so the table then lists that store's
    // files.
    m_viewModel->setIsProfileFilesSelected(false);
    m_viewModel->setFiles({storeFile("file-a", "failed", "The file type is not supported.")});

    m_table->handleSelection(QStringLiteral("file-a"), Qt::NoModifier);
    FileDetailsPane *pane = m_table->detailsPane();
    // Named from the account listing.
    QCOMPARE(pane->title(), QStringLiteral("a.pdf"));
    QCOMPARE(pane->valueOf("Status"), QStringLiteral("failed"));
    // Usage is the VectorFile's size of 4096, grouped as "4,096".
    QCOMPARE(pane->valueOf("Usage"), QStringLiteral("4,096 bytes (4 KB)"));
    QCOMPARE(pane->valueOf("Chunking"), QStringLiteral("Static: 800 tokens per chunk, 400 overlapping"));
    QCOMPARE(pane->valueOf("Attributes"), QStringLiteral("author: Ann\npages: 12"));
    QCOMPARE(pane->valueOf("Last error"), QStringLiteral("The file type is not supported."));
    // Purpose, like the title, comes from the account file with the same id that init listed.
    QCOMPARE(pane->valueOf("Purpose"), QStringLiteral("assistants"));
    // The row says it too.
    const QModelIndex status = m_table->model()->index(0, 2);
    QCOMPARE(status.data().toString(), QStringLiteral("failed: The file type is not supported."));
    QCOMPARE(status.data(Qt::ToolTipRole).toString(), QStringLiteral("The file type is not supported."));
}

void BrowserDetails::severalRows_showCountAndTotal()
{
    m_table->selectAllFiles();
    FileDetailsPane *pane = m_table->detailsPane();
    // selectAllFiles picks both rows, so the title counts files instead of naming one.
    QCOMPARE(pane->title(), QStringLiteral("2 files selected"));
    // 1,234,567 plus 1 gives the total of 1,234,568 bytes, still 1.2 MB in short form.
    QCOMPARE(pane->valueOf("Total size"), QStringLiteral("1,234,568 bytes (1.2 MB)"));
    QVERIFY(pane->valueOf("ID").isEmpty());
}

void BrowserDetails::closeButton_hidesAndReports()
{
    // Records each change of the shown state together with its bool argument.
    QSignalSpy shown(m_table.get(), &ColumnFileView::detailsShownChanged);
    m_table->detailsPane()->closeButton()->click();
    QVERIFY(!m_table->isDetailsShown());
    QCOMPARE(shown.count(), 1);
    // One emission, carrying false, for the single close.
    QCOMPARE(shown.at(0).at(0).toBool(), false);
    m_table->setDetailsShown(true);
    QVERIFY(m_table->isDetailsShown());
    // Reopening emits again, so the spy has now seen two changes.
    QCOMPARE(shown.count(), 2);
    // Shown again, it follows the selection made while it was closed.
    m_table->detailsPane()->closeButton()->click();
    // No row had been selected before this, so a b.txt title can only come from this selection.
    m_table->handleSelection(QStringLiteral("file-b"), Qt::NoModifier);
    m_table->setDetailsShown(true);
    QCOMPARE(m_table->detailsPane()->title(), QStringLiteral("b.txt"));
}

void BrowserDetails::chunkingText_namesEachStrategy_data()
{
    // Each row pairs a strategy object with the text the pane gives for it.
    QTest::addColumn<QJsonObject>("strategy");
    QTest::addColumn<QString>("expected");
    // Types other than static are shown by their raw name.
    QTest::newRow("auto") << QJsonObject{{"type", "auto"}} << QStringLiteral("auto");
    QTest::newRow("other") << QJsonObject{{"type", "other"}} << QStringLiteral("other");
    // An empty object, as when no strategy was sent.
    QTest::newRow("none sent") << QJsonObject() << QStringLiteral("Not reported");
    // 1600 is grouped as "1,600", and a zero overlap is still printed.
    QTest::newRow("static") << QJsonObject{{"type", "static"},
                                           {"static",
                                            QJsonObject{{"max_chunk_size_tokens", 1600}, {"chunk_overlap_tokens", 0}}}}
                            << QStringLiteral("Static: 1,600 tokens per chunk, 0 overlapping");
}

void BrowserDetails::chunkingText_namesEachStrategy()
{
    QFETCH(QJsonObject, strategy);
    QFETCH(QString, expected);
    // chunkingText is static, so no table or selection takes part.
    QCOMPARE(FileDetailsPane::chunkingText(strategy), expected);
}

void BrowserDetails::expiryText_saysWhenTheStoreExpires_data()
{
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<qint64>("days"); // -1: no expiry policy
    // hasDate sets a fixed expiresAt; when a policy is given, the policy decides the text over the
    // date.
    QTest::addColumn<bool>("hasDate");
    QTest::addColumn<QString>("expected");
    QTest::newRow("never") << QString() << qint64(-1) << false << QStringLiteral("Never");
    // A date without a policy is reported without the date itself.
    QTest::newRow("a date without a policy") << QString() << qint64(-1) << true << QStringLiteral("On a set date");
    // A single day takes the singular.
    QTest::newRow("one day") << QStringLiteral("last_active_at") << qint64(1) << true
                             << QStringLiteral("1 day after it was last active");
    QTest::newRow("a year") << QStringLiteral("last_active_at") << qint64(365) << true
                            << QStringLiteral("365 days after it was last active");
    // An empty anchor with a policy still reads as last active.
    QTest::newRow("anchor not sent") << QString() << qint64(2) << false
                                     << QStringLiteral("2 days after it was last active");
    // Anchors other than last_active_at are shown by their raw name.
    QTest::newRow("an anchor named later")
        << QStringLiteral("created_at") << qint64(3) << false << QStringLiteral("3 days after created_at");
}

void BrowserDetails::expiryText_saysWhenTheStoreExpires()
{
    QFETCH(QString, anchor);
    QFETCH(qint64, days);
    QFETCH(bool, hasDate);
    QFETCH(QString, expected);
    // Only the fields the row asks for are set on a default-constructed store.
    VectorStore store;
    if (days >= 0)
        store.expiresAfter = StoreExpiry{anchor, days};
    if (hasDate)
        store.expiresAt = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    QCOMPARE(FileDetailsPane::expiryText(store), expected);
}

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(BrowserDetails)
#include "browser_details.moc"

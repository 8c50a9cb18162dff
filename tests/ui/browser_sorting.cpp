/*
 * Checks FileSorter ordering, the FileFormatting text and colour helpers, and the LoadMoreTrigger
 * threshold through data-driven Qt Test slots. The sort cases build rows from pipe-separated
 * strings as either ProfileFile or VectorFile records and convert them to FileRow, so the same
 * sorter runs over both row sources. Each id ends in its input position, and idsOf strips it back
 * to that number. So each expected list reads as original indices, and tied rows show whether the
 * sort keeps input order. The size-formatting test switches the default locale and sets it back
 * itself, so later rows are not affected.
 */
#include "ui/browser/FileFormatting.h"
#include "ui/browser/FileRow.h"
#include "ui/browser/FileSorter.h"
#include "ui/browser/LoadMoreTrigger.h"

#include <QLocale>
#include <QTest>

namespace {

// Rows named by id; the other fields come from a compact "name|status|created|size" text.
std::vector<FileRow> rowsFrom(const QStringList &texts, bool profileMode)
{
    // Splits each text into name, status-like field, creation seconds and size. A text with fewer
    // than four fields would make the index lookups fail.
    std::vector<FileRow> rows;
    int index = 0;
    for (const QString &text : texts) {
        const QStringList parts = text.split(QLatin1Char('|'));
        // Ids look like "file-0", "file-1" and so on, in input order; idsOf drops the
        // five-character prefix again.
        const QString id = QStringLiteral("file-%1").arg(index++);
        // The third field is read as seconds since the epoch in UTC; text that does not parse
        // gives 0.
        const QDateTime created = QDateTime::fromSecsSinceEpoch(parts.at(2).toLongLong(), Qt::UTC);
        if (profileMode) {
            // In profile mode the second field fills the ProfileFile member that the status sort
            // compares, and the kind is fixed as "file".
            ProfileFile file{id, parts.at(0), parts.at(1), QStringLiteral("file"), created, parts.at(3).toLongLong(),
                             {}};
            rows.push_back(FileRow::fromProfileFile(file));
        } else {
            // In vector mode the same second field lands in a later VectorFile member, and the
            // store id is fixed as "vs_1".
            VectorFile file{
                id, parts.at(0), {}, QStringLiteral("vs_1"), created, parts.at(1), parts.at(3).toLongLong()};
            rows.push_back(FileRow::fromVectorFile(file));
        }
    }
    return rows;
}

QStringList idsOf(const std::vector<FileRow> &rows)
{
    QStringList ids;
    // mid(5) leaves only the input index, so the expected lists are written as "0", "1" and so on.
    for (const FileRow &row : rows)
        ids.append(row.id.mid(5));
    return ids;
}

} // namespace

class BrowserSorting final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sort_ordersRowsStably_data();
    void sort_ordersRowsStably();
    void compareCodePoints_followsScalarValues_data();
    void compareCodePoints_followsScalarValues();
    void formatFileSize_usesDecimalKilobytesToGigabytes_data();
    void formatFileSize_usesDecimalKilobytesToGigabytes();
    void statusColor_ignoresLetterCase_data();
    void statusColor_ignoresLetterCase();
    void displayName_namesUnnamedFiles();
    void shouldLoadMore_followsEstimate_data();
    void shouldLoadMore_followsEstimate();
};

void BrowserSorting::sort_ordersRowsStably_data()
{
    QTest::addColumn<bool>("profileMode");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("expected");

    // The indices are 0 beta/300/20, 1 Alpha/100/5, 2 alpha/200/20 and 3 Beta/100/1. By code
    // point, upper case sorts first: Alpha(1), Beta(3), alpha(2), beta(0).
    const QStringList mixed = {QStringLiteral("beta|completed|300|20"), QStringLiteral("Alpha|failed|100|5"),
                               QStringLiteral("alpha|in_progress|200|20"), QStringLiteral("Beta|completed|100|1")};
    QTest::newRow("name ascending: upper case first, by code point")
        << false << mixed << int(SortField::name) << true << QStringList{"1", "3", "2", "0"};
    // The names have no ties, so descending is the exact reverse of ascending.
    QTest::newRow("name descending") << false << mixed << int(SortField::name) << false
                                     << QStringList{"0", "2", "3", "1"};
    // Rows 1 and 3 share created 100. Descending gives 0(300) and 2(200), then 1 before 3 as
    // listed rather than reversed.
    QTest::newRow("created descending keeps ties in listing order")
        << false << mixed << int(SortField::createdAt) << false << QStringList{"0", "2", "1", "3"};
    QTest::newRow("created ascending keeps ties in listing order")
        << false << mixed << int(SortField::createdAt) << true << QStringList{"1", "3", "2", "0"};
    // completed(0) and completed(3) keep their listing order, then failed(1), then in_progress(2).
    QTest::newRow("store status ascending")
        << false << mixed << int(SortField::status) << true << QStringList{"0", "3", "1", "2"};
    // Rows 0 and 2 both have size 20 and stay in order, then 1(5), then 3(1).
    QTest::newRow("size descending keeps ties")
        << false << mixed << int(SortField::size) << false << QStringList{"0", "2", "1", "3"};
    QTest::newRow("size ascending") << false << mixed << int(SortField::size) << true
                                    << QStringList{"3", "1", "0", "2"};

    // Indices are a fine-tune, b assistants, c batch and d assistants. Ascending gives assistants
    // 1 and 3, then batch 2, then fine-tune 0.
    const QStringList purposes = {QStringLiteral("a|fine-tune|1|10"), QStringLiteral("b|assistants|2|30"),
                                  QStringLiteral("c|batch|3|20"), QStringLiteral("d|assistants|4|40")};
    QTest::newRow("profile status orders by purpose")
        << true << purposes << int(SortField::status) << true << QStringList{"1", "3", "2", "0"};
    // The descending order keeps tied rows 1 and 3 in listing order instead of reversing them.
    QTest::newRow("profile status descending keeps ties")
        << true << purposes << int(SortField::status) << false << QStringList{"0", "2", "1", "3"};
    // Sizes 10, 30, 20 and 40 order as 0, 2, 1, 3.
    QTest::newRow("profile size orders by bytes")
        << true << purposes << int(SortField::size) << true << QStringList{"0", "2", "1", "3"};

    // "é" composed and decomposed are the same name after composition, and "f" < "é" by code point;
    // compared uncomposed, the decomposed name would sort before "caff".
    const QString composed = QStringLiteral("caf\u00e9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    // Index 0 is the decomposed name, 1 "caff", 2 the composed name and 3 "cafe". Ascending gives
    // cafe(3), caff(1), then the two equal café forms 0 and 2 in listing order.
    const QStringList accents = {decomposed + QStringLiteral("|x|1|1"), QStringLiteral("caff|x|1|1"),
                                 composed + QStringLiteral("|x|1|1"), QStringLiteral("cafe|x|1|1")};
    QTest::newRow("accents compare after composition, ties stable")
        << true << accents << int(SortField::name) << true << QStringList{"3", "1", "0", "2"};
    QTest::newRow("accents descending, ties stable")
        << true << accents << int(SortField::name) << false << QStringList{"0", "2", "1", "3"};

    // U+1F600 (a surrogate pair) orders after U+FF21 by code point, before it by UTF-16 unit.
    const QStringList astral = {QStringLiteral("\U0001F600|x|1|1"), QStringLiteral("\uFF21|x|1|1"),
                                QStringLiteral("Z|x|1|1")};
    // Ascending gives Z(2), then fullwidth U+FF21(1), then U+1F600(0).
    QTest::newRow("astral characters by code point")
        << true << astral << int(SortField::name) << true << QStringList{"2", "1", "0"};
}

void BrowserSorting::sort_ordersRowsStably()
{
    QFETCH(bool, profileMode);
    QFETCH(QStringList, rows);
    QFETCH(int, field);
    QFETCH(bool, ascending);
    QFETCH(QStringList, expected);

    std::vector<FileRow> sorted = rowsFrom(rows, profileMode);
    FileSorter(SortField(field), ascending).sort(sorted);
    QCOMPARE(idsOf(sorted), expected);
}

void BrowserSorting::compareCodePoints_followsScalarValues_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");

    // The expected results are -1, 0 or 1, and the test function also checks that swapping the
    // arguments flips the sign.
    QTest::newRow("equal") << QStringLiteral("abc") << QStringLiteral("abc") << 0;
    QTest::newRow("prefix first") << QStringLiteral("ab") << QStringLiteral("abc") << -1;
    QTest::newRow("case sensitive") << QStringLiteral("B") << QStringLiteral("a") << -1;
    // In UTF-16, U+10000 begins with a high surrogate below U+E000, so comparing code units would
    // give -1; by code point it is 1.
    QTest::newRow("astral after private use") << QStringLiteral("\U00010000") << QStringLiteral("\uE000") << 1;
    // U+1F600 starts with a surrogate below U+FFFD, so comparing code units would put it first; by
    // code point U+FFFD is smaller.
    QTest::newRow("private use before astral") << QStringLiteral("\uFFFD") << QStringLiteral("\U0001F600") << -1;
    QTest::newRow("astral pair order") << QStringLiteral("\U0001F600") << QStringLiteral("\U0001F601") << -1;
}

void BrowserSorting::compareCodePoints_followsScalarValues()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(FileSorter::compareCodePoints(a, b), expected);
    QCOMPARE(FileSorter::compareCodePoints(b, a), -expected);
}

void BrowserSorting::formatFileSize_usesDecimalKilobytesToGigabytes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");

    // Zero stays "0 KB", but any nonzero size under a kilobyte rounds up to "1 KB", as 12 bytes
    // shows.
    QTest::newRow("zero shows in KB") << qint64(0) << QStringLiteral("0 KB");
    QTest::newRow("a few bytes round up to 1 KB") << qint64(12) << QStringLiteral("1 KB");
    QTest::newRow("decimal kilobyte") << qint64(1000) << QStringLiteral("1 KB");
    // 1024 bytes shows as "1 KB", not "1.02 KB", so sizes are divided by 1000.
    QTest::newRow("not binary") << qint64(1024) << QStringLiteral("1 KB");
    QTest::newRow("kilobytes") << qint64(532'400) << QStringLiteral("532 KB");
    QTest::newRow("one megabyte") << qint64(1'000'000) << QStringLiteral("1 MB");
    // In the expected text, 1.54 MB is shown as "1.5" and 2.346 GB as "2.35". Whole values such as
    // "1 MB" have no trailing ".0".
    QTest::newRow("megabytes with a decimal") << qint64(1'540'000) << QStringLiteral("1.5 MB");
    QTest::newRow("gigabytes") << qint64(2'346'000'000) << QStringLiteral("2.35 GB");
    // There is no unit above GB, so 3e12 bytes shows as 3000 GB with the US thousands separator.
    QTest::newRow("terabyte stays in GB") << qint64(3'000'000'000'000) << QStringLiteral("3,000 GB");
}

void BrowserSorting::formatFileSize_usesDecimalKilobytesToGigabytes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    // Sizes are shown in the user's locale; these are the US English forms.
    const QLocale shown;
    // QLocale::setDefault is process-wide, so the earlier default is put back before QCOMPARE. A
    // failing compare returns early and would otherwise leave English-US set for later rows.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString text = FileFormatting::formatFileSize(bytes);
    QLocale::setDefault(shown);
    QCOMPARE(text, expected);
}

void BrowserSorting::statusColor_ignoresLetterCase_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<bool>("spinner");

    // Letter case is ignored, so "Completed" and "completed" map to the same green.
    QTest::newRow("completed") << QStringLiteral("completed") << FileFormatting::green() << false;
    QTest::newRow("Completed") << QStringLiteral("Completed") << FileFormatting::green() << false;
    // pending is orange like in_progress, but only the in-progress and chunks_queued states show a
    // spinner.
    QTest::newRow("pending") << QStringLiteral("pending") << FileFormatting::orange() << false;
    QTest::newRow("in_progress") << QStringLiteral("in_progress") << FileFormatting::orange() << true;
    QTest::newRow("IN_PROGRESS") << QStringLiteral("IN_PROGRESS") << FileFormatting::orange() << true;
    QTest::newRow("chunks_queued") << QStringLiteral("Chunks_Queued") << FileFormatting::orange() << true;
    QTest::newRow("failed") << QStringLiteral("failed") << FileFormatting::red() << false;
    QTest::newRow("ERROR") << QStringLiteral("ERROR") << FileFormatting::red() << false;
    QTest::newRow("cancelled") << QStringLiteral("cancelled") << FileFormatting::grey() << false;
    // An empty status falls back to grey, the same as cancelled.
    QTest::newRow("empty") << QString() << FileFormatting::grey() << false;
}

void BrowserSorting::statusColor_ignoresLetterCase()
{
    QFETCH(QString, status);
    QFETCH(QColor, expected);
    QFETCH(bool, spinner);
    QCOMPARE(FileFormatting::statusColor(status), expected);
    QCOMPARE(FileFormatting::showsSpinner(status), spinner);
}

void BrowserSorting::displayName_namesUnnamedFiles()
{
    // A null name shows as "Unnamed File"; a real name passes through unchanged.
    QCOMPARE(FileFormatting::displayName(QString()), QStringLiteral("Unnamed File"));
    QCOMPARE(FileFormatting::displayName(QStringLiteral("a.txt")), QStringLiteral("a.txt"));
}

void BrowserSorting::shouldLoadMore_followsEstimate_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("hasMore");
    QTest::addColumn<bool>("loadingMore");
    QTest::addColumn<double>("bottomEdge");
    QTest::addColumn<bool>("expected");

    // A short list whose bottom edge is within reach loads the next page, when more pages exist
    // and none is loading.
    QTest::newRow("short list fires") << 3 << true << false << 130.0 << true;
    QTest::newRow("no more pages") << 3 << false << false << 130.0 << false;
    QTest::newRow("page loading") << 3 << true << true << 130.0 << false;
    // With no rows nothing loads, even with a negative bottom edge.
    QTest::newRow("no rows") << 0 << true << false << -500.0 << false;
    QTest::newRow("far from the bottom") << 100 << true << false << 3300.0 << false;
    // For 100 rows the cutoff is between 3199 and 3200: 3200 does not load and 3199 does.
    QTest::newRow("edge exactly 200 beyond the estimate") << 100 << true << false << 3200.0 << false;
    QTest::newRow("just inside") << 100 << true << false << 3199.0 << true;
}

void BrowserSorting::shouldLoadMore_followsEstimate()
{
    QFETCH(int, rows);
    QFETCH(bool, hasMore);
    QFETCH(bool, loadingMore);
    QFETCH(double, bottomEdge);
    QFETCH(bool, expected);
    QCOMPARE(LoadMoreTrigger::shouldLoadMore(rows, hasMore, loadingMore, bottomEdge), expected);
}

// Runs without a GUI application. QColor values are still built and compared as plain values.
QTEST_GUILESS_MAIN(BrowserSorting)
#include "browser_sorting.moc"

// Sizes, dates and counts shown to the user follow the user's locale (QLocale()): grouping and decimal
// separators, and the locale's own short date order.

#include "ui/browser/FileFormatting.h"
#include "ui/browser/FileRow.h"
#include "ui/browser/FileTableModel.h"
#include "ui/browser/flows/BatchDeleteFlow.h"
#include "ui/browser/flows/FlowProgressOverlay.h"
#include "ui/browser/flows/PurposePickerView.h"
#include "viewmodel/BatchOutcome.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>

// Data-driven over three locales; each row checks the size helper, the table model's date and size
// cells, and the count texts of the flows and the batch outcome against the same expected strings.
class BrowserLocaleFormats final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void shownNumbers_followTheDefaultLocale_data();
    void shownNumbers_followTheDefaultLocale();
};

void BrowserLocaleFormats::cleanup()
{
    // Makes the C locale the default again, because each row sets its own locale for the whole
    // process.
    QLocale::setDefault(QLocale::c());
}

void BrowserLocaleFormats::shownNumbers_followTheDefaultLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("megabytes");
    QTest::addColumn<QString>("gigabytes");
    QTest::addColumn<QString>("thousands");
    QTest::addColumn<QString>("date");

    // The files below are made at noon UTC on 2023-11-14, so no time zone of the test machine moves the day.
    QTest::newRow("US English") << QStringLiteral("en_US") << QStringLiteral("1.5 MB") << QStringLiteral("1,234.5 GB")
                                << QStringLiteral("1,234") << QStringLiteral("11/14/23");
    QTest::newRow("German") << QStringLiteral("de_DE") << QStringLiteral("1,5 MB") << QStringLiteral("1.234,5 GB")
                            << QStringLiteral("1.234") << QStringLiteral("14.11.23");
    QTest::newRow("British English, day first")
        << QStringLiteral("en_GB") << QStringLiteral("1.5 MB") << QStringLiteral("1,234.5 GB")
        << QStringLiteral("1,234") << QStringLiteral("14/11/2023");
}

void BrowserLocaleFormats::shownNumbers_followTheDefaultLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, megabytes);
    QFETCH(QString, gigabytes);
    QFETCH(QString, thousands);
    QFETCH(QString, date);
    // Set as the default locale, which the helpers read through QLocale().
    QLocale::setDefault(QLocale(locale));

    // 1,540,000 bytes is 1.54 million, shown to one decimal as 1.5 MB with the locale's decimal
    // mark.
    QCOMPARE(FileFormatting::formatFileSize(1'540'000), megabytes);
    // 1,234.5 billion bytes stays in GB, so the locale's group separator appears inside the size
    // as well.
    QCOMPARE(FileFormatting::formatFileSize(1'234'500'000'000), gigabytes);
    // Whole numbers keep no decimal separator of either kind.
    QCOMPARE(FileFormatting::formatFileSize(532'400), QStringLiteral("532 KB"));

    // The fixture time is in seconds and is scaled by 1000 for fromMSecsSinceEpoch.
    const qint64 noon = qint64(1'699'963'200) * 1000;
    FileTableModel model;
    ProfileFile file;
    file.id = QStringLiteral("file-1");
    file.name = QStringLiteral("report.pdf");
    file.createdAt = QDateTime::fromMSecsSinceEpoch(noon, Qt::UTC);
    file.bytes = 1'540'000;
    // The table model is used alone, with no view; the same true flag goes to setRows and
    // columnOfField, so the columns looked up match the rows set.
    model.setRows(true, {FileRow::fromProfileFile(file)}, false);
    const int dateColumn = FileTableModel::columnOfField(true, SortField::createdAt);
    const int sizeColumn = FileTableModel::columnOfField(true, SortField::size);
    // The date cell uses the locale's short date, which for en_GB has a four-digit year and for
    // the other two locales a two-digit year.
    QCOMPARE(model.data(model.index(0, dateColumn)).toString(), date);
    // The size cell shows the same text as formatFileSize.
    QCOMPARE(model.data(model.index(0, sizeColumn)).toString(), megabytes);

    // 1234 is grouped by the locale; 234 is below a thousand and shows no separator.
    QCOMPARE(FlowProgressOverlay::deleteProgressText(1234, 234),
             QStringLiteral("Deleting 234 of %1 files...").arg(thousands));
    QCOMPARE(FlowProgressOverlay::addProgressText(1234),
             QStringLiteral("Adding %1 files to vector store...").arg(thousands));
    QVERIFY(
        BatchDeleteFlow::confirmationText(1234).contains(QStringLiteral("delete %1 selected files").arg(thousands)));
    QCOMPARE(PurposePickerView::uploadButtonTitle(1234), QStringLiteral("Upload %1 Files").arg(thousands));

    BatchOutcome outcome;
    outcome.kind = BatchOutcome::Kind::deletion;
    outcome.total = 1234;
    outcome.succeeded = 1234;
    // A deletion in which all 1234 files succeeded is summed up as a plain count of deleted files.
    QCOMPARE(outcome.summaryText(), QStringLiteral("Deleted %1 files.").arg(thousands));
}

QTEST_MAIN(BrowserLocaleFormats)
#include "browser_localeformats.moc"

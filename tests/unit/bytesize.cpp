/*
 * Checks the text formatByteSize gives for byte counts under a US English and a German default
 * locale, each data row holding both expected strings. The test slot switches QLocale's
 * process-wide default before each call. cleanup puts back the locale kept in m_shown so that
 * later tests see the default they started with.
 */
#include "util/ByteSize.h"

#include <QLocale>
#include <QTest>

// Every size the user reads goes through formatByteSize; these are its forms in two locales.
class ByteSizeTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function, so a failed comparison that leaves German as
    // the default does not leak into other tests.
    void cleanup();
    void formatByteSize_decimalUnitsInTheUserLocale_data();
    void formatByteSize_decimalUnitsInTheUserLocale();

private:
    // Default-constructed, so it holds whatever default locale was in effect when the test object
    // was built.
    QLocale m_shown;
};

void ByteSizeTest::cleanup()
{
    QLocale::setDefault(m_shown);
}

void ByteSizeTest::formatByteSize_decimalUnitsInTheUserLocale_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");

    QTest::newRow("nothing") << qint64(0) << QStringLiteral("0 KB") << QStringLiteral("0 KB");
    QTest::newRow("a few bytes show 1 KB") << qint64(999) << QStringLiteral("1 KB") << QStringLiteral("1 KB");
    QTest::newRow("one kilobyte") << qint64(1000) << QStringLiteral("1 KB") << QStringLiteral("1 KB");
    QTest::newRow("decimal, not binary") << qint64(1536) << QStringLiteral("2 KB") << QStringLiteral("2 KB");
    // 999,499 bytes is 999.499 KB, which stays below 999.5 and so still shows as 999 KB.
    QTest::newRow("just under a megabyte") << qint64(999'499) << QStringLiteral("999 KB") << QStringLiteral("999 KB");
    // 999,500 bytes is 999.5 KB, which rounds to 1000 KB and is therefore shown as 1 MB.
    QTest::newRow("rounds up into megabytes") << qint64(999'500) << QStringLiteral("1 MB") << QStringLiteral("1 MB");
    QTest::newRow("one megabyte") << qint64(1'000'000) << QStringLiteral("1 MB") << QStringLiteral("1 MB");
    // 1.54 MB is shown as 1.5, with the locale's decimal separator: a point in English, a comma in
    // German.
    QTest::newRow("megabytes with a decimal")
        << qint64(1'540'000) << QStringLiteral("1.5 MB") << QStringLiteral("1,5 MB");
    QTest::newRow("101 megabytes, no trailing zero")
        << qint64(101'000'000) << QStringLiteral("101 MB") << QStringLiteral("101 MB");
    QTest::newRow("one gigabyte") << qint64(1'000'000'000) << QStringLiteral("1 GB") << QStringLiteral("1 GB");
    QTest::newRow("gigabytes with decimals")
        << qint64(2'346'000'000) << QStringLiteral("2.35 GB") << QStringLiteral("2,35 GB");
    QTest::newRow("a terabyte stays in GB")
        << qint64(1'000'000'000'000) << QStringLiteral("1,000 GB") << QStringLiteral("1.000 GB");
    // A negative count is expected to read like zero.
    QTest::newRow("negative shows nothing") << qint64(-5) << QStringLiteral("0 KB") << QStringLiteral("0 KB");
}

void ByteSizeTest::formatByteSize_decimalUnitsInTheUserLocale()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, english);
    QFETCH(QString, german);
    // setDefault changes the locale for the whole process, which is why one row can check both
    // languages and why cleanup must restore it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(formatByteSize(bytes), english);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(formatByteSize(bytes), german);
}

QTEST_GUILESS_MAIN(ByteSizeTest)
#include "bytesize.moc"

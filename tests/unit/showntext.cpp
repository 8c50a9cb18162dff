/*
 * Checks that shownText keeps at most 1024 UTF-16 units of a string and marks any cut with one
 * ellipsis character, U+2026. Text of exactly 1024 units, and empty text, come back unchanged. The
 * rows also cover a very long input and a surrogate pair that either straddles the limit or fits
 * just inside it.
 */
#include "util/ShownText.h"

#include <QTest>

class ShownTextTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shownText_cutsAfter1024Characters_data();
    void shownText_cutsAfter1024Characters();
};

void ShownTextTest::shownText_cutsAfter1024Characters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    const QString ellipsis(QChar(0x2026));
    const QString full(1024, QLatin1Char('n'));
    QTest::newRow("short") << QStringLiteral("report.pdf") << QStringLiteral("report.pdf");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("1024 characters") << full << full;
    QTest::newRow("1025 characters") << full + QLatin1Char('x') << full + ellipsis;
    // Ten mebibytes of input still come out as the same 1024-unit prefix plus the ellipsis.
    QTest::newRow("ten megabytes") << QString(10 * 1024 * 1024, QLatin1Char('m'))
                                   << QString(1024, QLatin1Char('m')) + ellipsis;
    // U+1F600 takes two UTF-16 units; the cut falls between them and keeps neither half.
    const QString face = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("pair across the cut") << QString(1023, QLatin1Char('a')) + face + QStringLiteral("tail")
                                         << QString(1023, QLatin1Char('a')) + ellipsis;
    // Here the pair occupies units 1022 and 1023, both within the limit, so the whole emoji stays
    // before the ellipsis.
    QTest::newRow("pair before the cut") << QString(1022, QLatin1Char('a')) + face + QStringLiteral("tail")
                                         << QString(1022, QLatin1Char('a')) + face + ellipsis;
}

void ShownTextTest::shownText_cutsAfter1024Characters()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(shownText(text), shown);
}

QTEST_GUILESS_MAIN(ShownTextTest)
#include "showntext.moc"

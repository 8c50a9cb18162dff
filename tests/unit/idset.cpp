/*
 * Checks an id set against a QSet of the same ids: insert must report whether the id was new, size
 * and isEmpty must agree with the QSet, and contains must find each inserted id and none of a
 * row's near misses. A second test fills the set, clears it and checks that it is empty and still
 * takes new ids.
 */
#include "util/IdSet.h"

#include <QSet>
#include <QTest>

class IdSetTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void holdsWhatWasInsertedOnce_data();
    void holdsWhatWasInsertedOnce();
    void clearEmptiesEveryPart();
};

void IdSetTest::holdsWhatWasInsertedOnce_data()
{
    QTest::addColumn<QStringList>("inserted");
    QTest::addColumn<QStringList>("absent");

    QStringList many;
    // Each id is the number written in base 36 and padded with zeros to eight digits, so all ids
    // differ. The absent ids of this row are the bare prefix and zero runs of seven and nine
    // digits, which differ from real ids only in length.
    for (int i = 0; i < 20000; ++i)
        many.append(QStringLiteral("file-%1").arg(i, 8, 36, QLatin1Char('0')));
    QTest::newRow("one") << QStringList{QStringLiteral("file-a")} << QStringList{QStringLiteral("file-b")};
    QTest::newRow("empty and odd ids") << QStringList{QString(), QStringLiteral(" "), QStringLiteral("ä/b?c")}
                                       << QStringList{QStringLiteral("a/b?c"), QStringLiteral("  ")};
    QTest::newRow("repeated") << QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x")}
                              << QStringList{QStringLiteral("z")};
    QTest::newRow("twenty thousand") << many
                                     << QStringList{QStringLiteral("file-"), QStringLiteral("file-0000000"),
                                                    QStringLiteral("file-000000000")};
}

void IdSetTest::holdsWhatWasInsertedOnce()
{
    QFETCH(QStringList, inserted);
    QFETCH(QStringList, absent);

    IdSet set;
    QSet<QString> expected;
    for (const QString &id : inserted) {
        // isNew is read before the reference set is changed; read after the insert it would always
        // be false.
        const bool isNew = !expected.contains(id);
        expected.insert(id);
        QCOMPARE(set.insert(id), isNew);
    }
    QCOMPARE(set.size(), expected.size());
    QCOMPARE(set.isEmpty(), expected.isEmpty());
    for (const QString &id : inserted)
        QVERIFY2(set.contains(id), qPrintable(id));
    for (const QString &id : absent)
        QVERIFY2(!set.contains(id), qPrintable(id));
}

void IdSetTest::clearEmptiesEveryPart()
{
    IdSet set;
    for (int i = 0; i < 5000; ++i)
        set.insert(QString::number(i));
    set.clear();
    QCOMPARE(set.size(), 0);
    QVERIFY(set.isEmpty());
    // Every 97th number is sampled across the whole former range rather than checking all 5000.
    for (int i = 0; i < 5000; i += 97)
        QVERIFY(!set.contains(QString::number(i)));
    // The first insert after a clear must again report a new id.
    QVERIFY(set.insert(QStringLiteral("7")));
    QVERIFY(set.contains(QStringLiteral("7")));
    QCOMPARE(set.size(), 1);
}

QTEST_APPLESS_MAIN(IdSetTest)
#include "idset.moc"

#include "viewmodel/FilterKeys.h"

#include "viewmodel/FileFilter.h"

#include <QTest>

#include <numeric>
#include <vector>

namespace {

struct Entry
{
    QString name;
    QString id;
    QString kind;
};

const QList<Entry> entries = {
    {QStringLiteral("\u00c4rger.txt"), QStringLiteral("file-a1"), QStringLiteral("assistants")},
    {QStringLiteral("Stra\u00dfe.pdf"), QStringLiteral("file-b2"), QStringLiteral("batch")},
    {QStringLiteral("STRASSE.pdf"), QStringLiteral("file-c3"), QStringLiteral("Batch")},
    {QStringLiteral("\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3.md"), QStringLiteral("file-d4"),
     QStringLiteral("vision")},
    {QStringLiteral("\U00010400 deseret"), QStringLiteral("file-e5"), QStringLiteral("user_data")},
    // "abc" then "def": "cd" would run across the border between name and id.
    {QStringLiteral("abc"), QStringLiteral("def"), QStringLiteral("assistants")},
    {QString(), QStringLiteral("file-noname"), QStringLiteral("failed")},
    {QStringLiteral("caf\u00e9"), QStringLiteral("FILE-UPPER"), QStringLiteral("completed")},
    // Half of a surrogate pair alone, as a name sent with a broken escape may hold.
    {QStringLiteral("x") + QChar(0xd83d) + QStringLiteral("y"), QStringLiteral("file-lone"), QStringLiteral("batch")},
};

// `count` rows of `entries` after one another, repeated as needed.
FilterKeys keysOf(int count)
{
    FilterKeys keys;
    for (int row = 0; row < count; ++row) {
        const Entry &e = entries[row % entries.size()];
        keys.append(e.name, e.id, e.kind, row + 1);
    }
    return keys;
}

std::vector<int> allRows(int count)
{
    std::vector<int> rows(size_t(count), 0);
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// What the filter itself answers row by row: what the keys must agree with.
std::vector<int> reference(const FileFilter &filter, int count)
{
    return filter.admitted(count, [](int row) {
        const Entry &e = entries[row % entries.size()];
        return std::tie(e.name, e.id, e.kind);
    });
}

QStringList idsOf(const std::vector<int> &rows)
{
    QStringList ids;
    for (const int row : rows)
        ids.append(entries[row % entries.size()].id);
    return ids;
}

} // namespace

class FilterKeysTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void admitted_matchesAsTheFilterDoes_data();
    void admitted_matchesAsTheFilterDoes();
    void everyLetter_foldsAsTheFilterDoes();
    void rowsAddedOrReplaced_areSearched();
    void manyRows_searchedAcrossTheBuffersPieces_data();
    void manyRows_searchedAcrossTheBuffersPieces();
};

void FilterKeysTest::admitted_matchesAsTheFilterDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("umlaut, lower case") << "\u00e4rger" << QStringList{} << QStringList{"file-a1"};
    QTest::newRow("umlaut, upper case") << "\u00c4RGER" << QStringList{} << QStringList{"file-a1"};
    QTest::newRow("sharp s") << "stra\u00df" << QStringList{} << QStringList{"file-b2"};
    QTest::newRow("capital sharp s") << "\u1e9e" << QStringList{} << QStringList{"file-b2"};
    // Letter for letter folding: a sharp s is not "ss".
    QTest::newRow("ss is not sharp s") << "strasse" << QStringList{} << QStringList{"file-c3"};
    QTest::newRow("final sigma") << "\u03c3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2" << QStringList{}
                                 << QStringList{"file-d4"};
    QTest::newRow("letter outside the BMP") << "\U00010428" << QStringList{} << QStringList{"file-e5"};
    QTest::newRow("across name and id") << "cd" << QStringList{} << QStringList{};
    QTest::newRow("across name end") << "c\u00ff" << QStringList{} << QStringList{};
    QTest::newRow("across two rows") << "a1stra" << QStringList{} << QStringList{};
    QTest::newRow("whole name") << "ABC" << QStringList{} << QStringList{"def"};
    QTest::newRow("whole id") << "Def" << QStringList{} << QStringList{"def"};
    QTest::newRow("id in upper case") << "file-upper" << QStringList{} << QStringList{"FILE-UPPER"};
    QTest::newRow("accent only in name") << "CAF\u00c9" << QStringList{} << QStringList{"FILE-UPPER"};
    QTest::newRow("unnamed by id") << "noname" << QStringList{} << QStringList{"file-noname"};
    QTest::newRow("kind in any case") << "" << QStringList{"batch"} << QStringList{"file-b2", "file-c3", "file-lone"};
    QTest::newRow("kind and text") << "stra" << QStringList{"batch"} << QStringList{"file-b2", "file-c3"};
    QTest::newRow("kind and text, one left") << "\u00df" << QStringList{"batch"} << QStringList{"file-b2"};
    QTest::newRow("kind nobody has") << "file" << QStringList{"fine-tune"} << QStringList{};
    QTest::newRow("no match") << "zzz" << QStringList{} << QStringList{};
    QTest::newRow("lone surrogate is no question mark") << "x?y" << QStringList{} << QStringList{};
    QTest::newRow("lone surrogate found as itself")
        << QString(QChar(0xd83d)) + QStringLiteral("Y") << QStringList{} << QStringList{"file-lone"};
}

void FilterKeysTest::admitted_matchesAsTheFilterDoes()
{
    QFETCH(QString, text);
    QFETCH(QStringList, kinds);
    QFETCH(QStringList, expected);
    const FileFilter filter(text, QSet<QString>(kinds.cbegin(), kinds.cend()));
    const int count = int(entries.size());
    const FilterKeys keys = keysOf(count);
    QCOMPARE(idsOf(reference(filter, count)), expected);

    // Asked about every row (one search of the whole buffer) and about each row alone.
    std::vector<int> out;
    keys.admitted(filter, allRows(count), out);
    QCOMPARE(idsOf(out), expected);
    QStringList oneByOne;
    for (int row = 0; row < count; ++row) {
        keys.admitted(filter, {row}, out);
        oneByOne += idsOf(out);
    }
    QCOMPARE(oneByOne, expected);

    // Rows asked about out of order come back in that order.
    std::vector<int> reversed = allRows(count);
    std::reverse(reversed.begin(), reversed.end());
    keys.admitted(filter, reversed, out);
    QStringList expectedReversed = expected;
    std::reverse(expectedReversed.begin(), expectedReversed.end());
    QCOMPARE(idsOf(out), expectedReversed);
}

void FilterKeysTest::everyLetter_foldsAsTheFilterDoes()
{
    // Each letter of Unicode, in a name, searched for in its upper, lower and folded forms: the keys
    // admit it exactly when the filter's own comparison does.
    std::vector<char32_t> letters;
    for (char32_t c = 1; c < 0x30000; ++c) {
        if ((c < 0xd800 || c > 0xdfff) && (c < 0x10000 || QChar::category(c) != QChar::Other_NotAssigned))
            letters.push_back(c);
    }
    FilterKeys keys;
    QStringList names;
    for (const char32_t c : letters) {
        names.append(QStringLiteral("x") + QString::fromUcs4(&c, 1) + QStringLiteral("y"));
        keys.append(names.last(), QStringLiteral("id"), QString(), 0);
    }
    std::vector<int> out;
    int checked = 0;
    for (size_t row = 0; row < letters.size(); ++row) {
        const QString letter = QString::fromUcs4(&letters[row], 1);
        for (const QString &text : {letter.toUpper(), letter.toLower(), letter.toCaseFolded()}) {
            const FileFilter filter(text);
            keys.admitted(filter, {int(row)}, out);
            const bool expected = filter.matches(names[qsizetype(row)], QStringLiteral("id"), QString());
            if (!out.empty() != expected)
                QFAIL(qPrintable(QStringLiteral("U+%1 searched as \"%2\": keys %3, filter %4")
                                     .arg(quint32(letters[row]), 4, 16, QLatin1Char('0'))
                                     .arg(text)
                                     .arg(!out.empty())
                                     .arg(expected)));
            checked += expected ? 1 : 0;
        }
    }
    // Nearly every letter is found in its own forms.
    QVERIFY2(checked > int(letters.size()) * 2, qPrintable(QString::number(checked)));
}

void FilterKeysTest::rowsAddedOrReplaced_areSearched()
{
    const FileFilter filter(QStringLiteral("STRA"));
    FilterKeys keys = keysOf(3);
    std::vector<int> out;
    keys.admitted(filter, allRows(3), out);
    QCOMPARE(out, (std::vector<int>{1, 2}));

    // Rows added after a search are searched too, by the whole-buffer search and row by row.
    for (int row = 3; row < 12; ++row)
        keys.append(entries[row % entries.size()].name, entries[row % entries.size()].id,
                    entries[row % entries.size()].kind, 100);
    QCOMPARE(keys.count(), 12);
    QCOMPARE(keys.bytes({1, 2, 10, 11}), 2 + 3 + 100 + 100);
    QCOMPARE(keys.allBytes(), 1 + 2 + 3 + 9 * 100);
    keys.admitted(filter, allRows(12), out);
    QCOMPARE(out, (std::vector<int>{1, 2, 10, 11}));
    keys.admitted(filter, {9, 10}, out);
    QCOMPARE(out, (std::vector<int>{10}));

    // Rows replaced by fewer ones (some removed): the old ones are gone from every search.
    keys.clear();
    QCOMPARE(keys.count(), 0);
    keys.admitted(filter, {}, out);
    QVERIFY(out.empty());
    keys.append(QStringLiteral("abc"), QStringLiteral("file-1"), QStringLiteral("batch"), 7);
    keys.append(QStringLiteral("Strand"), QStringLiteral("file-2"), QStringLiteral("vision"), 11);
    keys.admitted(filter, allRows(2), out);
    QCOMPARE(out, (std::vector<int>{1}));
    keys.admitted(FileFilter(QString(), {QStringLiteral("batch")}), allRows(2), out);
    QCOMPARE(out, (std::vector<int>{0}));
    QCOMPARE(keys.count(), 2);
    QCOMPARE(keys.allBytes(), 18);
    QCOMPARE(keys.bytes({1}), 11);
}

void FilterKeysTest::manyRows_searchedAcrossTheBuffersPieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reserved");
    QTest::newRow("in names, grown row by row") << "stra" << false;
    QTest::newRow("in names, reserved first") << "stra" << true;
    QTest::newRow("in ids") << "FILE-C3" << false;
    QTest::newRow("outside the BMP") << "\U00010428" << false;
    QTest::newRow("across name and id") << "cd" << false;
    QTest::newRow("the long name's end") << "xxstra" << true;
}

void FilterKeysTest::manyRows_searchedAcrossTheBuffersPieces()
{
    // Keys of several megabytes, held in pieces, with one name longer than a piece in the middle: every
    // row is found where the row-by-row filter finds it, whichever piece it landed in.
    QFETCH(QString, text);
    QFETCH(bool, reserved);
    constexpr int count = 150'000;
    constexpr int longRow = 70'001;
    const QString longName = QString(1'500'000, QLatin1Char('x')) + QStringLiteral("STRA");
    auto rowOf = [&](int row) {
        const Entry &e = entries[row % entries.size()];
        return std::tie(row == longRow ? longName : e.name, e.id, e.kind);
    };
    FilterKeys keys;
    if (reserved)
        keys.reserve(count);
    for (int row = 0; row < count; ++row) {
        const auto [name, id, kind] = rowOf(row);
        keys.append(name, id, kind, 1);
    }
    const FileFilter filter(text);
    const std::vector<int> expected = filter.admitted(count, rowOf);
    QVERIFY(!expected.empty() || text == QLatin1String("cd"));

    std::vector<int> out;
    keys.admitted(filter, allRows(count), out);
    QCOMPARE(out, expected);
    // A few rows asked alone (a search of each row) around the long one and at the ends.
    const std::vector<int> some{0, longRow - 1, longRow, longRow + 1, count - 2, count - 1};
    keys.admitted(filter, some, out);
    std::vector<int> someExpected;
    std::copy_if(some.cbegin(), some.cend(), std::back_inserter(someExpected),
                 [&](int row) { return std::binary_search(expected.cbegin(), expected.cend(), row); });
    QCOMPARE(out, someExpected);
}

QTEST_GUILESS_MAIN(FilterKeysTest)
#include "filterkeys.moc"

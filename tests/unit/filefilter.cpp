/*
 * Tests FileFilter over a fixed table of six entries: an entry is admitted when its name or id
 * contains the text, ignoring case, and its kind is among the chosen kinds. admittedIds passes the
 * table to admitted through an index callback that yields name, id and kind, then maps the
 * returned indices back to ids. Other slots check narrows, which says whether a later filter can
 * only keep matches of an earlier one. They also check that admitted run over the earlier result
 * then equals a full scan, and that toggleKind adds and removes kinds in lower case.
 */
#include "viewmodel/FileFilter.h"

#include <QTest>

#include <tuple>

namespace {

// One row as the filter sees it: name and id are searched as text, while kind is matched only
// against the kinds set.
struct Entry
{
    QString name;
    QString id;
    QString kind;
};

// Account files and store files alike: the kind is a purpose or a status.
const QList<Entry> entries = {
    {QStringLiteral("Report 2024.pdf"), QStringLiteral("file-abc123"), QStringLiteral("assistants")},
    {QStringLiteral("notes.txt"), QStringLiteral("file-XYZ789"), QStringLiteral("batch")},
    {QStringLiteral("REPORT-final.docx"), QStringLiteral("file-def456"), QStringLiteral("Vision")},
    {QStringLiteral("Ünïcode Résumé.md"), QStringLiteral("file-u1"), QStringLiteral("completed")},
    {QString(), QStringLiteral("file-noname"), QStringLiteral("failed")},
    {QStringLiteral("chunks.json"), QStringLiteral("file-in-progress"), QStringLiteral("in_progress")},
};

// Returns the ids of the admitted entries in the order admitted returns their indices, which in
// the expected lists is table order.
QStringList admittedIds(const FileFilter &filter)
{
    QStringList ids;
    const std::vector<int> indices = filter.admitted(int(entries.size()), [](int i) {
        const Entry &e = entries[i];
        // std::tie returns references into the static table, so the tuple stays valid after the
        // lambda returns.
        return std::tie(e.name, e.id, e.kind);
    });
    for (const int i : indices)
        ids.append(entries[i].id);
    return ids;
}

} // namespace

class FileFilterTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void admitted_matchesNameIdAndKind_data();
    void admitted_matchesNameIdAndKind();
    void narrows_onlyWhenEveryMatchStaysAMatch_data();
    void narrows_onlyWhenEveryMatchStaysAMatch();
    void narrowedResult_equalsFullScan();
    void toggleKind_addsAndRemoves();
};

void FileFilterTest::admitted_matchesNameIdAndKind_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QStringList>("expected");

    // Every id in table order, the order an empty filter is expected to return.
    const QStringList all = {"file-abc123", "file-XYZ789", "file-def456", "file-u1", "file-noname", "file-in-progress"};
    QTest::newRow("empty admits all") << "" << QStringList{} << all;
    QTest::newRow("name ignoring case") << "report" << QStringList{} << QStringList{"file-abc123", "file-def456"};
    QTest::newRow("id ignoring case") << "xyz" << QStringList{} << QStringList{"file-XYZ789"};
    QTest::newRow("part of an id") << "456" << QStringList{} << QStringList{"file-def456"};
    QTest::newRow("text in both name and id") << "progress" << QStringList{} << QStringList{"file-in-progress"};
    QTest::newRow("unnamed file by id") << "noname" << QStringList{} << QStringList{"file-noname"};
    // 'RÉSUMÉ' finds 'Ünïcode Résumé.md', so case is ignored for accented letters too.
    QTest::newRow("accented letters ignoring case") << "RÉSUMÉ" << QStringList{} << QStringList{"file-u1"};
    QTest::newRow("no match") << "zzz" << QStringList{} << QStringList{};
    // 'batch' appears only as the kind of notes.txt, and kinds are not searched as text, so
    // nothing matches.
    QTest::newRow("kind is not text") << "batch" << QStringList{} << QStringList{};
    QTest::newRow("one purpose") << "" << QStringList{"batch"} << QStringList{"file-XYZ789"};
    // Kinds are compared ignoring case: 'vision' selects the entry whose kind is 'Vision'.
    QTest::newRow("purpose ignoring case") << "" << QStringList{"vision"} << QStringList{"file-def456"};
    // Several kinds admit an entry that has any one of them.
    QTest::newRow("two statuses") << "" << QStringList{"failed", "in_progress"}
                                  << QStringList{"file-noname", "file-in-progress"};
    // Text and kinds must both match: of the two 'report' files, only the one with kind assistants
    // remains.
    QTest::newRow("text and kind together") << "report" << QStringList{"assistants"} << QStringList{"file-abc123"};
    // A kind that no entry has admits nothing; it is not ignored.
    QTest::newRow("kind nobody has") << "" << QStringList{"fine-tune"} << QStringList{};
}

void FileFilterTest::admitted_matchesNameIdAndKind()
{
    QFETCH(QString, text);
    QFETCH(QStringList, kinds);
    QFETCH(QStringList, expected);
    // The kinds list becomes a QSet, so a repeated kind would collapse into one.
    const FileFilter filter(text, QSet<QString>(kinds.cbegin(), kinds.cend()));
    // A filter counts as active exactly when it has text or at least one kind.
    QCOMPARE(filter.isActive(), !text.isEmpty() || !kinds.isEmpty());
    QCOMPARE(admittedIds(filter), expected);
}

void FileFilterTest::narrows_onlyWhenEveryMatchStaysAMatch_data()
{
    QTest::addColumn<QString>("earlierText");
    QTest::addColumn<QStringList>("earlierKinds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<bool>("narrows");

    // 'repo' contains 'rep', so every entry matching 'repo' also matches 'rep'.
    QTest::newRow("one more letter") << "rep" << QStringList{} << "repo" << QStringList{} << true;
    // 'rep' contains 'EP' when case is ignored, so it narrows.
    QTest::newRow("letter before, other case") << "EP" << QStringList{} << "rep" << QStringList{} << true;
    QTest::newRow("letter removed") << "repo" << QStringList{} << "rep" << QStringList{} << false;
    QTest::newRow("other text") << "rep" << QStringList{} << "note" << QStringList{} << false;
    // No kinds admits every kind, so choosing one can only drop entries.
    QTest::newRow("kind added to none") << "a" << QStringList{} << "a" << QStringList{"batch"} << true;
    // {batch} is a subset of {batch, vision}, so fewer kinds, as long as one remains, still
    // narrows.
    QTest::newRow("kind removed leaving one")
        << "" << QStringList{"batch", "vision"} << "" << QStringList{"batch"} << true;
    // Removing the last kind returns to admitting every kind, which widens.
    QTest::newRow("last kind removed") << "" << QStringList{"batch"} << "" << QStringList{} << false;
    QTest::newRow("kind swapped") << "" << QStringList{"batch"} << "" << QStringList{"vision"} << false;
}

void FileFilterTest::narrows_onlyWhenEveryMatchStaysAMatch()
{
    QFETCH(QString, earlierText);
    QFETCH(QStringList, earlierKinds);
    QFETCH(QString, text);
    QFETCH(QStringList, kinds);
    QFETCH(bool, narrows);
    const FileFilter earlier(earlierText, QSet<QString>(earlierKinds.cbegin(), earlierKinds.cend()));
    const FileFilter next(text, QSet<QString>(kinds.cbegin(), kinds.cend()));
    // narrows is asked of the later filter, with the earlier one as the argument.
    QCOMPARE(next.narrows(earlier), narrows);
}

void FileFilterTest::narrowedResult_equalsFullScan()
{
    const auto access = [](int i) {
        const Entry &e = entries[i];
        return std::tie(e.name, e.id, e.kind);
    };
    // With a single argument the filter has text and no kinds.
    const FileFilter first(QStringLiteral("r"));
    const std::vector<int> earlier = first.admitted(int(entries.size()), access);
    for (const QString &text : {QStringLiteral("re"), QStringLiteral("rep"), QStringLiteral("report-")}) {
        const FileFilter next(text);
        QVERIFY(next.narrows(first));
        // Filtering only the indices admitted for 'r' must give the same indices as scanning all
        // six entries again.
        QCOMPARE(next.admitted(earlier, access), next.admitted(int(entries.size()), access));
    }
}

void FileFilterTest::toggleKind_addsAndRemoves()
{
    FileFilter filter;
    // 'Batch' is stored as 'batch', so toggling 'batch' afterwards removes it and leaves the
    // filter inactive.
    filter.toggleKind(QStringLiteral("Batch"));
    QCOMPARE(filter.kinds(), QSet<QString>{QStringLiteral("batch")});
    QVERIFY(filter.isActive());
    filter.toggleKind(QStringLiteral("batch"));
    QVERIFY(filter.kinds().isEmpty());
    QVERIFY(!filter.isActive());
}

QTEST_GUILESS_MAIN(FileFilterTest)
#include "filefilter.moc"

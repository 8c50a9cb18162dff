/*
 * Replays scripted clicks, range extensions and key presses against FileSelection and
 * KeyEventModifier, then checks the selected ids, the anchor returned by lastSelectedFileId and
 * any captured debug lines. Each click script is decoded step by step by the click helper, and
 * every step sees the same listing order. So a row's result depends on the whole sequence, not on
 * its last step. LogCapture is created at the top of a test so the range and select-all messages
 * can be compared as exact text. Each data-driven slot fills named columns in its _data function,
 * and the matching test function QFETCHes them with the same names and types.
 */
#include "LogCapture.h"
#include "ui/browser/FileSelection.h"
#include "ui/browser/KeyEventModifier.h"

#include <QTest>

namespace {

// Builds a set so the check against selectedFileIds ignores order and duplicates in the expected
// list.
QSet<QString> setOf(const QStringList &ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// One click per entry: "id" plain, "+id" Ctrl, "^id" Shift, "^+id" Shift+Ctrl.
void click(FileSelection &selection, const QString &step, const QStringList &list)
{
    // Starts with no modifiers. Shift is tested before Ctrl, so "^+d" decodes to Shift+Ctrl on
    // "d", while "+^d" would leave the caret in the id.
    Qt::KeyboardModifiers held;
    QString id = step;
    if (id.startsWith(QLatin1Char('^'))) {
        held |= Qt::ShiftModifier;
        id.remove(0, 1);
    }
    if (id.startsWith(QLatin1Char('+'))) {
        held |= Qt::ControlModifier;
        id.remove(0, 1);
    }
    // The full listing goes with every click, so Shift ranges are measured over the order given at
    // that moment.
    selection.handleSelection(id, held, list);
}

} // namespace

class BrowserSelection final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handleSelection_followsClickRules_data();
    void handleSelection_followsClickRules();
    void shiftClick_afterSortChange_rangesOverNewOrder();
    void extendTo_keepsAnchorAcrossPresses();
    void selectAllFiles_selectsListedRowsAndLogs();
    void prepareDeleteOf_replacesOnlyOutsideSelection_data();
    void prepareDeleteOf_replacesOnlyOutsideSelection();
    void clearAndReset_differOnAnchor();
    void actionFor_mapsKeys_data();
    void actionFor_mapsKeys();
};

// The list column is the row order shown, clicks is the script, expected is the final selection,
// anchor is the expected lastSelectedFileId, and logLines are the exact debug lines in order.
void BrowserSelection::handleSelection_followsClickRules_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QStringList>("logLines");

    const QStringList list = {"a", "b", "c", "d", "e", "f"};
    // The second plain click replaces "b" with "d" and moves the anchor to "d"; single clicks log
    // nothing.
    QTest::newRow("plain click selects one")
        << list << QStringList{"b", "d"} << QStringList{"d"} << "d" << QStringList{};
    QTest::newRow("shift with no anchor selects the row alone")
        << list << QStringList{"^c"} << QStringList{"c"} << "c" << QStringList{};
    QTest::newRow("shift range from the anchor, both ends")
        << list << QStringList{"b", "^e"} << QStringList{"b", "c", "d", "e"} << "e"
        << QStringList{"DEBUG: Selected range from b to e (4 files)"};
    // The anchor moves to the Shift-clicked row "b", while the message still names the old anchor
    // "e" first; b..e counts 4 rows.
    QTest::newRow("shift range upwards") << list << QStringList{"e", "^b"} << QStringList{"b", "c", "d", "e"} << "b"
                                         << QStringList{"DEBUG: Selected range from e to b (4 files)"};
    // The second Shift click starts from "c", where the first one left the anchor, and replaces
    // a..c with c..e, so "a" drops out.
    QTest::newRow("second shift click ranges from the last clicked row")
        << list << QStringList{"a", "^c", "^e"} << QStringList{"c", "d", "e"} << "e"
        << QStringList{"DEBUG: Selected range from a to c (3 files)", "DEBUG: Selected range from c to e (3 files)"};
    // Ctrl+click on "a" removes it but still makes it the anchor.
    QTest::newRow("ctrl toggles in and out")
        << list << QStringList{"a", "+c", "+a"} << QStringList{"c"} << "a" << QStringList{};
    // "zz" is not in the list, so the Shift click finds no anchor row and selects "c" alone, with
    // no log line.
    QTest::newRow("anchor gone: shift acts as a plain click")
        << list << QStringList{"zz", "^c"} << QStringList{"c"} << "c" << QStringList{};
    // Ctrl+click adds "zz" even though it is not listed. Shift+Ctrl with no anchor row then only
    // toggles "d", keeping "b" and "zz".
    QTest::newRow("anchor gone: shift+ctrl acts as a ctrl click")
        << list << QStringList{"b", "+zz", "^+d"} << QStringList{"b", "zz", "d"} << "d" << QStringList{};
    // "b" and Ctrl "d" give {b,d} with anchor d. Shift+Ctrl to "e" flips d..e: "d" goes out and
    // "e" comes in, leaving {b,e}.
    QTest::newRow("shift+ctrl inverts each row of the range")
        << list << QStringList{"b", "+d", "^+e"} << QStringList{"b", "e"} << "e"
        << QStringList{"DEBUG: Selected range from d to e (2 files)"};
    // After a, +c and +b the set is {a,b,c} with anchor b. Flipping b..e removes b and c and adds
    // d and e, giving {a,d,e}.
    QTest::newRow("shift+ctrl over a partly selected range")
        << list << QStringList{"a", "+c", "+b", "^+e"} << QStringList{"a", "d", "e"} << "e"
        << QStringList{"DEBUG: Selected range from b to e (4 files)"};
    // A range of one row still logs, with the count written as "(1 files)".
    QTest::newRow("shift click on the anchor itself") << list << QStringList{"c", "^c"} << QStringList{"c"} << "c"
                                                      << QStringList{"DEBUG: Selected range from c to c (1 files)"};
    // With no listed rows neither end is found, so Shift acts as a plain click on "b".
    QTest::newRow("shift in an empty list is a plain click")
        << QStringList{} << QStringList{"a", "^b"} << QStringList{"b"} << "b" << QStringList{};
}

void BrowserSelection::handleSelection_followsClickRules()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, expected);
    QFETCH(QString, anchor);
    QFETCH(QStringList, logLines);

    // LogCapture is created before the selection, so every message from the clicks is recorded.
    LogCapture log;
    FileSelection selection;
    for (const QString &step : clicks)
        click(selection, step, list);
    QCOMPARE(selection.selectedFileIds(), setOf(expected));
    QCOMPARE(selection.lastSelectedFileId(), std::optional<QString>(anchor));
    // The lines are compared exactly, so any extra debug output fails the rows that expect none.
    QCOMPARE(log.lines(), logLines);
}

void BrowserSelection::shiftClick_afterSortChange_rangesOverNewOrder()
{
    // Rows 2 to 5 as shown newest first; after the order flips, the same two ids span other rows.
    const QStringList newestFirst = {"f6", "f5", "f4", "f3", "f2", "f1"};
    const QStringList oldestFirst = {"f1", "f2", "f3", "f4", "f5", "f6"};
    LogCapture log;
    FileSelection selection;
    // Clicking "f5" and then Shift+clicking "f2" spans positions 1 to 4 of newestFirst, which
    // gives f5, f4, f3, f2.
    selection.handleSelection(QStringLiteral("f5"), Qt::NoModifier, newestFirst);
    selection.handleSelection(QStringLiteral("f2"), Qt::ShiftModifier, newestFirst);
    QCOMPARE(selection.selectedFileIds(), setOf({"f5", "f4", "f3", "f2"}));

    // The plain click resets the anchor to "f5". In oldestFirst, "f5" and "f6" are positions 4 and
    // 5, so only those two are selected.
    selection.handleSelection(QStringLiteral("f5"), Qt::NoModifier, oldestFirst);
    selection.handleSelection(QStringLiteral("f6"), Qt::ShiftModifier, oldestFirst);
    QCOMPARE(selection.selectedFileIds(), setOf({"f5", "f6"}));
}

void BrowserSelection::extendTo_keepsAnchorAcrossPresses()
{
    const QStringList list = {"a", "b", "c", "d"};
    LogCapture log;
    FileSelection selection;
    // With no anchor yet, extendTo selects just "b" and makes it the anchor.
    selection.extendTo(QStringLiteral("b"), list);
    QCOMPARE(selection.selectedFileIds(), setOf({"b"}));
    QCOMPARE(selection.lastSelectedFileId(), std::optional<QString>(QStringLiteral("b")));
    selection.extendTo(QStringLiteral("c"), list);
    selection.extendTo(QStringLiteral("d"), list);
    QCOMPARE(selection.selectedFileIds(), setOf({"b", "c", "d"}));
    // Extending past the anchor in the other direction replaces b..d with a..b. Unlike a Shift
    // click, the anchor stays at "b".
    selection.extendTo(QStringLiteral("a"), list);
    QCOMPARE(selection.selectedFileIds(), setOf({"a", "b"}));
    QCOMPARE(selection.lastSelectedFileId(), std::optional<QString>(QStringLiteral("b")));
    QCOMPARE(log.lines().last(), QStringLiteral("DEBUG: Selected range from b to a (2 files)"));
}

void BrowserSelection::selectAllFiles_selectsListedRowsAndLogs()
{
    LogCapture log;
    FileSelection selection;
    // The plain click sets the anchor to "x" and logs nothing, so the select-all line is the only
    // one captured.
    selection.handleSelection(QStringLiteral("x"), Qt::NoModifier, {"x"});
    // The given ids replace the earlier selection, so "x" is not kept.
    selection.selectAllFiles({"a", "b", "c"});
    QCOMPARE(selection.selectedFileIds(), setOf({"a", "b", "c"}));
    // The anchor is left where the last click put it.
    QCOMPARE(selection.lastSelectedFileId(), std::optional<QString>(QStringLiteral("x")));
    QCOMPARE(log.lines(), QStringList{QStringLiteral("DEBUG: Selected all files. Count: 3")});
}

void BrowserSelection::prepareDeleteOf_replacesOnlyOutsideSelection_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("expected");

    // Deleting a row outside the selection narrows the selection to that row. Deleting a row
    // inside it keeps the whole selection.
    QTest::newRow("row outside three selected") << QStringList{"a", "b", "c"} << "d" << QStringList{"d"};
    QTest::newRow("row inside the selection") << QStringList{"a", "b", "c"} << "b" << QStringList{"a", "b", "c"};
    QTest::newRow("nothing selected") << QStringList{} << "a" << QStringList{"a"};
}

void BrowserSelection::prepareDeleteOf_replacesOnlyOutsideSelection()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, row);
    QFETCH(QStringList, expected);
    FileSelection selection;
    // The selection is set directly, so no anchor is set and nothing is clicked.
    selection.setSelectedFileIds(setOf(selected));
    selection.prepareDeleteOf(row);
    QCOMPARE(selection.selectedFileIds(), setOf(expected));
}

void BrowserSelection::clearAndReset_differOnAnchor()
{
    FileSelection selection;
    selection.handleSelection(QStringLiteral("a"), Qt::NoModifier, {"a", "b"});
    // clear empties the set but keeps the anchor "a".
    selection.clear();
    QVERIFY(selection.selectedFileIds().isEmpty());
    QCOMPARE(selection.lastSelectedFileId(), std::optional<QString>(QStringLiteral("a")));
    // Clicking "b" first gives reset an anchor to drop, which shows that reset removes it.
    selection.handleSelection(QStringLiteral("b"), Qt::NoModifier, {"a", "b"});
    selection.reset();
    QVERIFY(selection.selectedFileIds().isEmpty());
    QVERIFY(!selection.lastSelectedFileId().has_value());
}

void BrowserSelection::actionFor_mapsKeys_data()
{
    // The enums travel as ints through the columns. Modifiers are rebuilt into
    // Qt::KeyboardModifiers in actionFor_mapsKeys.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("hasSelection");
    QTest::addColumn<int>("expected");

    using A = KeyEventModifier::Action;
    const int ctrl = int(Qt::ControlModifier);
    const int shift = int(Qt::ShiftModifier);
    QTest::newRow("ctrl+a") << int(Qt::Key_A) << ctrl << false << int(A::selectAll);
    // An extra Shift turns Ctrl+A into no action, so the mapping needs the exact modifier set.
    QTest::newRow("ctrl+shift+a passes") << int(Qt::Key_A) << (ctrl | shift) << false << int(A::none);
    QTest::newRow("plain a passes") << int(Qt::Key_A) << 0 << true << int(A::none);
    QTest::newRow("ctrl+d") << int(Qt::Key_D) << ctrl << true << int(A::clearSelection);
    QTest::newRow("ctrl+shift+d passes") << int(Qt::Key_D) << (ctrl | shift) << true << int(A::none);
    // Backspace and Delete request a delete only when hasSelection is true; the rows without a
    // selection map both to none.
    QTest::newRow("backspace with selection") << int(Qt::Key_Backspace) << 0 << true << int(A::requestDelete);
    QTest::newRow("delete with selection") << int(Qt::Key_Delete) << 0 << true << int(A::requestDelete);
    QTest::newRow("backspace without selection") << int(Qt::Key_Backspace) << 0 << false << int(A::none);
    QTest::newRow("delete without selection") << int(Qt::Key_Delete) << 0 << false << int(A::none);
    // Ctrl+F gives find even with nothing selected.
    QTest::newRow("ctrl+f finds") << int(Qt::Key_F) << ctrl << false << int(A::find);
    QTest::newRow("ctrl+shift+f passes") << int(Qt::Key_F) << (ctrl | shift) << true << int(A::none);
    QTest::newRow("ctrl+b passes") << int(Qt::Key_B) << ctrl << true << int(A::none);
}

void BrowserSelection::actionFor_mapsKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, hasSelection);
    QFETCH(int, expected);
    QCOMPARE(int(KeyEventModifier::actionFor(key, Qt::KeyboardModifiers(modifiers), hasSelection)), expected);
}

// Runs the slots under a non-GUI application. The moc include supplies the Q_OBJECT code for this
// class, which is declared in the .cpp.
QTEST_GUILESS_MAIN(BrowserSelection)
#include "browser_selection.moc"

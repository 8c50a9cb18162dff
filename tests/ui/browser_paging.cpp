/*
 * Tests how a ColumnFileView's table model follows a listing that grows by pages: rows for a newly
 * listed tail are merged into the rows already sorted, and the result must match what a full
 * re-sort gives. Each test starts from a fresh environment, view model and table on profileA with
 * no files, and the page fixtures mix in profileB files that must never show. LogCapture records
 * the "Displaying" debug lines so a test can check that one listing update logs exactly one line
 * with the count of shown files. The rebuilt order comes from sorting the same field twice, which
 * flips the direction and flips it back; the last test drives a bare FileTableModel through
 * setRows and mergeRows.
 */
#include "LogCapture.h"
#include "ProfileTestEnvironment.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/browser/FileListView.h"
#include "ui/browser/FileSorter.h"
#include "ui/browser/FileTableModel.h"
#include "viewmodel/ViewModel.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QUuid profileA = QUuid::fromString(QStringLiteral("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));
const QUuid profileB = QUuid::fromString(QStringLiteral("{6f1c2a10-8d2e-4b7a-9a51-3c2d1e0f4b88}"));
// The line logged once six profileA files show; profileB's x1 and x2 are not counted.
const QString displayingSix =
    QStringLiteral("DEBUG: Displaying 6 files for selected profile ID: 1B4E28BA-2FA1-11D2-883F-0016D3CCA427");

// The profile defaults to profileA; created is in seconds since the epoch.
ProfileFile profileFile(const QString &id, const QString &name, const QString &purpose, qint64 created, qint64 bytes,
                        const QUuid &profile = profileA)
{
    return ProfileFile{id,    name,   purpose, QStringLiteral("file"), QDateTime::fromSecsSinceEpoch(created, Qt::UTC),
                       bytes, profile};
}

VectorFile vectorFile(const QString &id, const QString &status, qint64 created, qint64 bytes)
{
    // Store files of "vs_1"; bytes sets their size for the changed-value checks.
    return VectorFile{id,     id,   {}, QStringLiteral("vs_1"), QDateTime::fromSecsSinceEpoch(created, Qt::UTC),
                      status, bytes};
}

// Two pages whose sort keys tie across the page boundary, with another profile's files among them.
QList<ProfileFile> firstPage()
{
    // Within profileA the names tie as "a" (f2, f4) and "b" (f1, f3, f6), the times tie at 100 and
    // 200, and every size occurs twice, so most keys tie across the page boundary.
    return {profileFile("f1", "b", "batch", 200, 30), profileFile("f2", "a", "vision", 100, 10),
            profileFile("x1", "0", "batch", 1, 1, profileB), profileFile("f3", "b", "assistants", 200, 20)};
}

QList<ProfileFile> secondPage()
{
    // f5's name is "e" followed by a combining accent, which by code point sorts after every "a"
    // and "b".
    return {profileFile("f4", "a", "batch", 300, 30), profileFile("x2", "0", "vision", 400, 40, profileB),
            profileFile("f5", QStringLiteral("e\u0301"), "vision", 100, 20),
            profileFile("f6", "b", "assistants", 50, 10)};
}

// A page the listing adds at the end, filtered by "b": every name but "alpha" has one.
QList<ProfileFile> namedFirstPage()
{
    // bob and abc belong to profileB and never show, which leaves five "b" matches from profileA
    // across both pages.
    return {profileFile("f1", "beta", "batch", 200, 30), profileFile("f2", "alpha", "vision", 100, 10),
            profileFile("x1", "bob", "batch", 1, 1, profileB), profileFile("f3", "Bravo", "assistants", 300, 20)};
}

QList<ProfileFile> namedSecondPage()
{
    return {profileFile("f4", "alphabet", "batch", 50, 40), profileFile("x2", "abc", "vision", 400, 40, profileB),
            profileFile("f5", "cab", "vision", 400, 5), profileFile("f6", "abba", "assistants", 150, 25)};
}

QStringList selectedRowIds(const ColumnFileView &table)
{
    // Reads the view's selection model rather than the table's id set and maps each selected row
    // back to its file, so the check sees what the view actually highlights.
    QStringList ids;
    for (const QModelIndex &index : table.listView()->selectionModel()->selectedRows())
        ids.append(table.model()->fileAt(index.row()).id);
    // Sorted so that the comparison ignores selection order.
    ids.sort();
    return ids;
}

QString statusOf(const FileTableModel &model, const QString &id)
{
    // rowOfId returns a negative row for an id that is not shown, which yields an empty status.
    const int row = model.rowOfId(id);
    return row < 0 ? QString() : model.fileAt(row).statusText;
}

} // namespace

// The table keeps its rows when a listing only grows at its end and merges the new files in; what it
// shows must be exactly what a whole rebuild shows.
class BrowserPaging final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void nextPage_mergesInSortedOrder_data();
    void nextPage_mergesInSortedOrder();
    void changedEarlierFile_showsNewValues();
    void replacedFirstPage_showsNewFiles();
    void otherProfilesPage_keepsRows();
    void appendedPage_keepsOrderFilterAndSelection_data();
    void appendedPage_keepsOrderFilterAndSelection();
    void appendedOlderPage_insertsRowsAtEnd();
    void filter_followsRowsReplacedAndMerged_data();
    void filter_followsRowsReplacedAndMerged();

private:
    void sortAs(SortField field, bool ascending);

    std::unique_ptr<ProfileTestEnvironment> m_environment;
    std::unique_ptr<ViewModel> m_viewModel;
    std::unique_ptr<ColumnFileView> m_table;
};

void BrowserPaging::init()
{
    m_environment = std::make_unique<ProfileTestEnvironment>();
    m_viewModel = std::make_unique<ViewModel>(m_environment->config());
    m_table = std::make_unique<ColumnFileView>(*m_viewModel);
    m_viewModel->setIsProfileFilesSelected(true);
    m_viewModel->setSelectedProfileId(profileA);
}

void BrowserPaging::cleanup()
{
    m_table.reset();
    m_viewModel.reset();
    m_environment.reset();
}

void BrowserPaging::sortAs(SortField field, bool ascending)
{
    // sortBy on another field selects it; on the current field it flips the direction, so at most
    // two calls reach the wanted state.
    if (m_table->sortField() != field)
        m_table->sortBy(field);
    if (m_table->sortAscending() != ascending)
        m_table->sortBy(field);
    QCOMPARE(m_table->sortField(), field);
    QCOMPARE(m_table->sortAscending(), ascending);
}

void BrowserPaging::nextPage_mergesInSortedOrder_data()
{
    QTest::addColumn<int>("fieldValue");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("expected");

    // Listing order f1..f6; equal keys keep it, the first page's files before the second's.
    QTest::newRow("name asc") << int(SortField::name) << true << QStringList{"f2", "f4", "f1", "f3", "f6", "f5"};
    // Descending reverses the keys but not the ties: f5, then f1, f3, f6, then f2, f4.
    QTest::newRow("name desc") << int(SortField::name) << false << QStringList{"f5", "f1", "f3", "f6", "f2", "f4"};
    // In the account view the status field sorts by purpose: assistants f3, f6, batch f1, f4,
    // vision f2, f5.
    QTest::newRow("purpose asc") << int(SortField::status) << true << QStringList{"f3", "f6", "f1", "f4", "f2", "f5"};
    QTest::newRow("purpose desc") << int(SortField::status) << false << QStringList{"f2", "f5", "f1", "f4", "f3", "f6"};
    // Created times 50, 100, 100, 200, 200, 300, with ties again in listing order.
    QTest::newRow("created asc") << int(SortField::createdAt) << true
                                 << QStringList{"f6", "f2", "f5", "f1", "f3", "f4"};
    QTest::newRow("created desc") << int(SortField::createdAt) << false
                                  << QStringList{"f4", "f1", "f3", "f2", "f5", "f6"};
    // Sizes 10, 10, 20, 20, 30, 30.
    QTest::newRow("size asc") << int(SortField::size) << true << QStringList{"f2", "f6", "f3", "f5", "f1", "f4"};
    QTest::newRow("size desc") << int(SortField::size) << false << QStringList{"f1", "f4", "f3", "f5", "f2", "f6"};
}

void BrowserPaging::nextPage_mergesInSortedOrder()
{
    QFETCH(int, fieldValue);
    const auto field = SortField(fieldValue);
    QFETCH(bool, ascending);
    QFETCH(QStringList, expected);

    m_viewModel->setProfileFiles(firstPage());
    sortAs(field, ascending);
    // Only the first page's three profileA files show; x1 is left out.
    QCOMPARE(m_table->sortedFileIds().size(), 3);

    // Created just before the update, so it records only that update's lines.
    LogCapture log;
    // Nothing more to load, so no load-more row follows the merged rows.
    m_viewModel->setHasMoreProfileFiles(false);
    m_viewModel->setProfileFiles(firstPage() + secondPage());
    QCOMPARE(m_table->sortedFileIds(), expected);
    // One log line for the whole update, counting six files.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Displaying")), QStringList{displayingSix});

    // A whole rebuild in the same order gives the same rows.
    m_table->sortBy(field);
    m_table->sortBy(field);
    QCOMPARE(m_table->sortedFileIds(), expected);
    // The model's own row order is the shown order.
    QCOMPARE(m_table->model()->fileIds(), expected);
}

void BrowserPaging::changedEarlierFile_showsNewValues()
{
    // Store view; v1 starts in progress at 0 bytes.
    m_viewModel->setIsProfileFilesSelected(false);
    m_viewModel->setFiles({vectorFile("v1", "in_progress", 1, 0), vectorFile("v2", "completed", 2, 5)});
    QCOMPARE(statusOf(*m_table->model(), "v1"), QStringLiteral("in_progress"));

    // A status poll changed an earlier file while a next page came in.
    m_viewModel->setFiles(
        {vectorFile("v1", "completed", 1, 7), vectorFile("v2", "completed", 2, 5), vectorFile("v3", "failed", 3, 0)});
    // v3 is the newest and goes first, while v1 stays at the end.
    QCOMPARE(m_table->sortedFileIds(), QStringList({"v3", "v2", "v1"}));
    QCOMPARE(statusOf(*m_table->model(), "v1"), QStringLiteral("completed"));
    // v1's row took the new size as well as the new status, not only the added v3.
    QCOMPARE(m_table->model()->fileAt(m_table->model()->rowOfId("v1")).size, 7);

    // The same change with no new file.
    m_viewModel->setFiles(
        {vectorFile("v1", "failed", 1, 7), vectorFile("v2", "completed", 2, 5), vectorFile("v3", "failed", 3, 0)});
    // Same length and same ids with only a changed value, and the row still updates.
    QCOMPARE(statusOf(*m_table->model(), "v1"), QStringLiteral("failed"));
}

void BrowserPaging::replacedFirstPage_showsNewFiles()
{
    m_viewModel->setProfileFiles({profileFile("f1", "a", "batch", 1, 1), profileFile("f2", "b", "batch", 2, 1)});
    // f2 is newer, so it comes first.
    QCOMPARE(m_table->sortedFileIds(), QStringList({"f2", "f1"}));

    // Longer than before, but its beginning is no longer the files shown.
    LogCapture log;
    m_viewModel->setProfileFiles({profileFile("g1", "c", "batch", 3, 1), profileFile("f2", "b", "batch", 2, 1),
                                  profileFile("f3", "d", "batch", 0, 1)});
    // The listing no longer starts with the shown files, so the rows are rebuilt: g1 at 3, f2 at
    // 2, f3 at 0.
    QCOMPARE(m_table->sortedFileIds(), QStringList({"g1", "f2", "f3"}));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Displaying")),
             QStringList{QStringLiteral(
                 "DEBUG: Displaying 3 files for selected profile ID: 1B4E28BA-2FA1-11D2-883F-0016D3CCA427")});

    // A shorter list after a longer one.
    m_viewModel->setProfileFiles({profileFile("f2", "b", "batch", 2, 1)});
    // A shorter listing replaces the rows as well.
    QCOMPARE(m_table->sortedFileIds(), QStringList({"f2"}));
}

void BrowserPaging::otherProfilesPage_keepsRows()
{
    m_viewModel->setProfileFiles(firstPage());
    const QStringList shown = m_table->sortedFileIds();
    // f1 and f3 tie at 200 and keep listing order; f2 at 100 follows them.
    QCOMPARE(shown, QStringList({"f1", "f3", "f2"}));

    LogCapture log;
    // Adds only a profileB file, so the shown rows and their order stay the same.
    m_viewModel->setProfileFiles(firstPage() + QList<ProfileFile>{profileFile("x3", "z", "batch", 900, 1, profileB)});
    QCOMPARE(m_table->sortedFileIds(), shown);
    // Still one log line, counting three files.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Displaying")),
             QStringList{QStringLiteral(
                 "DEBUG: Displaying 3 files for selected profile ID: 1B4E28BA-2FA1-11D2-883F-0016D3CCA427")});

    // Switching to the other profile lists its files alone.
    m_viewModel->setSelectedProfileId(profileB);
    // x3 at 900 comes before x1 at 1, and none of profileA's files show.
    QCOMPARE(m_table->sortedFileIds(), QStringList({"x3", "x1"}));
}

void BrowserPaging::appendedPage_keepsOrderFilterAndSelection_data()
{
    QTest::addColumn<int>("fieldValue");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QString>("filterText");
    QTest::addColumn<QStringList>("expected");

    // Names compare by code point: "Bravo" before every lower-case name.
    QTest::newRow("name asc, filtered") << int(SortField::name) << true << "b"
                                        << QStringList{"f3", "f6", "f4", "f1", "f5"};
    QTest::newRow("name desc, filtered") << int(SortField::name) << false << "B"
                                         << QStringList{"f5", "f1", "f4", "f6", "f3"};
    QTest::newRow("name asc") << int(SortField::name) << true << "" << QStringList{"f3", "f6", "f2", "f4", "f1", "f5"};
    QTest::newRow("created desc, filtered")
        << int(SortField::createdAt) << false << "b" << QStringList{"f5", "f3", "f1", "f6", "f4"};
    QTest::newRow("size asc, filtered") << int(SortField::size) << true << "b"
                                        << QStringList{"f5", "f3", "f6", "f1", "f4"};
    QTest::newRow("purpose desc, filter hides most of the page")
        << int(SortField::status) << false << "et" << QStringList{"f1", "f4"};
}

void BrowserPaging::appendedPage_keepsOrderFilterAndSelection()
{
    QFETCH(int, fieldValue);
    const auto field = SortField(fieldValue);
    QFETCH(bool, ascending);
    QFETCH(QString, filterText);
    QFETCH(QStringList, expected);

    m_viewModel->setHasMoreProfileFiles(true);
    m_viewModel->setProfileFiles(namedFirstPage());
    sortAs(field, ascending);
    // The filter is set before the append, so the merge has to apply it to the new rows.
    m_table->setFilter(FileFilter(filterText));
    // f1 is selected before the append to check that the selection survives the insert.
    m_table->setSelectedFileIds({"f1"});

    LogCapture log;
    m_viewModel->setHasMoreProfileFiles(false);
    // appendProfileFiles adds the page after the files already listed, with nothing more to load.
    m_viewModel->appendProfileFiles(namedSecondPage());
    QCOMPARE(m_table->sortedFileIds(), expected);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Displaying")),
             QStringList{QStringLiteral(
                 "DEBUG: Displaying 6 files for selected profile ID: 1B4E28BA-2FA1-11D2-883F-0016D3CCA427")});
    // No load-more row remains, so the row count equals the number of shown files.
    QCOMPARE(m_table->model()->rowCount(), expected.size());
    // The shown total sums only the files that passed the filter, recomputed here from both pages.
    QCOMPARE(m_table->model()->shownBytes(), [&] {
        qint64 bytes = 0;
        for (const ProfileFile &file : namedFirstPage() + namedSecondPage()) {
            if (expected.contains(file.id))
                bytes += file.bytes;
        }
        return bytes;
    }());
    // The selected row is still selected in the view, wherever the new rows went.
    QCOMPARE(m_table->selectedFileIds(), QSet<QString>{"f1"});
    QCOMPARE(selectedRowIds(*m_table), QStringList{"f1"});

    // Clearing the filter shows the appended rows it hid, in the same order a whole rebuild gives.
    m_table->setFilter(FileFilter());
    const QStringList merged = m_table->sortedFileIds();
    // Unfiltered, the six profileA files f1 to f6 show.
    QCOMPARE(merged.size(), 6);
    m_table->sortBy(field);
    m_table->sortBy(field);
    // Flipping the direction and back rebuilds the rows, and the order must match the merged one.
    QCOMPARE(m_table->sortedFileIds(), merged);
}

void BrowserPaging::appendedOlderPage_insertsRowsAtEnd()
{
    m_viewModel->setHasMoreProfileFiles(true);
    m_viewModel->setProfileFiles(firstPage());
    // Newest first: f1 and f3 at 200, then f2 at 100.
    sortAs(SortField::createdAt, false);
    m_table->setSelectedFileIds({"f2", "f3"});
    QCOMPARE(m_table->sortedFileIds(), QStringList({"f1", "f3", "f2"}));

    // The next page is older than every row shown: its rows are one insertion after them, ahead of the
    // load-more row, and the view keeps its state instead of being reset.
    QVERIFY(m_viewModel->isProfileFileListed("f1"));
    QVERIFY(!m_viewModel->isProfileFileListed("f4"));
    QSignalSpy inserted(m_table->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(m_table->model(), &QAbstractItemModel::modelReset);
    // f4 at 90 and f5 at 80 are older than every shown row.
    m_viewModel->appendProfileFiles({profileFile("f4", "d", "batch", 90, 1), profileFile("f5", "e", "batch", 80, 2)});
    QCOMPARE(m_table->sortedFileIds(), QStringList({"f1", "f3", "f2", "f4", "f5"}));
    QCOMPARE(reset.size(), 0);
    // One insertion covers both new rows.
    QCOMPARE(inserted.size(), 1);
    // rowsInserted carries parent, first and last: rows 3 to 4, right after the three shown rows.
    QCOMPARE(inserted.at(0).at(1).toInt(), 3);
    QCOMPARE(inserted.at(0).at(2).toInt(), 4);
    // Five files plus the load-more row, which stays because more pages are still expected.
    QCOMPARE(m_table->model()->rowCount(), 6);
    QVERIFY(m_table->model()->hasLoadMoreRow());
    QCOMPARE(selectedRowIds(*m_table), QStringList({"f2", "f3"}));

    // The id index behind the listing's duplicate check follows appends and replacements.
    QVERIFY(m_viewModel->isProfileFileListed("f4"));
    m_viewModel->setProfileFiles(firstPage());
    // Replacing the listing with the first page drops f4 from the index.
    QVERIFY(!m_viewModel->isProfileFileListed("f4"));
    QCOMPARE(m_table->sortedFileIds(), QStringList({"f1", "f3", "f2"}));
}

void BrowserPaging::filter_followsRowsReplacedAndMerged_data()
{
    QTest::addColumn<QString>("text");
    // afterSet, afterReplace and afterMerge are the ids shown after each step, in sorted order.
    QTest::addColumn<QStringList>("afterSet");
    QTest::addColumn<QStringList>("afterReplace");
    QTest::addColumn<QStringList>("afterMerge");
    // Set: f1 "Stra\u00dfe.pdf", f2 "\u00c4rger.txt", f3 "notes"; replaced by f2 and f3 alone; then f4
    // "STRASSE.md", f5 "\u00e4rgerlich" and f6 "x" merged in.
    QTest::newRow("umlaut in any case") << "\u00e4RGER" << QStringList{"f2"} << QStringList{"f2"}
                                        << QStringList{"f2", "f5"};
    // "straß" matches Straße but not STRASSE, so the sharp s is not folded to "ss".
    QTest::newRow("sharp s, removed row") << "stra\u00df" << QStringList{"f1"} << QStringList{} << QStringList{};
    // "STRA" matches both spellings regardless of case, so the merged STRASSE row shows.
    QTest::newRow("removed row, merged row") << "STRA" << QStringList{"f1"} << QStringList{} << QStringList{"f4"};
    // Every id starts with f, so every row shows at each step.
    QTest::newRow("ids") << "f" << QStringList{"f1", "f2", "f3"} << QStringList{"f2", "f3"}
                         << QStringList{"f2", "f3", "f4", "f5", "f6"};
    // Name and id are matched separately, so text spanning "notes" and "f3" finds nothing.
    QTest::newRow("across name and id") << "notesf" << QStringList{} << QStringList{} << QStringList{};
}

void BrowserPaging::filter_followsRowsReplacedAndMerged()
{
    QFETCH(QString, text);
    QFETCH(QStringList, afterSet);
    QFETCH(QStringList, afterReplace);
    QFETCH(QStringList, afterMerge);
    // Builds rows carrying each file's position in the list and sorts them by name ascending, the
    // same sorter that is passed to mergeRows.
    const auto rowsOf = [](const QList<ProfileFile> &files) {
        std::vector<FileRow> rows;
        for (qsizetype i = 0; i < files.size(); ++i)
            rows.push_back(FileRow::fromProfileFile(files[i], i));
        FileSorter(SortField::name, true).sort(rows);
        return rows;
    };
    // Sorted so the checks ignore row order.
    const auto shownIds = [](const FileTableModel &model) {
        QStringList ids = model.fileIds();
        ids.sort();
        return ids;
    };
    const ProfileFile f1 = profileFile("f1", QStringLiteral("Stra\u00dfe.pdf"), "batch", 1, 1);
    const ProfileFile f2 = profileFile("f2", QStringLiteral("\u00c4rger.txt"), "batch", 2, 1);
    const ProfileFile f3 = profileFile("f3", "notes", "vision", 3, 1);
    FileTableModel model;
    // The filter is set before any rows exist, so setRows has to filter the rows it receives.
    model.setFilter(FileFilter(text));
    model.setRows(true, rowsOf({f1, f2, f3}), true);
    QCOMPARE(shownIds(model), afterSet);
    // f1 drops out, and its match has to go with it.
    model.setRows(true, rowsOf({f2, f3}), true);
    QCOMPARE(shownIds(model), afterReplace);
    // f4, f5 and f6 merge into the shown rows, and the filter has to apply to them as they arrive.
    model.mergeRows(rowsOf({profileFile("f4", "STRASSE.md", "batch", 4, 1),
                            profileFile("f5", QStringLiteral("\u00e4rgerlich"), "vision", 5, 1),
                            profileFile("f6", "x", "batch", 6, 1)}),
                    FileSorter(SortField::name, true), false);
    QCOMPARE(shownIds(model), afterMerge);
    // Cleared and typed again, the filter finds the same rows by a search of every row.
    model.setFilter(FileFilter());
    // Unfiltered, five files remain: f2 and f3 kept, and f4 to f6 merged.
    QCOMPARE(model.fileCount(), 5);
    model.setFilter(FileFilter(text));
    // Set again, the filter searches every row and finds what the merge already found.
    QCOMPARE(shownIds(model), afterMerge);
}

// The Q_OBJECT class is declared in this .cpp, so its moc output is included here.
QTEST_MAIN(BrowserPaging)
#include "browser_paging.moc"

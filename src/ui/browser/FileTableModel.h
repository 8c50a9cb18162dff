#pragma once

#include "ui/browser/FileRow.h"
#include "ui/browser/SortField.h"
#include "viewmodel/FileFilter.h"
#include "viewmodel/FilterKeys.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

class FileSorter;

// The rows of the file table in display order. The display role carries the formatted text, the
// sort role the raw value (bytes, milliseconds, the composed string), so formatting costs only the
// rows that are drawn.
//
// The model holds every listed row and shows those its filter admits: fileCount(), fileAt() and
// fileIds() speak of the shown rows, so every action taken on them leaves hidden rows alone; the
// listed ones are reached through listedCount() and listedAt().
class FileTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileTableModel)

public:
    enum Role {
        SortRole = Qt::UserRole + 1,
        FileIdRole,
        SortFieldRole,
        StatusColorRole,
        SpinnerRole,
        LoadMoreRowRole,
    };

    explicit FileTableModel(QObject *parent = nullptr);

    // Profile mode shows NAME, PURPOSE, CREATED, SIZE; store mode NAME, CREATED, STATUS, SIZE.
    static SortField fieldOfColumn(bool profileMode, int column);
    static int columnOfField(bool profileMode, SortField field);
    static QString titleOfColumn(bool profileMode, int column);

    // Replaces every row; `loadMoreRow` adds one trailing row that holds the load-more control.
    void setRows(bool profileMode, std::vector<FileRow> rows, bool loadMoreRow);
    // Merges rows sorted by `sorter` into the rows, which are in that order too; the mode stays. The
    // work is that of the new rows, apart from moving indices; rows that land together are announced
    // as one insertion, so the view keeps its state.
    void mergeRows(std::vector<FileRow> sortedRows, const FileSorter &sorter, bool loadMoreRow);
    void setLoadMoreRow(bool present);
    bool hasLoadMoreRow() const;
    bool isProfileMode() const;
    int fileCount() const;
    const FileRow &fileAt(int row) const;
    const QStringList &fileIds() const;
    int rowOfId(const QString &id) const;
    int listedCount() const;
    // A listed row, in the order the rows were added (not the display order).
    const FileRow &listedAt(int index) const;
    // Shows only the rows `filter` admits; rows merged in later are filtered too.
    void setFilter(const FileFilter &filter);
    const FileFilter &filter() const;
    // Total bytes of the shown rows.
    qint64 shownBytes() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void refreshShown();
    void refreshShownBytes();
    const FileRow &shownAt(int row) const;

    bool m_profileMode = true;
    bool m_loadMoreRow = false;
    // Every listed row, in the order the rows came; a next page is added at the end and never moves
    // the rows held already, so only small indices are reordered when it is merged in.
    std::deque<FileRow> m_rows;
    // Indices into m_rows in display order.
    std::vector<int> m_order;
    FileFilter m_filter;
    // The filter's view of m_rows, in the same order.
    FilterKeys m_keys;
    // Indices into m_rows of the shown rows, in display order, while the filter is active.
    std::vector<int> m_shown;
    // Where the next m_shown is made while the current one is read.
    std::vector<int> m_nextShown;
    qint64 m_shownBytes = 0;
    // The shown ids, made when first asked for after a change.
    mutable std::optional<QStringList> m_ids;
};

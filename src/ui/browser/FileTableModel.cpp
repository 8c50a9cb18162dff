/*
 * Holds the listed rows in arrival order in m_rows, with m_order as display-order indices into
 * them and m_shown as the subset the active filter admits. m_keys keeps filter data and sizes
 * aligned index for index with m_rows. setRows rebuilds everything inside one model reset,
 * mergeRows splices a sorted page into m_order and m_shown, and setFilter recomputes m_shown.
 * Every view-facing accessor goes through shownAt, which reads m_shown while the filter is active
 * and m_order otherwise; one optional load-more row follows the files. The cached id list m_ids is
 * dropped whenever the shown rows change.
 */
#include "ui/browser/FileTableModel.h"

#include "ui/browser/FileFormatting.h"
#include "ui/browser/FileSorter.h"
#include "util/ShownText.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <iterator>
#include <numeric>

FileTableModel::FileTableModel(QObject *parent) : QAbstractTableModel(parent) {}

// Columns 1 and 2 swap between modes: profile mode has status at 1 and created at 2, store mode
// the reverse. Every column past 2 is size.
SortField FileTableModel::fieldOfColumn(bool profileMode, int column)
{
    switch (column) {
    case 0:
        return SortField::name;
    case 1:
        return profileMode ? SortField::status : SortField::createdAt;
    case 2:
        return profileMode ? SortField::createdAt : SortField::status;
    default:
        return SortField::size;
    }
}

// Inverts fieldOfColumn by searching the four columns. It returns column 0 if no column matches.
int FileTableModel::columnOfField(bool profileMode, SortField field)
{
    for (int column = 0; column < 4; ++column) {
        if (fieldOfColumn(profileMode, column) == field)
            return column;
    }
    return 0;
}

QString FileTableModel::titleOfColumn(bool profileMode, int column)
{
    switch (fieldOfColumn(profileMode, column)) {
    case SortField::name:
        return tr("NAME");
    case SortField::status:
        // The status field is titled PURPOSE in profile mode.
        return profileMode ? tr("PURPOSE") : tr("STATUS");
    case SortField::createdAt:
        return tr("CREATED");
    case SortField::size:
        return tr("SIZE");
    }
    return {};
}

void FileTableModel::setRows(bool profileMode, std::vector<FileRow> rows, bool loadMoreRow)
{
    beginResetModel();
    m_profileMode = profileMode;
    m_rows.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    // m_keys is rebuilt in the same order as m_rows, so key i always describes row i.
    m_keys.clear();
    m_keys.reserve(int(m_rows.size()));
    // The rows come in display order, their strings lie where the listing made them: asking for the
    // strings of a row a few rows ahead hides most of the wait for memory.
    constexpr size_t ahead = 8;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (i + ahead < m_rows.size()) {
            __builtin_prefetch(m_rows[i + ahead].name.constData());
            __builtin_prefetch(m_rows[i + ahead].id.constData());
        }
        const FileRow &row = m_rows[i];
        m_keys.append(row.name, row.id, row.statusText, row.size);
    }
    m_order.resize(m_rows.size());
    // The rows arrive already in display order, so the display order starts as the identity
    // 0..n-1.
    std::iota(m_order.begin(), m_order.end(), 0);
    // An empty table never gets a load-more row; setLoadMoreRow applies the same rule.
    m_loadMoreRow = loadMoreRow && !m_rows.empty();
    // The filter survives setRows and is applied again to the new rows.
    refreshShown();
    endResetModel();
}

namespace {

// For each of `fresh` (in display order), how many entries of `sequence` come before it: ties leave the
// entries already there first.
template <typename Before>
std::vector<size_t> insertionPoints(const std::vector<int> &sequence, const std::vector<int> &fresh, Before before)
{
    // Because fresh is sorted, each search starts at the previous point, so the points never
    // decrease. upper_bound places a fresh row after existing rows it ties with. For example,
    // A,C,E with fresh B,D,F gives points 1, 2 and 3.
    std::vector<size_t> points;
    points.reserve(fresh.size());
    auto from = sequence.cbegin();
    for (const int index : fresh) {
        from = std::upper_bound(from, sequence.cend(), index, before);
        points.push_back(size_t(from - sequence.cbegin()));
    }
    return points;
}

// Puts `fresh` into `sequence` at `points`, in place and from the back, so every index moves once.
void insertAt(std::vector<int> &sequence, const std::vector<int> &fresh, const std::vector<size_t> &points)
{
    // Worked example: sequence A,C,E, fresh B,D, points 1,2. For i=1, E moves to index 4 and D
    // goes to 3. For i=0, C moves to 2 and B goes to 1, giving A,B,C,D,E.
    size_t end = sequence.size();
    sequence.resize(sequence.size() + fresh.size());
    for (size_t i = fresh.size(); i-- > 0;) {
        const size_t point = points[i];
        std::move_backward(sequence.begin() + qsizetype(point), sequence.begin() + qsizetype(end),
                           sequence.begin() + qsizetype(end + i + 1));
        sequence[point + i] = fresh[i];
        end = point;
    }
}

} // namespace

void FileTableModel::mergeRows(std::vector<FileRow> sortedRows, const FileSorter &sorter, bool loadMoreRow)
{
    // An empty page can only add or remove the load-more row.
    if (sortedRows.empty()) {
        setLoadMoreRow(loadMoreRow);
        return;
    }
    // New rows are appended, so every index already held in m_order and m_shown stays valid.
    const int first = int(m_rows.size());
    for (FileRow &row : sortedRows) {
        m_keys.append(row.name, row.id, row.statusText, row.size);
        m_rows.push_back(std::move(row));
    }
    std::vector<int> fresh(m_rows.size() - size_t(first));
    std::iota(fresh.begin(), fresh.end(), first);
    // Indices are compared through their rows. insertionPoints relies on both m_order and the new
    // rows being sorted by this same sorter.
    auto before = [this, &sorter](int a, int b) { return sorter.before(m_rows[size_t(a)], m_rows[size_t(b)]); };
    const std::vector<size_t> orderPoints = insertionPoints(m_order, fresh, before);

    // What the view sees: the shown rows, which are all rows unless a filter is active.
    const bool filtered = m_filter.isActive();
    std::vector<int> freshShown;
    if (filtered)
        m_keys.admitted(m_filter, fresh, freshShown);
    else
        freshShown = fresh;
    // Without a filter, the shown rows are m_order, so the same points serve both.
    const std::vector<size_t> shownPoints = filtered ? insertionPoints(m_shown, freshShown, before) : orderPoints;
    // Equal first and last points mean every shown new row lands in one contiguous block, e.g.
    // points 40,40,40 insert view rows 40..42. When no new row is shown, the list is empty and
    // neither begin call runs.
    const bool oneRun = !shownPoints.empty() && shownPoints.front() == shownPoints.back();
    const bool loadMore = loadMoreRow && !m_rows.empty();

    // New rows that land in one place (a listing sorted the way it pages) are one insertion; rows spread
    // through the table would be thousands of them, each costing the view a pass, so they reset it.
    if (oneRun)
        beginInsertRows({}, int(shownPoints.front()), int(shownPoints.front() + freshShown.size()) - 1);
    else if (!freshShown.empty())
        beginResetModel();
    // m_order takes the new rows even when the filter hides all of them.
    insertAt(m_order, fresh, orderPoints);
    if (filtered)
        insertAt(m_shown, freshShown, shownPoints);
    // Only shown rows count toward shownBytes.
    for (const int index : freshShown)
        m_shownBytes += m_rows[size_t(index)].size;
    m_ids.reset();
    if (oneRun) {
        endInsertRows();
        // The load-more change is a separate insert or remove, at fileCount(), which now counts
        // the new rows.
        setLoadMoreRow(loadMore);
    } else if (!freshShown.empty()) {
        // Inside a reset the flag is set directly; endResetModel covers it.
        m_loadMoreRow = loadMore;
        endResetModel();
    } else {
        // No new row is visible, so only the load-more row may change.
        setLoadMoreRow(loadMore);
    }
}

void FileTableModel::refreshShown()
{
    // m_shown is filled only while a filter is active; otherwise it stays empty and shownAt reads
    // m_order.
    m_shown.clear();
    if (m_filter.isActive())
        m_keys.admitted(m_filter, m_order, m_shown);
    refreshShownBytes();
}

void FileTableModel::refreshShownBytes()
{
    m_ids.reset();
    // The sizes sit together beside the keys: summing them reads no row.
    m_shownBytes = m_filter.isActive() ? m_keys.bytes(m_shown) : m_keys.allBytes();
}

void FileTableModel::setFilter(const FileFilter &filter)
{
    if (filter == m_filter)
        return;
    // Requires the old filter to be active, since m_shown is empty otherwise. When
    // filter.narrows(m_filter) holds, only the rows shown now are tested again.
    const bool narrowing = m_filter.isActive() && filter.narrows(m_filter);
    beginResetModel();
    m_filter = filter;
    // Typing one more letter only looks again at the rows shown already.
    if (narrowing) {
        // The result goes into a separate buffer while m_shown is read; the swap keeps both
        // allocations for the next narrowing.
        m_keys.admitted(m_filter, m_shown, m_nextShown);
        m_shown.swap(m_nextShown);
        refreshShownBytes();
    } else {
        refreshShown();
    }
    endResetModel();
}

const FileFilter &FileTableModel::filter() const
{
    return m_filter;
}

qint64 FileTableModel::shownBytes() const
{
    return m_shownBytes;
}

int FileTableModel::listedCount() const
{
    return int(m_rows.size());
}

const FileRow &FileTableModel::listedAt(int index) const
{
    // at() checks the bounds here, while the shown accessors index without a check.
    return m_rows.at(size_t(index));
}

const FileRow &FileTableModel::shownAt(int row) const
{
    return m_rows[size_t(m_filter.isActive() ? m_shown[size_t(row)] : m_order[size_t(row)])];
}

void FileTableModel::setLoadMoreRow(bool present)
{
    present = present && !m_rows.empty();
    if (present == m_loadMoreRow)
        return;
    // The load-more row sits right after the last shown file.
    const int row = fileCount();
    if (present) {
        beginInsertRows({}, row, row);
        m_loadMoreRow = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, row, row);
        m_loadMoreRow = false;
        endRemoveRows();
    }
}

bool FileTableModel::hasLoadMoreRow() const
{
    return m_loadMoreRow;
}

bool FileTableModel::isProfileMode() const
{
    return m_profileMode;
}

int FileTableModel::fileCount() const
{
    return m_filter.isActive() ? int(m_shown.size()) : int(m_rows.size());
}

const FileRow &FileTableModel::fileAt(int row) const
{
    Q_ASSERT(row >= 0 && row < fileCount());
    return shownAt(row);
}

const QStringList &FileTableModel::fileIds() const
{
    // Built on first use after refreshShownBytes or mergeRows cleared it.
    if (!m_ids) {
        QStringList ids;
        ids.reserve(fileCount());
        for (int row = 0; row < fileCount(); ++row)
            ids.append(shownAt(row).id);
        m_ids = std::move(ids);
    }
    return *m_ids;
}

int FileTableModel::rowOfId(const QString &id) const
{
    // A linear search of the shown ids; gives -1 when the id is not shown.
    return int(fileIds().indexOf(id));
}

int FileTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return fileCount() + (m_loadMoreRow ? 1 : 0);
}

int FileTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant FileTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Rows past the files are the load-more row. It answers LoadMoreRowRole, and it has a label in
    // column 0 only.
    if (index.row() >= fileCount()) {
        if (role == LoadMoreRowRole)
            return true;
        if (role == Qt::DisplayRole && index.column() == 0)
            return tr("Load More Files");
        return {};
    }
    const FileRow &row = shownAt(index.row());
    const SortField field = fieldOfColumn(m_profileMode, index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (field) {
        case SortField::name:
            return FileFormatting::displayName(row.name);
        case SortField::status:
            // A failed store file says why in its row.
            return row.lastError().isEmpty() ? row.statusText
                                             : tr("%1: %2").arg(row.statusText, shownText(row.lastError()));
        case SortField::createdAt:
            // Shows only the date, in the current locale's short format.
            return QLocale().toString(QDateTime::fromMSecsSinceEpoch(row.createdAtMs).date(), QLocale::ShortFormat);
        case SortField::size:
            return FileFormatting::formatFileSize(row.size);
        }
        return {};
    case Qt::ToolTipRole:
        if (field == SortField::name)
            return shownText(row.id);
        if (field == SortField::status && !row.lastError().isEmpty())
            return shownText(row.lastError());
        return {};
    case Qt::TextAlignmentRole:
        return field == SortField::size ? int(Qt::AlignRight | Qt::AlignVCenter)
                                        : int(Qt::AlignLeft | Qt::AlignVCenter);
    case SortRole:
        switch (field) {
        case SortField::name:
            return row.nameKey();
        case SortField::status:
            return row.statusKey();
        case SortField::createdAt:
            return row.createdAtMs;
        case SortField::size:
            return row.size;
        }
        return {};
    case FileIdRole:
        return row.id;
    case SortFieldRole:
        return int(field);
    case StatusColorRole:
        return FileFormatting::statusColor(row.statusText);
    case SpinnerRole:
        // The spinner only shows in store mode.
        return !m_profileMode && FileFormatting::showsSpinner(row.statusText);
    case LoadMoreRowRole:
        // File rows answer false explicitly, so the role separates them from the load-more row.
        return false;
    default:
        return {};
    }
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the four horizontal titles are provided here; everything else goes to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return titleOfColumn(m_profileMode, section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags FileTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

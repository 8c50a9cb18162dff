#include "ui/browser/FileTableModel.h"

#include "ui/browser/FileFormatting.h"
#include "ui/browser/FileSorter.h"
#include "util/ShownText.h"

#include <QDateTime>
#include <QLocale>

#include <tuple>

FileTableModel::FileTableModel(QObject *parent) : QAbstractTableModel(parent) {}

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
    m_rows = std::move(rows);
    m_loadMoreRow = loadMoreRow && !m_rows.empty();
    refreshShown();
    refreshIds();
    endResetModel();
}

void FileTableModel::mergeRows(std::vector<FileRow> sortedRows, const FileSorter &sorter, bool loadMoreRow)
{
    beginResetModel();
    sorter.merge(m_rows, std::move(sortedRows));
    m_loadMoreRow = loadMoreRow && !m_rows.empty();
    refreshShown();
    refreshIds();
    endResetModel();
}

namespace {

std::tuple<const QString &, const QString &, const QString &> filterKeys(const FileRow &row)
{
    return {row.name, row.id, row.statusText};
}

} // namespace

void FileTableModel::refreshShown()
{
    m_shown.clear();
    if (m_filter.isActive())
        m_shown = m_filter.admitted(int(m_rows.size()), [this](int i) { return filterKeys(m_rows[size_t(i)]); });
}

void FileTableModel::refreshIds()
{
    m_ids.clear();
    const int count = fileCount();
    m_ids.reserve(count);
    for (int row = 0; row < count; ++row)
        m_ids.append(shownAt(row).id);
}

void FileTableModel::setFilter(const FileFilter &filter)
{
    if (filter == m_filter)
        return;
    const bool narrowing = m_filter.isActive() && filter.narrows(m_filter);
    beginResetModel();
    m_filter = filter;
    // Typing one more letter only looks again at the rows shown already.
    if (narrowing)
        m_shown = m_filter.admitted(m_shown, [this](int i) { return filterKeys(m_rows[size_t(i)]); });
    else
        refreshShown();
    refreshIds();
    endResetModel();
}

const FileFilter &FileTableModel::filter() const
{
    return m_filter;
}

qint64 FileTableModel::shownBytes() const
{
    qint64 total = 0;
    for (int row = 0; row < fileCount(); ++row)
        total += shownAt(row).size;
    return total;
}

int FileTableModel::listedCount() const
{
    return int(m_rows.size());
}

const FileRow &FileTableModel::listedAt(int index) const
{
    return m_rows.at(size_t(index));
}

const FileRow &FileTableModel::shownAt(int row) const
{
    return m_filter.isActive() ? m_rows[size_t(m_shown[size_t(row)])] : m_rows[size_t(row)];
}

void FileTableModel::setLoadMoreRow(bool present)
{
    present = present && !m_rows.empty();
    if (present == m_loadMoreRow)
        return;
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
    return m_ids;
}

int FileTableModel::rowOfId(const QString &id) const
{
    return int(m_ids.indexOf(id));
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
            return row.lastError.isEmpty() ? row.statusText
                                           : tr("%1: %2").arg(row.statusText, shownText(row.lastError));
        case SortField::createdAt:
            return QLocale().toString(QDateTime::fromMSecsSinceEpoch(row.createdAtMs).date(), QLocale::ShortFormat);
        case SortField::size:
            return FileFormatting::formatFileSize(row.size);
        }
        return {};
    case Qt::ToolTipRole:
        if (field == SortField::name)
            return shownText(row.id);
        if (field == SortField::status && !row.lastError.isEmpty())
            return shownText(row.lastError);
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
        return !m_profileMode && FileFormatting::showsSpinner(row.statusText);
    case LoadMoreRowRole:
        return false;
    default:
        return {};
    }
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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

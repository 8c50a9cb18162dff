#include "ui/browser/FileTableModel.h"

#include "ui/browser/FileFormatting.h"
#include "ui/browser/FileSorter.h"
#include "util/ShownText.h"

#include <QDateTime>
#include <QLocale>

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
    refreshIds();
    endResetModel();
}

void FileTableModel::mergeRows(std::vector<FileRow> sortedRows, const FileSorter &sorter, bool loadMoreRow)
{
    beginResetModel();
    sorter.merge(m_rows, std::move(sortedRows));
    m_loadMoreRow = loadMoreRow && !m_rows.empty();
    refreshIds();
    endResetModel();
}

void FileTableModel::refreshIds()
{
    m_ids.clear();
    m_ids.reserve(qsizetype(m_rows.size()));
    for (const FileRow &row : m_rows)
        m_ids.append(row.id);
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
    return int(m_rows.size());
}

const FileRow &FileTableModel::fileAt(int row) const
{
    return m_rows.at(size_t(row));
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
    const FileRow &row = m_rows[size_t(index.row())];
    const SortField field = fieldOfColumn(m_profileMode, index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (field) {
        case SortField::name:
            return FileFormatting::displayName(row.name);
        case SortField::status:
            return row.statusText;
        case SortField::createdAt:
            return QLocale().toString(QDateTime::fromMSecsSinceEpoch(row.createdAtMs).date(), QLocale::ShortFormat);
        case SortField::size:
            return FileFormatting::formatFileSize(row.size);
        }
        return {};
    case Qt::ToolTipRole:
        return field == SortField::name ? QVariant(shownText(row.id)) : QVariant();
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

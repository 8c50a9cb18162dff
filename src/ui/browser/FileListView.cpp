#include "ui/browser/FileListView.h"

#include "ui/browser/FileRowDelegate.h"
#include "ui/browser/FileTableModel.h"
#include "ui/browser/LoadMoreView.h"
#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace {
// Fixed columns include the 12 px between cells; the name column takes what is left.
constexpr int cellGap = 12;
int fixedWidth(SortField field)
{
    switch (field) {
    case SortField::status:
        return 120 + cellGap;
    case SortField::createdAt:
        return 150 + cellGap;
    case SortField::size:
        return 80 + cellGap + 8;
    case SortField::name:
        break;
    }
    return 150;
}

// The narrowest each fixed column gets when the window is small, so the names stay readable.
int narrowestWidth(SortField field)
{
    switch (field) {
    case SortField::status:
        return 72 + cellGap;
    case SortField::createdAt:
        return 84 + cellGap;
    case SortField::size:
        return 56 + cellGap;
    case SortField::name:
        break;
    }
    return 60;
}

// The name column never gets narrower than this while another column can still give way.
constexpr int nameMinimumWidth = 180;
} // namespace

FileListView::FileListView(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new FileRowDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    setTabKeyNavigation(false);
    setMouseTracking(false);
    setAccessibleName(tr("Files"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    horizontalHeader()->setMinimumSectionSize(40);
    Theme::follow(this, [this] {
        const QPalette current = QApplication::palette();
        QPalette palette = this->palette();
        palette.setColor(QPalette::Base, current.color(QPalette::Window));
        setPalette(palette);
        // Fusion draws the scroll bar's thumb in the button colour, which on a light window is nearly
        // the groove's own: a thumb a third of the way to the text colour is seen at a glance.
        QPalette scrollPalette = verticalScrollBar()->palette();
        const QColor window = current.color(QPalette::Window);
        const QColor text = current.color(QPalette::WindowText);
        scrollPalette.setColor(QPalette::Button, Theme::mix(window, text, 0.3f));
        verticalScrollBar()->setPalette(scrollPalette);
    });
    setFont(WindowStyle::body());
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &FileListView::reportBottomEdge);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &FileListView::columnGeometryChanged);
    m_spinnerTimer.setInterval(80);
    connect(&m_spinnerTimer, &QTimer::timeout, this, &FileListView::advanceSpinners);
}

int FileListView::spinnerAngle() const
{
    return m_spinnerAngle;
}

void FileListView::advanceSpinners()
{
    if (!m_model || m_model->isProfileMode() || m_model->fileCount() == 0)
        return;
    // Only the rows on screen are looked at, so a long list costs nothing here.
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = m_model->fileCount() - 1;
    last = std::min(last, m_model->fileCount() - 1);
    const int statusColumn = FileTableModel::columnOfField(false, SortField::status);
    for (int row = first; row <= last; ++row) {
        if (m_model->index(row, statusColumn).data(FileTableModel::SpinnerRole).toBool()) {
            m_spinnerAngle = (m_spinnerAngle + 30) % 360;
            viewport()->update();
            return;
        }
    }
}

void FileListView::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    m_spinnerTimer.start();
}

void FileListView::hideEvent(QHideEvent *event)
{
    m_spinnerTimer.stop();
    QTableView::hideEvent(event);
}

void FileListView::setFileModel(FileTableModel *model)
{
    m_model = model;
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnWidths();
        m_hasReported = false;
    });
    applyColumnWidths();
}

FileTableModel *FileListView::fileModel() const
{
    return m_model;
}

void FileListView::applyColumnWidths()
{
    if (!m_model)
        return;
    QHeaderView *header = horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    const bool profileMode = m_model->isProfileMode();
    int widths[4] = {0, 0, 0, 0};
    int fixedTotal = 0;
    for (int column = 1; column < 4; ++column) {
        widths[column] = fixedWidth(FileTableModel::fieldOfColumn(profileMode, column));
        fixedTotal += widths[column];
    }
    // When the name would fall below its minimum, the other columns give way first, from the last
    // one, down to their own minimums.
    int shortfall = nameMinimumWidth - (viewport()->width() - fixedTotal);
    for (int column = 3; column >= 1 && shortfall > 0; --column) {
        const int spare = widths[column] - narrowestWidth(FileTableModel::fieldOfColumn(profileMode, column));
        const int give = std::min(spare, shortfall);
        widths[column] -= give;
        shortfall -= give;
    }
    for (int column = 1; column < 4; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, widths[column]);
    }
    Q_EMIT columnGeometryChanged();
}

QString FileListView::idOfRow(int row) const
{
    if (!m_model || row < 0 || row >= m_model->fileCount())
        return {};
    return m_model->fileAt(row).id;
}

void FileListView::showSelection(const QSet<QString> &selectedIds)
{
    if (!m_model || !selectionModel())
        return;
    // Contiguous runs keep the selection small even when thousands of rows are selected.
    QItemSelection selection;
    // Nothing selected needs no look at the rows, which may be many.
    const int count = selectedIds.isEmpty() ? 0 : m_model->fileCount();
    const int lastColumn = m_model->columnCount() - 1;
    int runStart = -1;
    for (int row = 0; row <= count; ++row) {
        const bool selected = row < count && selectedIds.contains(m_model->fileAt(row).id);
        if (selected && runStart < 0)
            runStart = row;
        if (!selected && runStart >= 0) {
            selection.select(m_model->index(runStart, 0), m_model->index(row - 1, lastColumn));
            runStart = -1;
        }
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void FileListView::refreshLoadMoreRow(bool isLoading)
{
    if (!m_model)
        return;
    clearSpans();
    if (!m_model->hasLoadMoreRow()) {
        if (m_loadMoreView)
            m_loadMoreView->deleteLater();
        return;
    }
    const int row = m_model->fileCount();
    setSpan(row, 0, 1, m_model->columnCount());
    verticalHeader()->resizeSection(row, loadMoreRowHeight);
    const QModelIndex index = m_model->index(row, 0);
    if (!m_loadMoreView || indexWidget(index) != m_loadMoreView) {
        auto *view = new LoadMoreView;
        connect(view, &LoadMoreView::loadMoreClicked, this, &FileListView::loadMoreRequested);
        setIndexWidget(index, view);
        m_loadMoreView = view;
    }
    m_loadMoreView->setIsLoading(isLoading);
}

LoadMoreView *FileListView::loadMoreView() const
{
    return m_loadMoreView;
}

double FileListView::rowStackBottomEdge() const
{
    return double(verticalHeader()->length() - verticalScrollBar()->value());
}

QRect FileListView::rowRect(int row) const
{
    if (!m_model)
        return {};
    const QRect first = visualRect(m_model->index(row, 0));
    const QRect last = visualRect(m_model->index(row, m_model->columnCount() - 1));
    return first.united(last);
}

void FileListView::reportBottomEdge()
{
    if (!m_model || !isVisible())
        return;
    const double edge = rowStackBottomEdge();
    if (m_hasReported && edge == m_lastBottomEdge)
        return;
    m_hasReported = true;
    m_lastBottomEdge = edge;
    Q_EMIT bottomEdgeChanged(edge);
}

void FileListView::updateGeometries()
{
    QTableView::updateGeometries();
    reportBottomEdge();
}

void FileListView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    applyColumnWidths();
    reportBottomEdge();
}

void FileListView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAt(event->position().toPoint().y());
    const QString id = idOfRow(row);
    if (id.isEmpty())
        return;
    selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
    Q_EMIT selectionRequested(id, event->modifiers());
}

void FileListView::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging across rows does not select them; the table's click rules decide alone.
    event->accept();
}

void FileListView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void FileListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void FileListView::moveCurrent(int row, Qt::KeyboardModifiers modifiers)
{
    if (!m_model || m_model->fileCount() == 0)
        return;
    row = std::clamp(row, 0, m_model->fileCount() - 1);
    const QModelIndex index = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
    const QString id = idOfRow(row);
    // The highlighted row is always the selected one (Shift extends the range to it): a highlight
    // away from the selection would make Delete act on rows the user is not looking at.
    if (modifiers.testFlag(Qt::ShiftModifier))
        Q_EMIT extendRequested(id);
    else
        Q_EMIT selectionRequested(id, Qt::NoModifier);
}

void FileListView::keyboardSearch(const QString &search)
{
    if (!m_model || !selectionModel()) {
        QTableView::keyboardSearch(search);
        return;
    }
    if (search.isEmpty()) {
        // An empty search only restarts the typed word; the base class would also step to the next
        // row, which must never happen without the user asking.
        const QModelIndex current = currentIndex();
        const QItemSelection selection = selectionModel()->selection();
        QTableView::keyboardSearch(search);
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        return;
    }
    const QModelIndex before = currentIndex();
    // The base class finds the row and moves the current index; the selection is the table's to
    // decide, so it hears of the row as a plain click.
    QTableView::keyboardSearch(search);
    const QModelIndex after = currentIndex();
    if (!after.isValid() || after == before || after.row() >= m_model->fileCount())
        return;
    Q_EMIT selectionRequested(idOfRow(after.row()), Qt::NoModifier);
}

void FileListView::keyPressEvent(QKeyEvent *event)
{
    if (!m_model) {
        QTableView::keyPressEvent(event);
        return;
    }
    const int current =
        currentIndex().isValid() && currentIndex().row() < m_model->fileCount() ? currentIndex().row() : -1;
    const int page = std::max(1, viewport()->height() / rowHeight - 1);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Down:
        moveCurrent(current < 0 ? 0 : current + 1, modifiers);
        return;
    case Qt::Key_Up:
        moveCurrent(current < 0 ? 0 : current - 1, modifiers);
        return;
    case Qt::Key_PageDown:
        moveCurrent(current < 0 ? 0 : current + page, modifiers);
        return;
    case Qt::Key_PageUp:
        moveCurrent(current < 0 ? 0 : current - page, modifiers);
        return;
    case Qt::Key_Home:
        moveCurrent(0, modifiers);
        return;
    case Qt::Key_End:
        moveCurrent(m_model->fileCount() - 1, modifiers);
        return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current >= 0)
            Q_EMIT selectionRequested(idOfRow(current), modifiers);
        return;
    case Qt::Key_Menu:
        if (current >= 0)
            Q_EMIT contextMenuRequested(idOfRow(current), viewport()->mapToGlobal(rowRect(current).center()));
        return;
    default:
        break;
    }
    if (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier && current >= 0) {
        Q_EMIT contextMenuRequested(idOfRow(current), viewport()->mapToGlobal(rowRect(current).center()));
        return;
    }
    QTableView::keyPressEvent(event);
}

void FileListView::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const int current = currentIndex().isValid() ? currentIndex().row() : -1;
        const QString id = idOfRow(current);
        if (!id.isEmpty())
            Q_EMIT contextMenuRequested(id, viewport()->mapToGlobal(rowRect(current).center()));
        return;
    }
    const QString id = idOfRow(rowAt(event->pos().y()));
    if (!id.isEmpty())
        Q_EMIT contextMenuRequested(id, event->globalPos());
}

#pragma once

#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QTimer>

class FileTableModel;
class LoadMoreView;

// The scrolling rows of the file table. Mouse and keys are turned into requests (select this row
// with these modifiers, extend to that row, open the menu of a row) that the table decides on; the
// view shows the outcome through its selection model, which also tells assistive tools which rows
// are selected. Only the visible rows are ever drawn.
class FileListView final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileListView)

public:
    static constexpr int rowHeight = 26;
    static constexpr int loadMoreRowHeight = 52;

    explicit FileListView(QWidget *parent = nullptr);

    void setFileModel(FileTableModel *model);
    FileTableModel *fileModel() const;
    // Shows exactly these ids as selected.
    void showSelection(const QSet<QString> &selectedIds);
    // Puts the load-more control into the trailing row, if the model has one.
    void refreshLoadMoreRow(bool isLoading);
    LoadMoreView *loadMoreView() const;
    void applyColumnWidths();
    // Bottom edge of the row stack measured from the top of the visible area.
    double rowStackBottomEdge() const;
    // Typing the start of a name selects that row, as a click on it would.
    void keyboardSearch(const QString &search) override;
    // Rectangle of a file row in viewport coordinates, for tests and menus.
    QRect rowRect(int row) const;
    // Current frame of the spinners drawn in rows of files still being processed.
    int spinnerAngle() const;

Q_SIGNALS:
    void selectionRequested(const QString &id, Qt::KeyboardModifiers modifiers);
    void extendRequested(const QString &id);
    void contextMenuRequested(const QString &id, const QPoint &globalPos);
    void loadMoreRequested();
    void bottomEdgeChanged(double bottomEdge);
    void columnGeometryChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void reportBottomEdge();
    QString idOfRow(int row) const;
    void moveCurrent(int row, Qt::KeyboardModifiers modifiers);
    void advanceSpinners();

    FileTableModel *m_model = nullptr;
    QPointer<LoadMoreView> m_loadMoreView;
    double m_lastBottomEdge = -1.0;
    bool m_hasReported = false;
    QTimer m_spinnerTimer;
    int m_spinnerAngle = 0;
};

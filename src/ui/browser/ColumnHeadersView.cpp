/*
 * Draws four flat title buttons over the file table's columns, each emitting headerClicked with
 * the field FileTableModel maps to its column in the current mode. setMode and setSort store their
 * value and call refresh, which retitles every button and gives the chevron icon only to the
 * column the current field maps to. setColumnGeometry and resizes position the buttons through
 * placeButtons; until column geometry arrives, the buttons are not placed.
 */
#include "ui/browser/ColumnHeadersView.h"

#include "ui/browser/FileGlyphs.h"
#include "ui/browser/FileTableModel.h"
#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"

#include <QPainter>
#include <QPushButton>

ColumnHeadersView::ColumnHeadersView(QWidget *parent) : QWidget(parent)
{
    // Four columns, the size of m_buttons; column 3 is right-aligned here and again in
    // placeButtons.
    for (int column = 0; column < 4; ++column) {
        auto *button = new QPushButton(this);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(10, 10));
        button->setFont(WindowStyle::body(11, QFont::Medium));
        // The icon is placed after the title; right-to-left puts it there.
        button->setLayoutDirection(Qt::RightToLeft);
        const QString align = column == 3 ? QStringLiteral("right") : QStringLiteral("left");
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px; text-align: %1; "
                                             "color: palette(placeholder-text); background: transparent; }")
                                  .arg(align));
        // The lambda reads m_profileMode at click time, so after setMode the same button asks for
        // the field its column holds in the new mode.
        connect(button, &QPushButton::clicked, this,
                [this, column] { Q_EMIT headerClicked(FileTableModel::fieldOfColumn(m_profileMode, column)); });
        m_buttons[size_t(column)] = button;
    }
    // Sets titles and the chevron at once; m_columns is still empty, so placeButtons moves nothing
    // yet.
    refresh();
}

void ColumnHeadersView::setMode(bool profileMode)
{
    m_profileMode = profileMode;
    refresh();
}

void ColumnHeadersView::setSort(SortField field, bool ascending)
{
    m_field = field;
    m_ascending = ascending;
    refresh();
}

void ColumnHeadersView::setColumnGeometry(const QList<QPair<int, int>> &columns)
{
    m_columns = columns;
    placeButtons();
}

QPushButton *ColumnHeadersView::button(int column) const
{
    return m_buttons.at(size_t(column));
}

int ColumnHeadersView::chevronColumn() const
{
    // If the returned index is outside 0 to 3, refresh gives no button the chevron.
    return FileTableModel::columnOfField(m_profileMode, m_field);
}

QSize ColumnHeadersView::sizeHint() const
{
    // One text line plus 12, matching the 6-pixel top offset and the 12 pixels placeButtons
    // subtracts.
    return {400, fontMetrics().height() + 12};
}

void ColumnHeadersView::refresh()
{
    const QColor secondary = WindowStyle::secondaryText();
    const int current = chevronColumn();
    for (int column = 0; column < 4; ++column) {
        QPushButton *button = m_buttons[size_t(column)];
        const QString title = FileTableModel::titleOfColumn(m_profileMode, column);
        button->setText(title);
        button->setAccessibleName(title);
        if (column == current) {
            button->setIcon(FileGlyphs::chevron(m_ascending, secondary));
            button->setAccessibleDescription(m_ascending ? tr("Sorted ascending") : tr("Sorted descending"));
        } else {
            button->setIcon(QIcon());
            button->setAccessibleDescription(tr("Not sorted"));
        }
    }
    // New titles change each button's preferred width, so the buttons are placed again.
    placeButtons();
}

void ColumnHeadersView::placeButtons()
{
    const int height = this->height() - 12;
    for (int column = 0; column < 4; ++column) {
        QPushButton *button = m_buttons[size_t(column)];
        if (column < m_columns.size()) {
            // Each title is only as wide as its text and chevron, so the chevron follows the text;
            // SIZE keeps to the right edge of its column like its cells.
            const auto [x, width] = m_columns.at(column);
            const int buttonWidth = std::min(button->sizeHint().width(), width);
            // Example: a column at x 300 and 80 wide, with a button hint of 60, puts column 3 at
            // 320 and the others at 300; a hint over 80 is cut to 80.
            const int left = column == 3 ? x + width - buttonWidth : x;
            button->setGeometry(left, 6, buttonWidth, height);
        }
    }
}

void ColumnHeadersView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
}

void ColumnHeadersView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new height changes every button's height, so the buttons are placed again.
    placeButtons();
}

/*
 * Paints every cell of the file table by hand: first a selection band, then an icon for the name
 * column or a spinner or coloured dot for the status column, then elided text. It reads the sort
 * field, spinner flag, status colour and alignment from model roles, and takes the spinner's frame
 * from the view. The spinner and dot appear only for store files, not in profile mode. Cells of
 * the load-more row are left unpainted.
 */
#include "ui/browser/FileRowDelegate.h"

#include "ui/browser/FileGlyphs.h"
#include "ui/browser/FileListView.h"
#include "ui/browser/FileTableModel.h"
#include "ui/common/SpinnerWidget.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int cellPadding = 6;
constexpr int rowInset = 8;
} // namespace

FileRowDelegate::FileRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void FileRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(FileTableModel::LoadMoreRowRole).toBool())
        return;
    const auto *model = qobject_cast<const FileTableModel *>(index.model());
    // A model that is not a FileTableModel is treated as profile mode, so no spinner or dot is
    // drawn.
    const bool profileMode = model ? model->isProfileMode() : true;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette &palette = option.palette;
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor secondary = palette.color(QPalette::PlaceholderText);
    const int column = index.column();
    const int lastColumn = index.model()->columnCount() - 1;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The clip keeps the band's overhang into neighbouring cells from being painted.
    painter->setClipRect(option.rect);
    if (selected) {
        // One rounded band per row: only the outer cells show the corners.
        QRectF band = QRectF(option.rect).adjusted(0, 1, 0, -1);
        // Inner edges reach 8 px past the cell and are clipped, hiding their rounded corners so
        // adjacent cells join seamlessly. Outer edges are pulled in 2 px so the row's own corners
        // show.
        if (column != 0)
            band.setLeft(band.left() - 8);
        else
            band.setLeft(band.left() + 2);
        if (column != lastColumn)
            band.setRight(band.right() + 8);
        else
            band.setRight(band.right() - 2);
        QPainterPath path;
        path.addRoundedRect(band, 4, 4);
        painter->fillPath(path, accent);
    }

    const QColor textColor = selected ? QColor(Qt::white) : palette.color(QPalette::Text);
    // Text gets 6 px of padding per side, widened to 8 px at the row's outer edges.
    QRect content = option.rect.adjusted(cellPadding, 0, -cellPadding, 0);
    if (column == 0)
        content.setLeft(option.rect.left() + rowInset);
    if (column == lastColumn)
        content.setRight(option.rect.right() - rowInset);
    const auto field = SortField(index.data(FileTableModel::SortFieldRole).toInt());

    if (field == SortField::name) {
        // Store files get the accent colour and account files a muted one; a selected row turns
        // every icon white.
        const QColor iconColor = selected ? QColor(Qt::white) : (profileMode ? secondary : accent);
        const QRectF iconRect(content.left(), content.center().y() - 7, 14, 14);
        FileGlyphs::paintDocument(*painter, iconRect, iconColor);
        // Skips the 14 px icon plus a 6 px gap.
        content.setLeft(content.left() + 14 + 6);
    } else if (field == SortField::status && !profileMode) {
        if (index.data(FileTableModel::SpinnerRole).toBool()) {
            const QRectF spinnerRect(content.left(), content.center().y() - 6, 12, 12);
            const auto *view = qobject_cast<const FileListView *>(option.widget);
            SpinnerWidget::paintSpinner(*painter, spinnerRect, selected ? QColor(Qt::white) : secondary,
                                        view ? view->spinnerAngle() : 0);
            // Skips the 12 px spinner plus 6 px, so text lines up with the dot case's 8 + 4 offset
            // only approximately.
            content.setLeft(content.left() + 12 + 2 + 4);
        } else {
            QColor dot = index.data(FileTableModel::StatusColorRole).value<QColor>();
            if (selected) {
                dot = Qt::white;
                // White at 90% opacity keeps the dot visible on the accent band without matching
                // the text exactly.
                dot.setAlphaF(0.9);
            }
            painter->setPen(Qt::NoPen);
            painter->setBrush(dot);
            painter->drawEllipse(QRectF(content.left(), content.center().y() - 4, 8, 8));
            content.setLeft(content.left() + 8 + 4);
        }
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    painter->setPen(textColor);
    painter->setFont(option.font);
    // Text too wide for what is left of the cell is cut with an ellipsis at the right.
    painter->drawText(content, int(alignment), option.fontMetrics.elidedText(text, Qt::ElideRight, content.width()));
    painter->restore();
}

QSize FileRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Only the height matters here: the font's line height plus 8 px of room.
    Q_UNUSED(index)
    return {100, option.fontMetrics.height() + 8};
}

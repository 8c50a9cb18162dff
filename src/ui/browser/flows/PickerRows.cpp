/*
 * Builds the rows of a single-choice list. styleList sets the list's palette, and addRow puts a
 * widget row into a new item: a title, a caption and a hidden check label. setChosen keeps the
 * item's selection and that check in step. setChosen finds the check by its object name, so on a
 * row not made by addRow it only changes the selection.
 */
#include "ui/browser/flows/PickerRows.h"

#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace PickerRows {

void styleList(QListWidget *list)
{
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Each time the lambda runs, the palette is rebuilt from the application palette, so the tint
    // comes from the Base and Highlight colours current at that moment.
    Theme::follow(list, [list] {
        QPalette listPalette = QApplication::palette();
        const QColor base = listPalette.color(QPalette::Base);
        const QColor accent = listPalette.color(QPalette::Highlight);
        const QColor selected = Theme::mix(base, accent, 0.18f);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            listPalette.setColor(group, QPalette::Highlight, selected);
            // Selected text keeps the ordinary Text colour in both the active and inactive groups,
            // so the chosen row looks the same when focus leaves the list.
            listPalette.setColor(group, QPalette::HighlightedText, listPalette.color(QPalette::Text));
        }
        // The accent is parked in Link, which the check label reads through its foreground role.
        listPalette.setColor(QPalette::Link, accent);
        list->setPalette(listPalette);
    });
}

QListWidgetItem *addRow(QListWidget *list, const QString &title, const QString &caption)
{
    auto *item = new QListWidgetItem(list);
    auto *row = new QWidget(list);
    // The row widget lets mouse events through, so a click lands on the list item beneath it
    // rather than stopping on the labels.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 4, 8, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setFont(WindowStyle::sheetFont(13, true));
    auto *captionLabel = new QLabel(caption, row);
    captionLabel->setFont(WindowStyle::sheetFont(10, false));
    captionLabel->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(titleLabel);
    texts->addWidget(captionLabel);
    layout->addLayout(texts);
    layout->addStretch(1);
    auto *check = new QLabel(QStringLiteral("\u2713"), row);
    check->setObjectName(QStringLiteral("checkmark"));
    // The accent, which the list's own selection tint never uses, so the mark stays visible.
    check->setForegroundRole(QPalette::Link);
    check->setFont(WindowStyle::sheetFont(13, true));
    check->setVisible(false);
    layout->addWidget(check);
    // The item takes the row's size hint before the widget is attached, so the list reserves the
    // row's full two-line height.
    item->setSizeHint(row->sizeHint());
    list->setItemWidget(item, row);
    return item;
}

void setChosen(QListWidget *list, QListWidgetItem *item, bool chosen)
{
    item->setSelected(chosen);
    if (QWidget *row = list->itemWidget(item)) {
        // The object name set in addRow is how the check is found again.
        if (auto *check = row->findChild<QLabel *>(QStringLiteral("checkmark")))
            check->setVisible(chosen);
    }
}

} // namespace PickerRows

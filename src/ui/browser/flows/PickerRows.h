#pragma once

#include <QString>

class QListWidget;
class QListWidgetItem;

// The rows of the sheets' choice lists (a file's purpose, the store to add files to): a title in the
// headline font, a caption under it in the secondary colour, and a check mark in the accent colour on
// the chosen row.
namespace PickerRows {

// Tints the chosen row with the accent instead of filling it, so the row's own labels stay readable.
void styleList(QListWidget *list);
// Adds a row to the list, its check mark hidden.
QListWidgetItem *addRow(QListWidget *list, const QString &title, const QString &caption);
void setChosen(QListWidget *list, QListWidgetItem *item, bool chosen);

} // namespace PickerRows

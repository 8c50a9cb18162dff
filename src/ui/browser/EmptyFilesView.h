#pragma once

#include <QWidget>

// "No Files": shown in place of the rows when the mode's whole list is empty.
class EmptyFilesView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmptyFilesView)

public:
    explicit EmptyFilesView(QWidget *parent = nullptr);
};

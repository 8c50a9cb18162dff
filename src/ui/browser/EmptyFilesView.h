#pragma once

#include <QWidget>

class QLabel;

// "No Files": shown in place of the rows when the mode's whole list is empty. After a listing that
// failed the list is empty because nothing was loaded, and the view says so instead.
class EmptyFilesView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmptyFilesView)

public:
    explicit EmptyFilesView(QWidget *parent = nullptr);

    // Whether the listing of what the view shows has failed and not succeeded since.
    void setNotLoaded(bool notLoaded);
    bool isNotLoaded() const;
    QLabel *titleLabel() const;
    QLabel *hintLabel() const;

private:
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    bool m_notLoaded = false;
};

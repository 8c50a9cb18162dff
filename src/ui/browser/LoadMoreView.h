#pragma once

#include <QWidget>

class QPushButton;
class QStackedLayout;

// The row under the last file while more pages exist: a "Load More Files" button, or a spinner
// with "Loading more files..." while a page is fetched.
class LoadMoreView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadMoreView)

public:
    explicit LoadMoreView(QWidget *parent = nullptr);

    void setIsLoading(bool isLoading);
    bool isLoading() const;
    QPushButton *button() const;

Q_SIGNALS:
    void loadMoreClicked();

private:
    QStackedLayout *m_stack = nullptr;
    QPushButton *m_button = nullptr;
    QWidget *m_loading = nullptr;
};

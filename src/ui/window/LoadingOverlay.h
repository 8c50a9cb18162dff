#pragma once

#include <QWidget>

class QLabel;

// Covers its parent while something loads: a spinner and a caption on the window colour at 0.8
// opacity. It takes the mouse and keyboard, so nothing under it can be used meanwhile.
class LoadingOverlay final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadingOverlay)

public:
    LoadingOverlay(const QString &caption, QWidget *parent);
    ~LoadingOverlay() override;

    QString caption() const;
    // Shows or hides the overlay over the whole parent.
    void setActive(bool active);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_caption = nullptr;
};

#pragma once

#include <QWidget>

class QTimer;

// An indeterminate progress indicator: spokes turning while the widget is visible.
class Spinner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Spinner)

public:
    // `diameter` in device-independent pixels.
    explicit Spinner(int diameter, QWidget *parent = nullptr);
    ~Spinner() override;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    int m_step = 0;
    QTimer *m_timer = nullptr;
};

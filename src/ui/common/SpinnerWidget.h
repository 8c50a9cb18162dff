#pragma once

#include <QTimer>
#include <QWidget>

// A small spinning progress indicator; it animates only while visible.
class SpinnerWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpinnerWidget)

public:
    explicit SpinnerWidget(int diameter, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool isSpinning() const;

    // Draws one frame of the indicator; rows that show progress use it without a widget.
    static void paintSpinner(QPainter &painter, const QRectF &rect, const QColor &color, int angle);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QTimer m_timer;
};

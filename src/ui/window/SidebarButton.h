#pragma once

#include <QAbstractButton>
#include <QAccessible>

// A full-width plain button of the sidebar, drawn by its child widgets. Return, Enter and Space
// press it; Up and Down ask the sidebar to move the focus to the neighbouring entry.
class SidebarButton : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarButton)

public:
    explicit SidebarButton(QWidget *parent = nullptr);
    ~SidebarButton() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // -1 for the entry above, +1 for the one below.
    void focusNeighbourRequested(int direction);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // What this entry adds to the state that assistive technology reads (selected, expanded).
    virtual void addAccessibleState(QAccessible::State &state) const;
    virtual QAccessible::Role accessibleRole() const;
    // Draws the background behind the child widgets; the focus ring is drawn afterwards.
    virtual void paintBackground(QPainter &painter);

private:
    friend class SidebarButtonAccessible;
};

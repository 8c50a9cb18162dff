#pragma once

#include "ui/window/SidebarButton.h"

class QLabel;
class QMenu;

// The sidebar's profile menu button: the selected profile's name and a chevron, in a rounded box.
// Pressing it pops up its menu without blocking the event loop.
class ProfileMenuButton final : public SidebarButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileMenuButton)

public:
    explicit ProfileMenuButton(QWidget *parent = nullptr);
    ~ProfileMenuButton() override;

    QMenu *menu() const;
    QString displayedText() const;
    void setDisplayedText(const QString &text);
    void showMenu();

protected:
    QAccessible::Role accessibleRole() const override;
    void paintBackground(QPainter &painter) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_text = nullptr;
    QMenu *m_menu = nullptr;
};

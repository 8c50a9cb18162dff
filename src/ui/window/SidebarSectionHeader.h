#pragma once

#include "ui/common/icons/Icons.h"
#include "ui/window/SidebarButton.h"

class QLabel;

// The header row of a sidebar section (FILES, VECTOR STORES): a chevron showing whether the section is
// open, the section icon and its title. Clicking it, or Left and Right, closes and opens the section.
class SidebarSectionHeader final : public SidebarButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarSectionHeader)

public:
    SidebarSectionHeader(Icons::Name icon, const QString &title, QWidget *parent = nullptr);
    ~SidebarSectionHeader() override;

    bool isOpen() const;
    void setOpen(bool open);

protected:
    void addAccessibleState(QAccessible::State &state) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void drawChevron();

    QLabel *m_chevron = nullptr;
    bool m_open = true;
};

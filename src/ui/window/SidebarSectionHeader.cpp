/*
 * Builds the header of a collapsible sidebar section (a chevron, an icon and a caption) and keeps
 * whether the section is open. setOpen redraws the chevron and, on a real change, tells assistive
 * technology that the expanded and collapsed states changed. The values are then read back from
 * addAccessibleState. Left and Right click the header, as the mouse would, when that closes or
 * opens the section.
 */
#include "ui/window/SidebarSectionHeader.h"

#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

SidebarSectionHeader::SidebarSectionHeader(Icons::Name icon, const QString &title, QWidget *parent)
    : SidebarButton(parent)
{
    setText(title);
    setAccessibleName(title);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(4);

    m_chevron = new QLabel(this);
    m_chevron->setFixedSize(12, 12);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_chevron);

    auto *iconLabel = new QLabel(this);
    iconLabel->setFixedSize(14, 12);
    iconLabel->setAlignment(Qt::AlignCenter);
    Theme::follow(iconLabel, [=] {
        iconLabel->setPixmap(Icons::pixmap(icon, 10, WindowStyle::secondaryText(), iconLabel->devicePixelRatioF()));
    });
    iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(iconLabel);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setFont(WindowStyle::caption(QFont::DemiBold));
    Theme::followRole(titleLabel, QPalette::WindowText, &WindowStyle::secondaryText);
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(titleLabel);
    row->addStretch(1);

    // m_open already starts true, so this only draws the first chevron and sends no accessibility
    // event.
    setOpen(true);
    // The chevron is drawn again whenever Theme::follow calls back, picking up the current primary
    // text colour.
    Theme::follow(m_chevron, [this] { drawChevron(); });
}

SidebarSectionHeader::~SidebarSectionHeader() = default;

bool SidebarSectionHeader::isOpen() const
{
    return m_open;
}

void SidebarSectionHeader::drawChevron()
{
    m_chevron->setPixmap(Icons::pixmap(m_open ? Icons::Name::ChevronDown : Icons::Name::ChevronRight, 12,
                                       WindowStyle::primaryText(), m_chevron->devicePixelRatioF()));
}

void SidebarSectionHeader::setOpen(bool open)
{
    const bool changed = m_open != open;
    m_open = open;
    drawChevron();
    if (changed) {
        QAccessible::State state;
        // These flags name the states that changed, not their values. A call with the current
        // value redraws but stays silent.
        state.expanded = true;
        state.collapsed = true;
        QAccessibleStateChangeEvent event(this, state);
        QAccessible::updateAccessibility(&event);
    }
}

void SidebarSectionHeader::addAccessibleState(QAccessible::State &state) const
{
    state.expandable = true;
    state.expanded = m_open;
    state.collapsed = !m_open;
}

void SidebarSectionHeader::keyPressEvent(QKeyEvent *event)
{
    // Left closes an open section and Right opens a closed one, as in a tree.
    if (event->modifiers() == Qt::NoModifier &&
        ((event->key() == Qt::Key_Left && m_open) || (event->key() == Qt::Key_Right && !m_open))) {
        click();
        return;
    }
    // Left on a closed section, Right on an open one, and every other key go on to SidebarButton,
    // so Up and Down still move the focus.
    SidebarButton::keyPressEvent(event);
}

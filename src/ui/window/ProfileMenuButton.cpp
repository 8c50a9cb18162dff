/*
 * Shows a profile name beside a down chevron inside a rounded, outlined box, and pops up a QMenu
 * it owns just below itself when clicked or when Down is pressed with no modifiers. The label and
 * chevron ignore the mouse, so every click reaches the button itself. setDisplayedText keeps the
 * label, the button text, the accessible name and the tooltip equal.
 */
#include "ui/window/ProfileMenuButton.h"

#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"
#include "ui/common/icons/Icons.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

ProfileMenuButton::ProfileMenuButton(QWidget *parent) : SidebarButton(parent), m_menu(new QMenu(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(4);
    m_text = new QLabel(this);
    m_text->setFont(WindowStyle::body(13));
    m_text->setTextFormat(Qt::PlainText);
    // An ignored horizontal size hint lets a long name shrink with the sidebar instead of widening
    // it.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    Theme::followRole(m_text, QPalette::WindowText, &WindowStyle::primaryText);
    row->addWidget(m_text, 1);
    auto *chevron = new QLabel(this);
    Theme::follow(chevron, [=] {
        chevron->setPixmap(
            Icons::pixmap(Icons::Name::ChevronDown, 14, WindowStyle::secondaryText(), chevron->devicePixelRatioF()));
    });
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);

    m_menu->setAccessibleName(tr("Profiles"));
    connect(this, &QAbstractButton::clicked, this, &ProfileMenuButton::showMenu);
}

ProfileMenuButton::~ProfileMenuButton() = default;

QMenu *ProfileMenuButton::menu() const
{
    return m_menu;
}

QString ProfileMenuButton::displayedText() const
{
    return m_text->text();
}

void ProfileMenuButton::setDisplayedText(const QString &text)
{
    // A repeated name returns early, so the four setters below run only on a real change.
    if (m_text->text() == text)
        return;
    m_text->setText(text);
    setText(text);
    setAccessibleName(text);
    setToolTip(text);
}

void ProfileMenuButton::showMenu()
{
    // The menu is at least as wide as the button and opens 2 pixels below its bottom edge. popup
    // returns at once rather than running a nested loop as exec would.
    m_menu->setMinimumWidth(width());
    m_menu->popup(mapToGlobal(QPoint(0, height() + 2)));
}

QAccessible::Role ProfileMenuButton::accessibleRole() const
{
    return QAccessible::ButtonMenu;
}

void ProfileMenuButton::paintBackground(QPainter &painter)
{
    QPainterPath path;
    // The half-pixel inset puts the 1-pixel outline on whole pixels instead of blurring it across
    // two.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, isDown() ? WindowStyle::windowColor() : WindowStyle::controlColor());
    painter.setPen(QPen(WindowStyle::withOpacity(WindowStyle::secondaryText(), 0.2), 1));
    painter.drawPath(path);
}

void ProfileMenuButton::keyPressEvent(QKeyEvent *event)
{
    // Down opens the menu, as on a combo box.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
        showMenu();
        return;
    }
    SidebarButton::keyPressEvent(event);
}

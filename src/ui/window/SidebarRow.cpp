/*
 * Builds a sidebar entry from an icon, a title and an optional subtitle, and keeps the full texts
 * apart from what its labels show. An event filter on the labels re-elides them on every resize.
 * The labels therefore carry shortened text, while title(), subtitle(), the tooltip and the
 * accessible name keep all of it. Highlighting paints the accent behind the row and is reported to
 * assistive technology as selected and checked.
 */
#include "ui/window/SidebarRow.h"

#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <functional>

namespace {

QLabel *textLabel(const QString &text, const QFont &font, std::function<QColor()> color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    Theme::followRole(label, QPalette::WindowText, std::move(color));
    // Plain text, so a name that contains markup is shown as typed.
    label->setTextFormat(Qt::PlainText);
    // Clicks pass through the label to the row, so pressing anywhere on the row presses the
    // button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // One line; a long name is cut rather than widening the sidebar.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(0);
    return label;
}

} // namespace

SidebarRow::SidebarRow(Icons::Name icon, const QString &title, const QString &subtitle, QWidget *parent)
    : SidebarButton(parent), m_fullTitle(title), m_fullSubtitle(subtitle)
{
    setText(title);
    setAccessibleName(title);
    if (!subtitle.isEmpty())
        setAccessibleDescription(subtitle);
    setToolTip(subtitle.isEmpty() ? title : title + QLatin1Char('\n') + subtitle);

    auto *row = new QHBoxLayout(this);
    // The 24-pixel left margin sets rows further in than the section headers, whose left margin is
    // 12.
    row->setContentsMargins(24, 6, 12, 6);
    row->setSpacing(8);

    auto *iconLabel = new QLabel(this);
    iconLabel->setFixedWidth(20);
    iconLabel->setAlignment(Qt::AlignCenter);
    Theme::follow(iconLabel, [=] {
        iconLabel->setPixmap(Icons::pixmap(icon, 14, WindowStyle::secondaryText(), iconLabel->devicePixelRatioF()));
    });
    iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A one-line row centres the icon. With a subtitle, the icon lines up with the top, beside the
    // title.
    row->addWidget(iconLabel, 0, subtitle.isEmpty() ? Qt::AlignVCenter : Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    column->setContentsMargins(0, 0, 0, 0);
    m_title = textLabel(title, WindowStyle::body(14), &WindowStyle::primaryText, this);
    // The filter catches this label's Resize events, on which the row re-elides its text.
    m_title->installEventFilter(this);
    column->addWidget(m_title);
    if (!subtitle.isEmpty()) {
        m_subtitle = textLabel(subtitle, WindowStyle::body(10), &WindowStyle::secondaryText, this);
        m_subtitle->installEventFilter(this);
        column->addWidget(m_subtitle);
    }
    row->addLayout(column, 1);
}

SidebarRow::~SidebarRow() = default;

QString SidebarRow::title() const
{
    return m_fullTitle;
}

QString SidebarRow::subtitle() const
{
    return m_fullSubtitle;
}

void SidebarRow::setSubtitle(const QString &subtitle, const QString &description)
{
    // The description falls back to the visible subtitle. The tooltip and description are set
    // before the early return, so a call with an unchanged subtitle can still change what is read
    // out.
    const QString spoken = description.isEmpty() ? subtitle : description;
    setAccessibleDescription(spoken);
    setToolTip(spoken.isEmpty() ? m_fullTitle : m_fullTitle + QLatin1Char('\n') + spoken);
    if (subtitle == m_fullSubtitle)
        return;
    m_fullSubtitle = subtitle;
    // A row built without a subtitle has no label for it. The label is made here and added to the
    // text column, which is the row layout's second item, after the icon.
    if (!m_subtitle && !subtitle.isEmpty()) {
        m_subtitle = textLabel(subtitle, WindowStyle::body(10), &WindowStyle::secondaryText, this);
        m_subtitle->installEventFilter(this);
        if (auto *row = qobject_cast<QHBoxLayout *>(layout())) {
            if (auto *column = qobject_cast<QVBoxLayout *>(row->itemAt(1)->layout()))
                column->addWidget(m_subtitle);
        }
    }
    if (m_subtitle) {
        // An empty subtitle hides the label rather than deleting it, so a later non-empty text
        // shows it again.
        m_subtitle->setVisible(!subtitle.isEmpty());
        elide();
    }
}

bool SidebarRow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && (watched == m_title || (m_subtitle && watched == m_subtitle)))
        elide();
    return SidebarButton::eventFilter(watched, event);
}

void SidebarRow::elide()
{
    // A long name ends in an ellipsis rather than being cut mid-letter; the tooltip has it whole.
    m_title->setText(m_title->fontMetrics().elidedText(m_fullTitle, Qt::ElideRight, m_title->width()));
    if (m_subtitle)
        m_subtitle->setText(m_subtitle->fontMetrics().elidedText(m_fullSubtitle, Qt::ElideMiddle, m_subtitle->width()));
}

bool SidebarRow::isHighlighted() const
{
    return m_highlighted;
}

void SidebarRow::setHighlighted(bool highlighted)
{
    // An unchanged state returns before any accessibility event or repaint.
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    // Screen readers hear the current entry as the selected one.
    QAccessible::State changed;
    // These flags mark which states changed, not their new values. Assistive technology reads the
    // values back through addAccessibleState.
    changed.checked = true;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void SidebarRow::addAccessibleState(QAccessible::State &state) const
{
    state.checkable = true;
    state.checked = m_highlighted;
    state.selectable = true;
    state.selected = m_highlighted;
}

void SidebarRow::paintBackground(QPainter &painter)
{
    if (!m_highlighted)
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(path, WindowStyle::withOpacity(WindowStyle::accent(), 0.1));
}

void SidebarRow::contextMenuEvent(QContextMenuEvent *event)
{
    // With nothing connected, the event is ignored so it goes on to the parent widget.
    if (!isSignalConnected(QMetaMethod::fromSignal(&SidebarRow::contextMenuRequested))) {
        event->ignore();
        return;
    }
    Q_EMIT contextMenuRequested(event->globalPos());
    event->accept();
}

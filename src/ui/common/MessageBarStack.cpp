/*
 * Stacks MessageBars vertically, keyed by a source string, with at most one bar per source, and
 * hides itself when no bar is left. showMessage closes any earlier bar of that source first, and
 * each bar's closed signal removes it. Removal drops the map entry, takes the bar out of the
 * layout, hides it and schedules its deletion.
 */
#include "ui/common/MessageBarStack.h"

#include <QVBoxLayout>

MessageBarStack::MessageBarStack(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(8, 8, 8, 0);
    m_layout->setSpacing(6);
    setVisible(false);
}

MessageBarStack::~MessageBarStack() = default;

MessageBar *MessageBarStack::showMessage(const QString &source, MessageBar::Kind kind, const QString &text)
{
    close(source);
    auto *bar = new MessageBar(kind, text, this);
    m_layout->addWidget(bar);
    m_bars.insert(source, bar);
    connect(bar, &MessageBar::closed, this, [this, bar] { remove(bar); });
    setVisible(true);
    return bar;
}

MessageBar *MessageBarStack::bar(const QString &source) const
{
    // The QPointer values make this null both for an unknown source and for a bar that has already
    // been deleted.
    return m_bars.value(source);
}

QList<MessageBar *> MessageBarStack::bars() const
{
    QList<MessageBar *> open;
    // The bars come in layout order, top to bottom, which is the order they were shown in.
    for (int i = 0; i < m_layout->count(); ++i) {
        if (auto *bar = qobject_cast<MessageBar *>(m_layout->itemAt(i)->widget()))
            open.append(bar);
    }
    return open;
}

void MessageBarStack::close(const QString &source)
{
    if (MessageBar *old = m_bars.value(source))
        remove(old);
}

void MessageBarStack::remove(MessageBar *bar)
{
    for (auto it = m_bars.begin(); it != m_bars.end(); ++it) {
        if (it.value() == bar) {
            m_bars.erase(it);
            break;
        }
    }
    m_layout->removeWidget(bar);
    bar->hide();
    // Later, because the bar may be removed from inside one of its own buttons' handlers.
    bar->deleteLater();
    // Once the last bar is gone, the stack hides itself, so it takes up no space above the pane.
    if (m_bars.isEmpty())
        setVisible(false);
}

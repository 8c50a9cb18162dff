#pragma once

#include "ui/common/MessageBar.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// The message bars above a pane, at most one per source ("listing", "batch", ...): a new message of
// a source replaces the one it shows, so a repeated failure never piles up bars.
class MessageBarStack final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageBarStack)

public:
    explicit MessageBarStack(QWidget *parent = nullptr);
    ~MessageBarStack() override;

    // Shows a bar for `source`, replacing the source's previous one; the caller adds its buttons.
    MessageBar *showMessage(const QString &source, MessageBar::Kind kind, const QString &text);
    // The source's open bar, or null.
    MessageBar *bar(const QString &source) const;
    QList<MessageBar *> bars() const;
    void close(const QString &source);

private:
    void remove(MessageBar *bar);

    QVBoxLayout *m_layout = nullptr;
    QHash<QString, QPointer<MessageBar>> m_bars;
};

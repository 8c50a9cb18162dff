/*
 * An inline message frame: a kind-specific icon, plain text, the caller's action buttons and
 * Dismiss. Its background is a tint of the kind's colour over the parent's window colour.
 * applyColors recomputes the palette and icon at construction, on theme notifications and on
 * palette changes, and m_applying keeps its own setPalette from starting another pass. Dismiss and
 * the auto-close timer both reach finish, which hides the bar and emits closed once. An
 * accessibility factory, installed once per process, makes every MessageBar report the alert role.
 */
#include "ui/common/MessageBar.h"

#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"
#include "ui/common/icons/Icons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace {

// Information takes the palette's highlight colour, and the other kinds take fixed status colours;
// the return after the switch covers a value outside the enum.
QColor baseColor(MessageBar::Kind kind, const QPalette &palette)
{
    switch (kind) {
    case MessageBar::Kind::Information:
        return palette.color(QPalette::Highlight);
    case MessageBar::Kind::Warning:
        return WindowStyle::warning();
    case MessageBar::Kind::Error:
        return WindowStyle::destructive();
    case MessageBar::Kind::Success:
        return WindowStyle::success();
    }
    return palette.color(QPalette::Highlight);
}

// The bar is an alert to assistive technology, whatever kind of frame it is.
QAccessibleInterface *accessibleMessageBar(const QString &className, QObject *object)
{
    // Returning null for any other class leaves those objects to the other factories and the
    // default accessibility handling.
    if (className == QLatin1String("MessageBar") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::AlertMessage);
    return nullptr;
}

} // namespace

MessageBar::MessageBar(Kind kind, const QString &text, QWidget *parent)
    : QFrame(parent), m_kind(kind), m_autoClose(new QTimer(this))
{
    // The function-local static runs the installation once, on the first bar constructed, and
    // never again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleMessageBar);
        return true;
    }();
    Q_UNUSED(factoryInstalled)

    setObjectName(QStringLiteral("MessageBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setAccessibleName(text);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = new QLabel(text, this);
    // Plain text keeps markup in a message from being interpreted.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text, 1);
    m_buttons = new QHBoxLayout();
    m_buttons->setSpacing(6);
    layout->addLayout(m_buttons);
    // Dismiss is added before any action and stays last, which is what addAction's insert position
    // relies on.
    m_dismiss = new QPushButton(tr("Dismiss"), this);
    m_buttons->addWidget(m_dismiss);
    connect(m_dismiss, &QPushButton::clicked, this, &MessageBar::finish);

    m_autoClose->setSingleShot(true);
    connect(m_autoClose, &QTimer::timeout, this, &MessageBar::finish);
    if (kind == Kind::Success)
        setAutoCloseInterval(defaultAutoCloseMs);
    applyColors();
    // The status colours differ between the light and the dark appearance.
    connect(&Theme::notifier(), &Theme::Notifier::changed, this, &MessageBar::applyColors);
}

MessageBar::~MessageBar() = default;

MessageBar::Kind MessageBar::kind() const
{
    return m_kind;
}

QString MessageBar::text() const
{
    return m_text->text();
}

QPushButton *MessageBar::addAction(const QString &text, const std::function<void()> &callback)
{
    auto *button = new QPushButton(text, this);
    // count() - 1 is Dismiss's position. With only Dismiss, count() is 1 and the button goes in at
    // 0; with one action already there, count() is 2 and the new button goes in at 1, still left
    // of Dismiss.
    m_buttons->insertWidget(m_buttons->count() - 1, button);
    // The callback is captured by value, and an empty one makes the button do nothing.
    connect(button, &QPushButton::clicked, this, [callback] {
        if (callback)
            callback();
    });
    m_actions.append(button);
    return button;
}

QList<QPushButton *> MessageBar::actionButtons() const
{
    return m_actions;
}

QPushButton *MessageBar::dismissButton() const
{
    return m_dismiss;
}

void MessageBar::setAutoCloseInterval(int ms)
{
    // Stopping first makes a new interval count from now. An interval of zero or less leaves the
    // timer stopped, so the bar stays until dismissed.
    m_autoClose->stop();
    m_autoClose->setInterval(ms);
    if (ms > 0)
        m_autoClose->start();
}

int MessageBar::autoCloseInterval() const
{
    // The result is 0 whenever the timer is not running, including after it has fired or finish
    // has stopped it.
    return m_autoClose->isActive() ? m_autoClose->interval() : 0;
}

QColor MessageBar::backgroundColor() const
{
    return palette().color(QPalette::Window);
}

QColor MessageBar::textColor() const
{
    return m_text->palette().color(QPalette::WindowText);
}

QColor MessageBar::backgroundFor(Kind kind, const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    const QColor base = baseColor(kind, palette);
    // A stronger tint reads better; back off until the text keeps its contrast.
    for (double share = 0.22; share > 0.0; share -= 0.02) {
        const QColor tint = Theme::mix(window, base, float(share));
        if (Theme::contrastRatio(text, tint) >= 4.5)
            return tint;
    }
    return window;
}

void MessageBar::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // applyColors itself calls setPalette, which sends a PaletteChange; m_applying stops that from
    // recursing.
    if (event->type() == QEvent::PaletteChange && !m_applying)
        applyColors();
}

void MessageBar::applyColors()
{
    m_applying = true;
    // The parent's palette is used, not the bar's own, so the tint is always computed over the
    // parent's window colour instead of being mixed again over an earlier tint.
    QPalette own = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    const QColor text = own.color(QPalette::WindowText);
    const QColor background = backgroundFor(m_kind, own);
    own.setColor(QPalette::Window, background);
    own.setColor(QPalette::WindowText, text);
    setPalette(own);
    m_text->setPalette(own);

    // The icons are drawn in the text colour at the style's small icon size. Information uses the
    // style's standard icon instead.
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap;
    switch (m_kind) {
    case Kind::Information:
        pixmap = style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(size);
        break;
    case Kind::Warning:
        pixmap = Icons::pixmap(Icons::Name::Warning, size, text, ratio);
        break;
    case Kind::Error:
        pixmap = Icons::pixmap(Icons::Name::Stop, size, text, ratio);
        break;
    case Kind::Success:
        pixmap = Icons::pixmap(Icons::Name::CheckmarkCircle, size, text, ratio);
        break;
    }
    m_icon->setPixmap(pixmap);
    m_applying = false;
}

void MessageBar::finish()
{
    // m_closed makes finish idempotent: a timeout after Dismiss, or a second click, does not emit
    // closed again.
    if (m_closed)
        return;
    m_closed = true;
    m_autoClose->stop();
    hide();
    Q_EMIT closed();
}

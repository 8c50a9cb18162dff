/*
 * Gives sidebar entries their keyboard handling, focus ring and accessibility. A Qt accessibility
 * factory, installed on the first construction, wraps each SidebarButton in
 * SidebarButtonAccessible. Qt tries factories with each class name up the inheritance chain, so
 * subclasses are wrapped too. The wrapper asks the button for its role and extra state through
 * virtual hooks that subclasses override. Painting draws the subclass background first and the
 * focus ring over it.
 */
#include "ui/window/SidebarButton.h"

#include "ui/common/WindowStyle.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

// Sidebar entries are read as buttons that can be pressed, with their name, description and the
// state the entry adds (selected for rows, expanded or collapsed for section headers).
class SidebarButtonAccessible final : public QAccessibleWidget
{
public:
    explicit SidebarButtonAccessible(SidebarButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        // Falls back to the button text when no accessible name was set, so an entry is never read
        // out without a name.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::Role role() const override { return button()->accessibleRole(); }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The base state is kept, and the subclass only adds flags to it, such as selected or
        // expanded.
        button()->addAccessibleState(state);
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &actionName) override
    {
        // The press action does nothing on a disabled button.
        if (actionName == pressAction() && button()->isEnabled())
            button()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    SidebarButton *button() const { return static_cast<SidebarButton *>(widget()); }
};

namespace {

QAccessibleInterface *sidebarButtonFactory(const QString &className, QObject *object)
{
    // A SidebarRow matches here on the pass that Qt makes with its base class name.
    if (className == QLatin1String("SidebarButton") && object && object->isWidgetType())
        return new SidebarButtonAccessible(static_cast<SidebarButton *>(object));
    return nullptr;
}

} // namespace

SidebarButton::SidebarButton(QWidget *parent) : QAbstractButton(parent)
{
    // A function-local static runs once, so the factory is installed a single time however many
    // buttons are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(sidebarButtonFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

SidebarButton::~SidebarButton() = default;

QSize SidebarButton::sizeHint() const
{
    // With a layout, the hint comes from the child widgets the layout holds. QAbstractButton's own
    // hint knows nothing of them.
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

QSize SidebarButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QAbstractButton::minimumSizeHint();
}

void SidebarButton::keyPressEvent(QKeyEvent *event)
{
    // The keypad modifier is accepted so keypad Enter and arrows work. With Shift, Ctrl and
    // similar modifiers, the key goes to QAbstractButton.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            click();
            return;
        case Qt::Key_Up:
            Q_EMIT focusNeighbourRequested(-1);
            return;
        case Qt::Key_Down:
            Q_EMIT focusNeighbourRequested(1);
            return;
        default:
            break;
        }
    }
    // Space and all other keys get QAbstractButton's handling.
    QAbstractButton::keyPressEvent(event);
}

void SidebarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackground(painter);
    if (hasFocus()) {
        QPainterPath path;
        // The ring is inset by a pixel so the 1.5-pixel pen stays inside the widget rather than
        // being clipped at its edges.
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        painter.setPen(QPen(WindowStyle::withOpacity(WindowStyle::accent(), 0.7), 1.5));
        painter.drawPath(path);
    }
}

void SidebarButton::paintBackground(QPainter &) {}

void SidebarButton::addAccessibleState(QAccessible::State &) const {}

QAccessible::Role SidebarButton::accessibleRole() const
{
    return QAccessible::Button;
}

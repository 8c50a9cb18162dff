/*
 * Draws a translucent cover over its parent, with a spinner above a caption, and blocks input to
 * the widgets beneath it. It filters the parent's resize events so that it keeps covering the
 * parent's whole rect. It starts hidden, and setActive either shows it raised above its siblings
 * or hides it.
 */
#include "ui/window/LoadingOverlay.h"

#include "ui/common/Spinner.h"
#include "ui/common/WindowStyle.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

LoadingOverlay::LoadingOverlay(const QString &caption, QWidget *parent) : QWidget(parent)
{
    // paintEvent fills the overlay with a translucent window colour itself, so no opaque
    // background is drawn first and the parent shows through.
    setAttribute(Qt::WA_NoSystemBackground);
    // The overlay can take keyboard focus, which lets keyPressEvent swallow keys.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(caption);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch(1);
    // A default indicator is 20 wide; this one is scaled by 1.2.
    auto *spinner = new Spinner(24, this);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    m_caption = new QLabel(caption, this);
    m_caption->setFont(WindowStyle::caption());
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::WindowText, WindowStyle::secondaryText());
    m_caption->setPalette(palette);
    m_caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_caption, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    parent->installEventFilter(this);
    // The overlay covers the parent from the start, before any resize event arrives.
    setGeometry(parent->rect());
    hide();
}

LoadingOverlay::~LoadingOverlay() = default;

QString LoadingOverlay::caption() const
{
    return m_caption->text();
}

void LoadingOverlay::setActive(bool active)
{
    if (active) {
        setGeometry(parentWidget()->rect());
        // Raised so that it stays above siblings created after it, such as widgets added to the
        // page later.
        raise();
        show();
    } else {
        hide();
    }
}

bool LoadingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void LoadingOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), WindowStyle::withOpacity(WindowStyle::windowColor(), 0.8));
}

void LoadingOverlay::keyPressEvent(QKeyEvent *event)
{
    // Tab still moves on; everything else stops here instead of reaching the widgets underneath.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepting the event keeps the key from propagating to the parent.
    event->accept();
}

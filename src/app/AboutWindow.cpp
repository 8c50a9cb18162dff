/*
 * Builds a fixed-size About window from child widgets placed at fixed coordinates across a
 * 450-pixel band. The window neither closes itself nor opens the web site. The Close button,
 * Escape and Return lead to closeRequested, and the link emits linkActivated, so both actions are
 * left to whoever listens. The accessors hand out the child widgets, which the window owns as
 * their parent.
 */
#include "app/AboutWindow.h"

#include "app/AppInfo.h"
#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"
#include "ui/common/icons/Icons.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

QLabel *centredLabel(QWidget *parent, const QString &text, const QRect &rect, const QFont &font)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(rect);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    // The label's own text becomes its accessible name, so screen readers announce what is shown.
    label->setAccessibleName(text);
    return label;
}

} // namespace

AboutWindow::AboutWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(tr("About Quenfold"));
    setFixedSize(contentWidth, contentHeight);
    setAccessibleName(windowTitle());
    setAutoFillBackground(true);

    m_icon = new QLabel(this);
    // A 100-pixel square at x 175 is centred in the 450-pixel width (175 + 50 = 225), and the
    // Close button uses the same x for the same reason.
    m_icon->setGeometry(175, 0, 100, 100);
    m_icon->setAlignment(Qt::AlignCenter);
    // The device pixel ratio is passed so the pixmap is drawn at the screen's resolution rather
    // than scaled up.
    m_icon->setPixmap(Icons::pixmap(Icons::Name::AppIcon, 100, {}, devicePixelRatioF()));
    m_icon->setAccessibleName(tr("Quenfold icon"));

    m_name = centredLabel(this, QStringLiteral("Quenfold"), {0, 110, 450, 30}, WindowStyle::body(22, QFont::Bold));
    m_credit = centredLabel(this, tr("Made by Vestrova"), {0, 150, 450, 20}, WindowStyle::body(12));
    m_descriptionFirst = centredLabel(this, tr("Vestrova builds AI tools and native desktop apps"), {0, 175, 450, 20},
                                      WindowStyle::body(12));
    m_descriptionSecond = centredLabel(this, tr("for people who work with language models every day."),
                                       {0, 200, 450, 20}, WindowStyle::body(12));

    m_link = new QPushButton(websiteTitle(), this);
    m_link->setGeometry(0, 225, 450, 20);
    m_link->setFlat(true);
    // Return on the focused link follows it, as Space does.
    m_link->setAutoDefault(true);
    m_link->setCursor(Qt::PointingHandCursor);
    QFont linkFont = WindowStyle::body(12);
    linkFont.setUnderline(true);
    m_link->setFont(linkFont);
    m_link->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: palette(link); }"
                                         "QPushButton:focus { outline: 1px dotted palette(link); }"));
    m_link->setAccessibleName(websiteTitle());
    m_link->setAccessibleDescription(tr("Opens the Vestrova web site"));
    // A click only emits the signal, and nothing here opens the web site.
    connect(m_link, &QPushButton::clicked, this, &AboutWindow::linkActivated);

    const QString version = AppInfo::shortVersion() + QLatin1Char('-') + AppInfo::buildNumber();
    m_version = centredLabel(this, version, {0, 250, 450, 20}, WindowStyle::body(12));
    // The version's text colour comes from WindowStyle::secondaryText through Theme::followRole
    // rather than a fixed palette entry.
    Theme::followRole(m_version, QPalette::WindowText, &WindowStyle::secondaryText);

    auto *separator = new QFrame(this);
    separator->setGeometry(50, 284, 350, 1);
    // With no border drawn, the 1-pixel-high frame shows only its filled background, coloured from
    // WindowStyle::separator.
    separator->setFrameShape(QFrame::NoFrame);
    separator->setAutoFillBackground(true);
    Theme::followRole(separator, QPalette::Window, &WindowStyle::separator);

    m_close = new QPushButton(tr("Close"), this);
    m_close->setGeometry(175, 348, 100, 32);
    m_close->setDefault(true);
    m_close->setAccessibleName(tr("Close"));
    connect(m_close, &QPushButton::clicked, this, &AboutWindow::closeRequested);

    // Tab moves from the link to Close.
    setTabOrder(m_link, m_close);
}

// The child widgets are deleted by QObject as children of the window.
AboutWindow::~AboutWindow() = default;

QString AboutWindow::websiteTitle()
{
    return QStringLiteral("vestrova.app");
}

void AboutWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window the way its Close button does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT closeRequested();
        return;
    }
    // Return or Enter clicks Close only when the link lacks focus, so a focused link keeps the
    // key.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_link->hasFocus()) {
        m_close->click();
        return;
    }
    // Everything else goes to the base class, including Escape with a modifier held.
    QWidget::keyPressEvent(event);
}

QLabel *AboutWindow::iconLabel() const
{
    return m_icon;
}
QLabel *AboutWindow::nameLabel() const
{
    return m_name;
}
QLabel *AboutWindow::creditLabel() const
{
    return m_credit;
}
QLabel *AboutWindow::descriptionFirstLabel() const
{
    return m_descriptionFirst;
}
QLabel *AboutWindow::descriptionSecondLabel() const
{
    return m_descriptionSecond;
}
QPushButton *AboutWindow::linkButton() const
{
    return m_link;
}
QLabel *AboutWindow::versionLabel() const
{
    return m_version;
}
QPushButton *AboutWindow::closeButton() const
{
    return m_close;
}

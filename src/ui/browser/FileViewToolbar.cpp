#include "ui/browser/FileViewToolbar.h"

#include "ui/browser/FileGlyphs.h"
#include "ui/common/SpinnerWidget.h"
#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>

namespace {

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(WindowStyle::body(12));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QPushButton *framedButton(const QIcon &icon, const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(icon, title, parent);
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(12, 12));
    button->setFont(WindowStyle::body(12));
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgba(142,142,147,0.05); border: 0.5px solid "
                                         "rgba(142,142,147,0.3); border-radius: 6px; padding: 4px 8px; }"
                                         "QPushButton:pressed { background: rgba(142,142,147,0.2); }"));
    return button;
}

QHBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);
    return layout;
}

} // namespace

FileViewToolbar::FileViewToolbar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(36);
    setAccessibleName(tr("File toolbar"));
    m_stack = new QStackedLayout(this);

    m_uploadingPage = new QWidget(this);
    auto *uploading = pageLayout(m_uploadingPage);
    uploading->setSpacing(6);
    uploading->addWidget(new SpinnerWidget(13, m_uploadingPage));
    uploading->addWidget(secondaryLabel(tr("Uploading..."), m_uploadingPage));
    uploading->addStretch();

    m_selectionPage = new QWidget(this);
    auto *selection = pageLayout(m_selectionPage);
    m_selectionLabel = secondaryLabel(QString(), m_selectionPage);
    selection->addWidget(m_selectionLabel);
    selection->addSpacing(4);
    m_clearButton = new QPushButton(tr("Clear"), m_selectionPage);
    m_clearButton->setAccessibleName(tr("Clear"));
    m_clearButton->setFlat(true);
    m_clearButton->setCursor(Qt::PointingHandCursor);
    m_clearButton->setStyleSheet(QStringLiteral("QPushButton { border: none; color: palette(highlight); "
                                                "font-size: 12px; padding: 0px; }"));
    selection->addWidget(m_clearButton);
    selection->addStretch();
    m_deleteButton = framedButton(QIcon(), tr("Delete"), m_selectionPage);
    selection->addWidget(m_deleteButton);

    m_idlePage = new QWidget(this);
    auto *idle = pageLayout(m_idlePage);
    auto *dropIcon = new QLabel(m_idlePage);
    Theme::follow(dropIcon, [dropIcon] {
        dropIcon->setPixmap(
            FileGlyphs::downloadDocument(14, WindowStyle::secondaryText(), dropIcon->devicePixelRatioF()));
    });
    idle->addWidget(dropIcon);
    idle->addWidget(secondaryLabel(tr("Drag and drop files here to upload"), m_idlePage));
    idle->addStretch();
    m_uploadButton = framedButton(QIcon(), tr("Upload"), m_idlePage);
    // The buttons' glyphs are drawn in the text colour of the appearance shown.
    Theme::follow(this, [this] {
        const QColor text = WindowStyle::primaryText();
        m_deleteButton->setIcon(FileGlyphs::trash(text));
        m_uploadButton->setIcon(FileGlyphs::plus(text));
    });
    idle->addWidget(m_uploadButton);

    m_stack->addWidget(m_uploadingPage);
    m_stack->addWidget(m_selectionPage);
    m_stack->addWidget(m_idlePage);
    m_stack->setCurrentWidget(m_idlePage);

    connect(m_uploadButton, &QPushButton::clicked, this, &FileViewToolbar::uploadClicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &FileViewToolbar::deleteClicked);
    connect(m_clearButton, &QPushButton::clicked, this, &FileViewToolbar::clearClicked);
}

void FileViewToolbar::setState(bool isUploading, qsizetype selectedCount)
{
    if (isUploading) {
        m_stack->setCurrentWidget(m_uploadingPage);
        return;
    }
    if (selectedCount > 0) {
        const QString text = tr("%Ln selected", nullptr, int(selectedCount));
        m_selectionLabel->setText(text);
        m_selectionLabel->setAccessibleName(text);
        m_stack->setCurrentWidget(m_selectionPage);
        return;
    }
    m_stack->setCurrentWidget(m_idlePage);
}

void FileViewToolbar::setDeleteTitle(const QString &title)
{
    if (m_deleteButton->text() == title)
        return;
    m_deleteButton->setText(title);
    m_deleteButton->setAccessibleName(title);
}

FileViewToolbar::State FileViewToolbar::state() const
{
    if (m_stack->currentWidget() == m_uploadingPage)
        return State::uploading;
    if (m_stack->currentWidget() == m_selectionPage)
        return State::selection;
    return State::idle;
}

QPushButton *FileViewToolbar::uploadButton() const
{
    return m_uploadButton;
}

QPushButton *FileViewToolbar::deleteButton() const
{
    return m_deleteButton;
}

QPushButton *FileViewToolbar::clearButton() const
{
    return m_clearButton;
}

QLabel *FileViewToolbar::selectionLabel() const
{
    return m_selectionLabel;
}

void FileViewToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    QColor divider = palette().color(QPalette::PlaceholderText);
    divider.setAlphaF(0.3);
    painter.fillRect(QRect(0, height() - 1, width(), 1), divider);
}

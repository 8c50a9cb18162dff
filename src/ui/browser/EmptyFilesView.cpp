/*
 * Centers an icon, a title and a hint in the list area. setNotLoaded switches both texts between
 * the empty-list wording and the failed-listing wording, and the accessible name follows the
 * title.
 */
#include "ui/browser/EmptyFilesView.h"

#include "ui/browser/FileGlyphs.h"
#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyFilesView::EmptyFilesView(QWidget *parent) : QWidget(parent)
{
    // Fills its own background rather than showing the parent's through it.
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addStretch();
    auto *icon = new QLabel(this);
    Theme::follow(icon, [icon] {
        icon->setPixmap(FileGlyphs::textDocument(38, WindowStyle::secondaryText(), icon->devicePixelRatioF()));
    });
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    m_title = new QLabel(this);
    m_title->setFont(WindowStyle::body(15, QFont::DemiBold));
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    m_hint = new QLabel(this);
    m_hint->setFont(WindowStyle::body());
    Theme::followRole(m_hint, QPalette::WindowText, &WindowStyle::secondaryText);
    layout->addWidget(m_hint, 0, Qt::AlignHCenter);
    layout->addStretch();
    // setNotLoaded returns early when the value is unchanged, so the flag is set to true first;
    // that forces the empty-list texts to be written once here.
    m_notLoaded = true;
    setNotLoaded(false);
}

void EmptyFilesView::setNotLoaded(bool notLoaded)
{
    if (notLoaded == m_notLoaded)
        return;
    m_notLoaded = notLoaded;
    // A failed listing says nothing of what the account holds, and a drop would not load it either.
    m_title->setText(notLoaded ? tr("Files Not Loaded") : tr("No Files"));
    m_hint->setText(notLoaded ? tr("Use Retry above or press F5 to try again.") : tr("Drag files here to upload"));
    // Assistive tools hear the same wording as the visible title.
    setAccessibleName(m_title->text());
}

bool EmptyFilesView::isNotLoaded() const
{
    return m_notLoaded;
}

QLabel *EmptyFilesView::titleLabel() const
{
    return m_title;
}

QLabel *EmptyFilesView::hintLabel() const
{
    return m_hint;
}

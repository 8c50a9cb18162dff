#include "ui/browser/EmptyFilesView.h"

#include "ui/browser/FileGlyphs.h"
#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyFilesView::EmptyFilesView(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setAccessibleName(tr("No Files"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addStretch();
    auto *icon = new QLabel(this);
    Theme::follow(icon, [icon] {
        icon->setPixmap(FileGlyphs::textDocument(38, WindowStyle::secondaryText(), icon->devicePixelRatioF()));
    });
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new QLabel(tr("No Files"), this);
    title->setFont(WindowStyle::body(15, QFont::DemiBold));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(tr("Drag files here to upload"), this);
    hint->setFont(WindowStyle::body());
    Theme::followRole(hint, QPalette::WindowText, &WindowStyle::secondaryText);
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    layout->addStretch();
}

#include "ui/browser/EmptyFilesView.h"

#include "ui/browser/FileGlyphs.h"
#include "ui/common/WindowStyle.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyFilesView::EmptyFilesView(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("No Files"));
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addStretch();
    auto *icon = new QLabel(this);
    icon->setPixmap(FileGlyphs::textDocument(38, secondary, devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("No Files"), this);
    title->setFont(WindowStyle::body(15, QFont::DemiBold));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(QStringLiteral("Drag files here to upload"), this);
    hint->setFont(WindowStyle::body());
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, secondary);
    hint->setPalette(hintPalette);
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    layout->addStretch();
}

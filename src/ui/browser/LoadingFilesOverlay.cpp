/*
 * Centres a 24 px spinner above an 11 px "Loading files..." label, using stretches above and
 * below. The accessible name repeats the label's text.
 */
#include "ui/browser/LoadingFilesOverlay.h"

#include "ui/common/SpinnerWidget.h"

#include <QLabel>
#include <QVBoxLayout>

LoadingFilesOverlay::LoadingFilesOverlay(QWidget *parent) : OverlayWidget(parent)
{
    setAccessibleName(QStringLiteral("Loading files..."));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch();
    auto *spinner = new SpinnerWidget(24, this);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *label = new QLabel(QStringLiteral("Loading files..."), this);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addStretch();
}

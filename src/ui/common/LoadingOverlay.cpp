/*
 * Fills an OverlayWidget with a SpinnerWidget and a caption label, centred vertically between two
 * stretches; the caption also serves as the overlay's accessible name, and showing or hiding is
 * left to OverlayWidget::setActive.
 */
#include "ui/common/LoadingOverlay.h"

#include "ui/common/SpinnerWidget.h"
#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"

#include <QLabel>
#include <QVBoxLayout>

LoadingOverlay::LoadingOverlay(const QString &caption, QWidget *parent) : OverlayWidget(parent)
{
    setAccessibleName(caption);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(new SpinnerWidget(24, this), 0, Qt::AlignHCenter);
    m_caption = new QLabel(caption, this);
    m_caption->setFont(WindowStyle::subheadline());
    Theme::followRole(m_caption, QPalette::WindowText, &WindowStyle::secondaryText);
    m_caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_caption, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

LoadingOverlay::~LoadingOverlay() = default;

QString LoadingOverlay::caption() const
{
    // The label text is read back, so the getter returns exactly what the overlay shows.
    return m_caption->text();
}

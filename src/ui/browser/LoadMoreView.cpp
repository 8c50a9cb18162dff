/*
 * Holds two pages in a stacked layout: a framed "Load More Files" button that emits
 * loadMoreClicked, and a centred spinner with a label. setIsLoading switches between them, and
 * isLoading reads the choice back from the visible page.
 */
#include "ui/browser/LoadMoreView.h"

#include "ui/common/SpinnerWidget.h"
#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>

LoadMoreView::LoadMoreView(QWidget *parent) : QWidget(parent)
{
    m_stack = new QStackedLayout(this);

    auto *buttonPage = new QWidget(this);
    auto *buttonLayout = new QHBoxLayout(buttonPage);
    // The 40 px side margins keep the button narrower than the row.
    buttonLayout->setContentsMargins(40, 6, 40, 6);
    m_button = new QPushButton(tr("Load More Files"), buttonPage);
    m_button->setAccessibleName(tr("Load More Files"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFont(WindowStyle::body(13, QFont::Medium));
    m_button->setStyleSheet(QStringLiteral("QPushButton { background: palette(button); border: 0.5px solid "
                                           "rgba(142,142,147,0.3); border-radius: 6px; padding: 8px; }"));
    buttonLayout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &LoadMoreView::loadMoreClicked);

    m_loading = new QWidget(this);
    m_loading->setAccessibleName(tr("Loading more files..."));
    auto *loadingLayout = new QHBoxLayout(m_loading);
    loadingLayout->setSpacing(8);
    // Stretches on both sides centre the spinner and the label.
    loadingLayout->addStretch();
    loadingLayout->addWidget(new SpinnerWidget(14, m_loading));
    auto *label = new QLabel(tr("Loading more files..."), m_loading);
    label->setFont(WindowStyle::subheadline());
    label->setForegroundRole(QPalette::PlaceholderText);
    loadingLayout->addWidget(label);
    loadingLayout->addStretch();

    m_stack->addWidget(buttonPage);
    // The first page added becomes the current one, so the view starts on the button.
    m_stack->addWidget(m_loading);
}

void LoadMoreView::setIsLoading(bool isLoading)
{
    // Only the button is kept, so its page is reached as the button's parent.
    m_stack->setCurrentWidget(isLoading ? m_loading : m_button->parentWidget());
}

bool LoadMoreView::isLoading() const
{
    return m_stack->currentWidget() == m_loading;
}

QPushButton *LoadMoreView::button() const
{
    return m_button;
}

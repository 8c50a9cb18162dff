#include "app/MainWindow.h"

#include "ui/window/MainContent.h"
#include "ui/window/WindowTitleManager.h"
#include "util/Branding.h"

MainWindow::MainWindow(ViewModel &viewModel, WindowTitleManager &titleManager, QWidget *parent)
    : QMainWindow(parent), m_content(new MainContent(viewModel, titleManager, this))
{
    setWindowTitle(Branding::tagline());
    setCentralWidget(m_content);
    setMinimumSize(760, 480);
    resize(1100, 700);
}

MainWindow::~MainWindow() = default;

MainContent *MainWindow::mainContent() const
{
    return m_content;
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Each time the content is shown the window takes the tagline again.
    setWindowTitle(Branding::tagline());
}

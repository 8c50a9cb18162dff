/*
 * Builds the main window around MainContent, which calls back into createFileView to make the file
 * table inside its pane. The constructor then wires batch outcomes, Retry Failed and the upload
 * state between the table and the content. It also creates StoreActions to fill the sidebar's
 * store menus.
 */
#include "app/MainWindow.h"

#include "app/StoreActions.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/browser/flows/FileBrowserFlows.h"
#include "ui/window/MainContent.h"
#include "ui/window/ProfileSidebarView.h"
#include "ui/window/WindowTitleManager.h"
#include "util/Branding.h"

MainWindow::MainWindow(ViewModel &viewModel, WindowTitleManager &titleManager, QWidget *parent) : QMainWindow(parent)
{
    m_content = new MainContent(
        viewModel, titleManager,
        [this, &viewModel](QWidget *pane) {
            // The connects below dereference m_fileView, so MainContent has to call this factory
            // before its constructor returns.
            m_fileView = createFileView(viewModel, pane);
            return m_fileView;
        },
        this);
    // Batch summaries travel from the file browser to the window's message bars, and Retry Failed back.
    connect(&m_fileView->flows(), &FileBrowserFlows::batchFinished, m_content, &MainContent::showBatchOutcome);
    connect(m_content, &MainContent::retryFailedRequested, &m_fileView->flows(), &FileBrowserFlows::retryFailed);
    connect(m_fileView, &ColumnFileView::isUploadingChanged, m_content, &MainContent::setUploadInProgress);
    setWindowTitle(Branding::tagline());
    setCentralWidget(m_content);
    // Needs both the content and the file view, so it is created only after both exist.
    m_storeActions = new StoreActions(viewModel, m_content, m_fileView, this);
    m_content->sidebar()->setStoreMenuExtender(
        [this](QMenu *menu, const VectorStore &store) { m_storeActions->addStoreItems(menu, store); });
    setMinimumSize(760, 480);
    resize(1100, 700);
}

MainWindow::~MainWindow() = default;

ColumnFileView *MainWindow::createFileView(ViewModel &viewModel, QWidget *parent)
{
    auto *view = new ColumnFileView(viewModel, parent);
    view->setProfileLoadingShownElsewhere(true);
    return view;
}

MainContent *MainWindow::mainContent() const
{
    return m_content;
}

ColumnFileView *MainWindow::fileView() const
{
    return m_fileView;
}

StoreActions *MainWindow::storeActions() const
{
    return m_storeActions;
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Each time the content is shown the window takes the tagline again.
    setWindowTitle(Branding::tagline());
}

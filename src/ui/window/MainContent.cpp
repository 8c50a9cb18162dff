#include "ui/window/MainContent.h"

#include "ui/common/WindowStyle.h"
#include "ui/common/icons/Icons.h"
#include "ui/window/LoadingOverlay.h"
#include "ui/window/ProfileEditor.h"
#include "ui/window/ProfileEditorState.h"
#include "ui/window/ProfileSidebarView.h"
#include "ui/window/WindowTitleManager.h"
#include "viewmodel/ViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLabel *coloredLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

MainContent::MainContent(ViewModel &viewModel, WindowTitleManager &titleManager, const FileViewFactory &makeFileView,
                         QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel), m_titleManager(titleManager), m_sheet(new ProfileEditorState(this))
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, WindowStyle::windowColor());
    palette.setColor(QPalette::Highlight, WindowStyle::accent());
    setPalette(palette);
    setAutoFillBackground(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);
    layout->addWidget(m_split);

    m_sidebar = new ProfileSidebarView(m_viewModel, *m_sheet, m_split);
    m_split->addWidget(m_sidebar);

    m_detail = new QStackedWidget(m_split);
    m_detail->setAccessibleName(QStringLiteral("Detail"));

    m_tablePage = new QWidget(m_detail);
    auto *tableLayout = new QVBoxLayout(m_tablePage);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    m_paneTitle = new QLabel(m_tablePage);
    m_paneTitle->setFont(WindowStyle::headline());
    m_paneTitle->setTextFormat(Qt::PlainText);
    m_paneTitle->setContentsMargins(16, 10, 16, 10);
    tableLayout->addWidget(m_paneTitle);
    m_fileView = makeFileView(m_tablePage);
    tableLayout->addWidget(m_fileView, 1);
    m_profileFilesOverlay = new LoadingOverlay(QStringLiteral("Loading files..."), m_tablePage);
    m_detail->addWidget(m_tablePage);

    m_empty = new QWidget(m_detail);
    auto *emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setSpacing(20);
    emptyLayout->addStretch(1);
    auto *folder = new QLabel(m_empty);
    folder->setPixmap(Icons::pixmap(Icons::Name::Folder, 64, WindowStyle::secondaryText(), devicePixelRatioF()));
    folder->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(folder);
    emptyLayout->addWidget(
        coloredLabel(QStringLiteral("No Selection"), WindowStyle::headline(), WindowStyle::primaryText(), m_empty));
    emptyLayout->addWidget(coloredLabel(QStringLiteral("Select a vector store or files from the sidebar"),
                                        WindowStyle::subheadline(), WindowStyle::secondaryText(), m_empty));
    emptyLayout->addStretch(1);
    m_detail->addWidget(m_empty);

    m_split->addWidget(m_detail);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({260, 840});

    connect(&m_viewModel, &ViewModel::isProfileFilesSelectedChanged, this, &MainContent::updateDetail);
    connect(&m_viewModel, &ViewModel::selectedVectorStoreChanged, this, &MainContent::updateDetail);
    connect(&m_viewModel, &ViewModel::isLoadingProfileFilesChanged, this, &MainContent::updateDetail);
    connect(m_sheet, &ProfileEditorState::showingLoginSheetChanged, this, [this] {
        if (m_sheet->showingLoginSheet())
            openProfileEditor();
    });
    updateDetail();
}

MainContent::~MainContent() = default;

void MainContent::updateDetail()
{
    Detail detail = Detail::StoreFiles;
    if (m_viewModel.isProfileFilesSelected())
        detail = Detail::ProfileFiles;
    else if (!m_viewModel.selectedVectorStore())
        detail = Detail::Empty;

    const QString storeId = detail == Detail::StoreFiles ? m_viewModel.selectedVectorStore()->id : QString();
    const bool changed = !m_detailShown || detail != m_currentDetail || storeId != m_shownStoreId;
    m_detailShown = true;
    m_currentDetail = detail;
    m_shownStoreId = storeId;

    switch (detail) {
    case Detail::ProfileFiles:
        m_paneTitle->setText(QStringLiteral("Profile Files"));
        m_detail->setCurrentWidget(m_tablePage);
        break;
    case Detail::Empty:
        m_paneTitle->clear();
        m_detail->setCurrentWidget(m_empty);
        break;
    case Detail::StoreFiles: {
        const VectorStore &store = *m_viewModel.selectedVectorStore();
        m_paneTitle->setText(ProfileSidebarView::storeDisplayName(store));
        m_detail->setCurrentWidget(m_tablePage);
        break;
    }
    }
    m_paneTitle->setAccessibleName(m_paneTitle->text());
    m_profileFilesOverlay->setActive(detail == Detail::ProfileFiles && m_viewModel.isLoadingProfileFiles());
    // The window keeps the tagline whatever the pane shows.
    if (changed)
        m_titleManager.updateTitle();
}

void MainContent::openProfileEditor()
{
    if (m_profileEditor)
        return;
    auto *sheet = new ProfileEditor(m_viewModel, m_sheet->isCreatingNewProfile(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { m_sheet->dismissed(); });
    m_profileEditor = sheet;
    sheet->open();
}

ProfileEditorState &MainContent::sheetState() const
{
    return *m_sheet;
}
ProfileSidebarView *MainContent::sidebar() const
{
    return m_sidebar;
}
MainContent::Detail MainContent::detail() const
{
    return m_currentDetail;
}
QString MainContent::paneTitle() const
{
    return m_paneTitle->text();
}
QWidget *MainContent::emptyState() const
{
    return m_empty;
}
QWidget *MainContent::fileView() const
{
    return m_fileView;
}
LoadingOverlay *MainContent::profileFilesOverlay() const
{
    return m_profileFilesOverlay;
}
ProfileEditor *MainContent::profileEditor() const
{
    return m_profileEditor;
}

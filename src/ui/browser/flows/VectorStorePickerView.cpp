/*
 * A window-modal dialog that lists the vector stores of the profile that owns the given files and
 * reports the user's pick through storeSelected or cancelRequested. The constructor builds a
 * three-page stack (spinner, list, empty state) and calls rebuild, which re-reads the view model
 * and rewrites every text and row; rebuild runs again whenever the view model reports changed
 * stores, profile files or profiles. The first showEvent starts a loading phase that shows the
 * spinner for loadingPhaseMs, then endLoadingPhase picks the first store if nothing is chosen yet.
 * m_selectedStoreId holds the choice, and refreshChecks copies it onto the rows and the add
 * button. m_answered keeps cancelRequested from being emitted more than once or after Add.
 */
#include "ui/browser/flows/VectorStorePickerView.h"

#include "ui/browser/flows/PickerRows.h"
#include "ui/common/WindowStyle.h"
#include "util/Log.h"
#include "viewmodel/ViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The role under which each row keeps its store id; the currentItemChanged handler and
// refreshChecks read it back to match rows against m_selectedStoreId.
constexpr int storeIdRole = Qt::UserRole + 1;

// Unnamed stores show their id.
QString displayName(const VectorStore &store)
{
    return store.name.isEmpty() ? store.id : store.name;
}

} // namespace

// The pages go into m_body in a fixed order (0 spinner, 1 list, 2 empty state), and rebuild
// selects them by these indices, so the addWidget calls must keep this order.
VectorStorePickerView::VectorStorePickerView(ViewModel &viewModel, const QStringList &fileIds, FileType fileType,
                                             QWidget *parent)
    : QDialog(parent), m_viewModel(viewModel), m_fileIds(fileIds), m_fileType(fileType)
{
    setWindowModality(Qt::WindowModal);
    setFixedSize(400, 350);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);

    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setFont(WindowStyle::sheetFont(13, true));
    layout->addWidget(m_title);

    m_subtitle = new QLabel(this);
    m_subtitle->setAlignment(Qt::AlignHCenter);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(WindowStyle::sheetFont(11, false));
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_subtitle);

    m_body = new QStackedWidget(this);
    auto *spinner = new QProgressBar(m_body);
    // A range of 0 to 0 turns the bar into an indeterminate busy indicator with no progress value.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setAccessibleName(tr("Loading vector stores"));
    auto *spinnerPage = new QWidget(m_body);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(spinner);
    spinnerLayout->addStretch(1);
    m_body->addWidget(spinnerPage);

    m_list = new QListWidget(m_body);
    m_list->setMinimumHeight(200);
    m_list->setAccessibleName(tr("Vector stores"));
    PickerRows::styleList(m_list);
    m_body->addWidget(m_list);

    auto *emptyPage = new QWidget(m_body);
    emptyPage->setMaximumHeight(200);
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setSpacing(12);
    auto *emptyIcon = new QLabel(QStringLiteral("\u26C1"), emptyPage);
    emptyIcon->setAlignment(Qt::AlignHCenter);
    emptyIcon->setFont(WindowStyle::sheetFont(32, false));
    emptyIcon->setForegroundRole(QPalette::PlaceholderText);
    emptyIcon->setAccessibleName(tr("Vector store"));
    auto *emptyTitle = new QLabel(tr("No Vector Stores Available"), emptyPage);
    emptyTitle->setAlignment(Qt::AlignHCenter);
    emptyTitle->setFont(WindowStyle::sheetFont(13, true));
    m_emptyText = new QLabel(emptyPage);
    m_emptyText->setAlignment(Qt::AlignHCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setFont(WindowStyle::sheetFont(11, false));
    m_emptyText->setForegroundRole(QPalette::PlaceholderText);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addWidget(m_emptyText);
    emptyLayout->addStretch(1);
    m_body->addWidget(emptyPage);
    layout->addWidget(m_body, 1);

    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(tr("Cancel"), this);
    // Cancel is not auto-default, so focusing it does not take Return away from Add, which is the
    // default button.
    m_cancel->setAutoDefault(false);
    m_add = new QPushButton(this);
    m_add->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    layout->addLayout(buttons);
    setTabOrder(m_list, m_add);
    setTabOrder(m_add, m_cancel);

    m_loadingTimer = new QTimer(this);
    m_loadingTimer->setSingleShot(true);
    m_loadingTimer->setInterval(loadingPhaseMs);
    connect(m_loadingTimer, &QTimer::timeout, this, &VectorStorePickerView::endLoadingPhase);

    // A null current item is ignored, so losing the current row never clears the choice.
    // Rebuilding and re-checking the list happen under a signal blocker and do not reach this
    // handler.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        if (current)
            setSelectedStoreId(current->data(storeIdRole).toString());
    });
    connect(m_add, &QPushButton::clicked, this, &VectorStorePickerView::addClicked);
    connect(m_cancel, &QPushButton::clicked, this, &VectorStorePickerView::reject);
    // The rows depend on the store list, the subtitle depends on the profile's name, and the
    // profile is found through the profile files, so any of the three signals triggers a full
    // rebuild.
    connect(&m_viewModel, &ViewModel::vectorStoresChanged, this, &VectorStorePickerView::rebuild);
    connect(&m_viewModel, &ViewModel::profileFilesChanged, this, &VectorStorePickerView::rebuild);
    connect(&m_viewModel, &ViewModel::profilesChanged, this, &VectorStorePickerView::rebuild);

    // m_isLoading is still false here, so before the first show the body shows the list or the
    // empty page, not the spinner.
    rebuild();
}

VectorStorePickerView::~VectorStorePickerView() = default;

// Only profile files have a profile, and only the first id is looked up; the other ids are not
// checked. The result is nullopt for another file type, for an empty id list, or when the first id
// is not among the view model's profile files.
std::optional<QUuid> VectorStorePickerView::filesProfileId() const
{
    if (m_fileType != FileType::profileFile || m_fileIds.isEmpty())
        return std::nullopt;
    for (const ProfileFile &file : m_viewModel.profileFiles()) {
        if (file.id == m_fileIds.first())
            return file.profileId;
    }
    return std::nullopt;
}

// The stores keep the view model's order, which becomes the row order and decides which store
// endLoadingPhase selects automatically. The result is empty when no profile could be found.
QList<VectorStore> VectorStorePickerView::availableStores() const
{
    const std::optional<QUuid> profileId = filesProfileId();
    QList<VectorStore> stores;
    if (!profileId)
        return stores;
    for (const VectorStore &store : m_viewModel.vectorStores()) {
        if (store.profileId == *profileId)
            stores.append(store);
    }
    return stores;
}

// Example: a single id whose file is named report.pdf gives 'report.pdf'. Three ids, or a single
// id that matches no file, give the plural form "%Ln files", for example "3 files".
QString VectorStorePickerView::selectionDescription() const
{
    if (m_fileIds.size() == 1) {
        for (const ProfileFile &file : m_viewModel.profileFiles()) {
            if (file.id == m_fileIds.first())
                return QLatin1Char('\'') + file.name + QLatin1Char('\'');
        }
    }
    return tr("%Ln files", nullptr, int(m_fileIds.size()));
}

QString VectorStorePickerView::titleText() const
{
    // Zero ids, as well as one, give the singular title.
    return m_fileIds.size() > 1 ? tr("Add Files to Vector Store") : tr("Add File to Vector Store");
}

QString VectorStorePickerView::subtitleText() const
{
    // The profile's name is preferred. The generic wording is used when there is no profile id or
    // the view model has no profile with that id.
    if (const auto profileId = filesProfileId()) {
        if (const auto profile = m_viewModel.profileWithId(*profileId))
            return tr("Select a vector store from profile '%1'").arg(profile->name);
    }
    return tr("Select where to add %1").arg(selectionDescription());
}

QString VectorStorePickerView::emptyStateText() const
{
    if (const auto profileId = filesProfileId()) {
        if (const auto profile = m_viewModel.profileWithId(*profileId))
            return tr("No vector stores found in profile '%1'").arg(profile->name);
    }
    return tr("No vector stores found for this file");
}

QString VectorStorePickerView::addButtonTitle() const
{
    // Zero or one id gives "Add File"; three ids give "Add 3 Files".
    return m_fileIds.size() < 2 ? tr("Add File") : tr("Add %Ln Files", nullptr, int(m_fileIds.size()));
}

const std::optional<QString> &VectorStorePickerView::selectedStoreId() const
{
    return m_selectedStoreId;
}

// Setting the current value returns early. The id is not checked against the listed stores;
// refreshChecks only marks a row whose id matches.
void VectorStorePickerView::setSelectedStoreId(const std::optional<QString> &storeId)
{
    if (storeId == m_selectedStoreId)
        return;
    m_selectedStoreId = storeId;
    refreshChecks();
}

bool VectorStorePickerView::isLoading() const
{
    return m_isLoading;
}

QLabel *VectorStorePickerView::titleLabel() const
{
    return m_title;
}

QLabel *VectorStorePickerView::subtitleLabel() const
{
    return m_subtitle;
}

QListWidget *VectorStorePickerView::storeList() const
{
    return m_list;
}

QPushButton *VectorStorePickerView::addButton() const
{
    return m_add;
}

QPushButton *VectorStorePickerView::cancelButton() const
{
    return m_cancel;
}

// m_appeared makes the loading phase run on the first show only, not when a hidden dialog is shown
// again.
void VectorStorePickerView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        appeared();
    }
}

void VectorStorePickerView::appeared()
{
    logLine(QStringLiteral("DEBUG: VectorStorePicker appeared - %1 files selected").arg(m_fileIds.size()));
    if (const auto profileId = filesProfileId()) {
        const auto profile = m_viewModel.profileWithId(*profileId);
        logLine(QStringLiteral("DEBUG: Files belong to profile: ") +
                (profile ? profile->name : QStringLiteral("unknown")));
        logLine(QStringLiteral("DEBUG: Found %1 vector stores in this profile").arg(availableStores().size()));
    } else {
        logLine(QStringLiteral("DEBUG: Could not determine which profile the files belong to"));
    }
    // The flag must be set before rebuild so that it shows the spinner page. The timer starts
    // last, so its timeout always comes after the signal that announced loading.
    m_isLoading = true;
    rebuild();
    Q_EMIT isLoadingChanged(true);
    m_loadingTimer->start();
}

// A choice made before the timer fired is kept. The first store is assigned directly instead of
// through setSelectedStoreId because the rebuild that follows runs refreshChecks anyway.
void VectorStorePickerView::endLoadingPhase()
{
    m_isLoading = false;
    const QList<VectorStore> stores = availableStores();
    if (!m_selectedStoreId && !stores.isEmpty()) {
        m_selectedStoreId = stores.first().id;
        logLine(QStringLiteral("DEBUG: Auto-selected vector store: ") + stores.first().name);
    }
    rebuild();
    // The arrow keys move the choice and Return adds, as in the purpose sheet.
    if (!stores.isEmpty())
        m_list->setFocus();
    Q_EMIT isLoadingChanged(false);
}

// Every text, the rows and the visible page are recomputed from the view model on each call. The
// Add button is hidden when there is nothing to add to.
void VectorStorePickerView::rebuild()
{
    const QList<VectorStore> stores = availableStores();
    setWindowTitle(titleText());
    setAccessibleName(titleText());
    m_title->setText(titleText());
    m_subtitle->setText(subtitleText());
    m_emptyText->setText(emptyStateText());
    m_add->setText(addButtonTitle());
    m_add->setVisible(!stores.isEmpty());

    {
        // The blocker stops clear() and the new rows from firing currentItemChanged, which would
        // otherwise overwrite the choice.
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        const QLocale locale;
        for (const VectorStore &store : stores) {
            // The creation date is converted to local time and shown in the locale's short date
            // format.
            const QString created =
                tr("Created: %1").arg(locale.toString(store.createdAt.toLocalTime().date(), QLocale::ShortFormat));
            QListWidgetItem *item = PickerRows::addRow(m_list, displayName(store), created);
            item->setData(storeIdRole, store.id);
            item->setData(Qt::AccessibleTextRole, displayName(store));
            item->setData(Qt::AccessibleDescriptionRole, created);
        }
    }
    if (m_isLoading)
        m_body->setCurrentIndex(0);
    else
        m_body->setCurrentIndex(stores.isEmpty() ? 2 : 1);
    // clear() dropped the check marks and the current row, so they are restored from
    // m_selectedStoreId here.
    refreshChecks();
}

// A row is marked chosen exactly when its id equals the selection. The blocker keeps
// setCurrentItem from re-entering setSelectedStoreId. Add is enabled whenever any id is set.
void VectorStorePickerView::refreshChecks()
{
    const QSignalBlocker blocker(m_list);
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const bool chosen = m_selectedStoreId && item->data(storeIdRole).toString() == *m_selectedStoreId;
        PickerRows::setChosen(m_list, item, chosen);
        if (chosen)
            m_list->setCurrentItem(item);
    }
    m_add->setEnabled(m_selectedStoreId.has_value());
}

void VectorStorePickerView::addClicked()
{
    // m_answered is set before accept, so a later reject does not also emit cancelRequested. If
    // the chosen id is no longer among the available stores, no signal is emitted, but the dialog
    // still accepts.
    m_answered = true;
    if (m_selectedStoreId) {
        for (const VectorStore &store : availableStores()) {
            if (store.id == *m_selectedStoreId) {
                Q_EMIT storeSelected(store);
                break;
            }
        }
    }
    accept();
}

void VectorStorePickerView::reject()
{
    // Cancel, Escape and closing the window all cancel, once.
    if (!m_answered) {
        m_answered = true;
        Q_EMIT cancelRequested();
    }
    // The base reject runs on every call; only the signal is limited to one.
    QDialog::reject();
}

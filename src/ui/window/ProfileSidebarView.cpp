/*
 * Builds the sidebar of profiles and vector stores in three bands: a header with the profile menu
 * button and an account total, a scrolling band that shows either a no-profile prompt or the FILES
 * and VECTOR STORES sections, and a bottom bar with refresh and edit buttons. It stays in step
 * with the ViewModel through its signals, rebuilding the menu, sections and store rows when
 * profiles, the selection or the stores change. User choices are written back into the ViewModel
 * and into the ProfileEditorState sheet. Store rows are built a slice at a time and capped at
 * maxStoreRows. m_shownStores holds the listed stores, whose first entries match m_storeRows index
 * for index. Tab and the arrow keys follow the sidebar's own orderings, so store rows are
 * reachable even though they are not in Qt's tab chain.
 */
#include "ui/window/ProfileSidebarView.h"

#include "ui/common/LoadingOverlay.h"
#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"
#include "ui/common/icons/Icons.h"
#include "ui/window/ProfileEditorState.h"
#include "ui/window/ProfileMenuButton.h"
#include "ui/window/SidebarRow.h"
#include "ui/window/SidebarSectionHeader.h"
#include "util/ByteSize.h"
#include "util/Log.h"
#include "util/ShownText.h"
#include "viewmodel/FailedListings.h"
#include "viewmodel/StoreFilesSweep.h"
#include "viewmodel/StoreMembership.h"
#include "viewmodel/ViewModel.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <functional>

namespace {

// A 1-pixel-high strip painted in the separator colour, used between bands.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setFrameShape(QFrame::NoFrame);
    // With no frame shape, the strip shows only through its filled background in the Window role.
    line->setAutoFillBackground(true);
    Theme::followRole(line, QPalette::Window, &WindowStyle::separator);
    return line;
}

// A plain-text label whose text colour comes from color through Theme::followRole. Plain format
// stops any text set later from being read as markup.
QLabel *styledLabel(const QString &text, const QFont &font, std::function<QColor()> color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    Theme::followRole(label, QPalette::WindowText, std::move(color));
    return label;
}

// A flat 32 by 32 tool button with a 16-pixel icon. The name serves as both accessible name and
// tooltip, and StrongFocus lets both Tab and clicks focus it.
QToolButton *iconButton(Icons::Name icon, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    Theme::follow(button, [button, icon] { button->setIcon(Icons::icon(icon, WindowStyle::secondaryText())); });
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(32, 32);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

ProfileSidebarView::ProfileSidebarView(ViewModel &viewModel, ProfileEditorState &sheet, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel), m_sheet(sheet)
{
    setMinimumWidth(230);
    setAutoFillBackground(true);
    Theme::followRole(this, QPalette::Window, &WindowStyle::controlColor);
    setAccessibleName(tr("Profiles and vector stores"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header band: the profile menu.
    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(12, 12, 12, 12);
    m_menuButton = new ProfileMenuButton(header);
    // Shows whatever m_selectedProfile holds at construction. The selected profile's name is put
    // in later by resolveDisplayedName, on show and on selection changes.
    m_menuButton->setDisplayedText(m_selectedProfile);
    headerLayout->addWidget(m_menuButton);
    m_accountTotal = styledLabel(QString(), WindowStyle::caption(), &WindowStyle::secondaryText, header);
    m_accountTotal->setContentsMargins(4, 4, 4, 0);
    // Hidden until refreshAccountTotal finds the selected account fully listed.
    m_accountTotal->hide();
    headerLayout->addWidget(m_accountTotal);
    layout->addWidget(header);

    // Scrolling band: the no-profile state or the two sections.
    m_scroll = new QScrollArea(this);
    // The rows inside take the focus (and are scrolled into view); the band itself is no Tab stop.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No parent yet: setWidget at the end of the scroll band reparents it into the scroll area.
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    Theme::followRole(content, QPalette::Window, &WindowStyle::controlColor);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 4, 0, 0);
    contentLayout->setSpacing(0);

    // m_noProfile and m_sections are shown one at a time, as rebuildSections chooses from whether
    // a profile is selected.
    m_noProfile = new QWidget(content);
    auto *noProfileLayout = new QVBoxLayout(m_noProfile);
    noProfileLayout->setContentsMargins(16, 16, 16, 16);
    noProfileLayout->setSpacing(15);
    auto *personIcon = new QLabel(m_noProfile);
    Theme::follow(personIcon, [=] {
        personIcon->setPixmap(
            Icons::pixmap(Icons::Name::PersonAdd, 40, WindowStyle::secondaryText(), personIcon->devicePixelRatioF()));
    });
    noProfileLayout->addWidget(personIcon, 0, Qt::AlignHCenter);
    auto *noProfileTitle =
        styledLabel(tr("No Profiles Configured"), WindowStyle::headline(), &WindowStyle::primaryText, m_noProfile);
    noProfileLayout->addWidget(noProfileTitle, 0, Qt::AlignHCenter);
    auto *noProfileHint = styledLabel(tr("Add a profile to get started"), WindowStyle::subheadline(),
                                      &WindowStyle::secondaryText, m_noProfile);
    noProfileLayout->addWidget(noProfileHint, 0, Qt::AlignHCenter);
    noProfileLayout->addSpacing(10);
    auto *addButton = new QPushButton(tr("Add Profile"), m_noProfile);
    addButton->setAccessibleName(tr("Add Profile"));
    m_noProfileAdd = addButton;
    noProfileLayout->addWidget(addButton, 0, Qt::AlignHCenter);
    contentLayout->addWidget(m_noProfile);

    m_sections = new QWidget(content);
    auto *sectionsLayout = new QVBoxLayout(m_sections);
    sectionsLayout->setContentsMargins(0, 0, 0, 0);
    sectionsLayout->setSpacing(0);
    m_filesHeader = new SidebarSectionHeader(Icons::Name::Folder, tr("FILES"), m_sections);
    sectionsLayout->addWidget(m_filesHeader);
    m_allFiles = new SidebarRow(Icons::Name::Document, tr("All Files"), {}, m_sections);
    sectionsLayout->addWidget(m_allFiles);
    m_notInAnyStore = new SidebarRow(Icons::Name::Document, tr("Not in Any Store"), {}, m_sections);
    sectionsLayout->addWidget(m_notInAnyStore);
    m_failedToIndex = new SidebarRow(Icons::Name::Warning, tr("Failed to Index"), {}, m_sections);
    sectionsLayout->addWidget(m_failedToIndex);
    // Under the rows whose second lines count the stores listed so far.
    m_sweepBar = new QWidget(m_sections);
    auto *sweepLayout = new QHBoxLayout(m_sweepBar);
    sweepLayout->setContentsMargins(24, 0, 12, 2);
    // Cancel stops the StoreFilesSweep. The bar holding it shows only while a sweep runs and FILES
    // is open.
    m_sweepCancel = new QToolButton(m_sweepBar);
    m_sweepCancel->setText(tr("Cancel"));
    m_sweepCancel->setAccessibleName(tr("Cancel Listing Stores"));
    m_sweepCancel->setToolTip(tr("Stop listing the files of every vector store"));
    m_sweepCancel->setAutoRaise(true);
    m_sweepCancel->setFont(WindowStyle::caption());
    m_sweepCancel->setFocusPolicy(Qt::StrongFocus);
    sweepLayout->addWidget(m_sweepCancel);
    sweepLayout->addStretch(1);
    m_sweepBar->hide();
    sectionsLayout->addWidget(m_sweepBar);
    auto *sectionDivider = new QWidget(m_sections);
    auto *dividerLayout = new QVBoxLayout(sectionDivider);
    dividerLayout->setContentsMargins(12, 4, 12, 4);
    dividerLayout->addWidget(divider(sectionDivider));
    sectionsLayout->addWidget(sectionDivider);
    m_storesHeader = new SidebarSectionHeader(Icons::Name::Store, tr("VECTOR STORES"), m_sections);
    sectionsLayout->addWidget(m_storesHeader);
    // m_storesLayout holds m_noStores first, then the row blocks that addStoreRows appends.
    m_storesBox = new QWidget(m_sections);
    m_storesLayout = new QVBoxLayout(m_storesBox);
    m_storesLayout->setContentsMargins(0, 0, 0, 0);
    m_storesLayout->setSpacing(0);
    m_noStores = styledLabel(tr("No vector stores"), WindowStyle::caption(), &WindowStyle::secondaryText, m_storesBox);
    m_noStores->setContentsMargins(28, 4, 0, 4);
    m_storesLayout->addWidget(m_noStores);
    sectionsLayout->addWidget(m_storesBox);
    // Filled and shown by rebuildStoreRows only when the list exceeds maxStoreRows and the section
    // is open.
    m_moreStores = styledLabel(QString(), WindowStyle::caption(), &WindowStyle::secondaryText, m_sections);
    m_moreStores->setContentsMargins(28, 4, 0, 4);
    m_moreStores->setWordWrap(true);
    m_moreStores->hide();
    sectionsLayout->addWidget(m_moreStores);
    contentLayout->addWidget(m_sections);
    contentLayout->addStretch(1);
    m_scroll->setWidget(content);
    layout->addWidget(m_scroll, 1);

    // Bottom bar: refresh and edit.
    layout->addWidget(divider(this));
    auto *bottom = new QWidget(this);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 8, 0, 8);
    bottomLayout->setSpacing(16);
    bottomLayout->addStretch(1);
    m_refresh = iconButton(Icons::Name::Refresh, tr("Refresh"), bottom);
    bottomLayout->addWidget(m_refresh);
    m_edit = iconButton(Icons::Name::Gear, tr("Edit Profile"), bottom);
    bottomLayout->addWidget(m_edit);
    bottomLayout->addStretch(1);
    layout->addWidget(bottom);

    // Covers the sidebar while the ViewModel reports stores loading.
    m_overlay = new LoadingOverlay(tr("Loading stores..."), this);

    // Passing false skips the log line that the menu's Add Profile writes.
    connect(addButton, &QPushButton::clicked, this, [this] { requestAddProfile(false); });
    // Collapsing FILES hides its three rows. The sweep bar also depends on m_filesOpen, so its
    // visibility is recomputed, and the tab chain is set again.
    connect(m_filesHeader, &QAbstractButton::clicked, this, [this] {
        m_filesOpen = !m_filesOpen;
        m_filesHeader->setOpen(m_filesOpen);
        m_allFiles->setVisible(m_filesOpen);
        m_notInAnyStore->setVisible(m_filesOpen);
        m_failedToIndex->setVisible(m_filesOpen);
        refreshSweepProgress();
        updateTabOrder();
    });
    connect(m_storesHeader, &QAbstractButton::clicked, this, [this] {
        m_storesOpen = !m_storesOpen;
        m_storesHeader->setOpen(m_storesOpen);
        m_storesBox->setVisible(m_storesOpen);
        // m_storeRowTarget equals the row cap, so the note returns only when rows were capped.
        m_moreStores->setVisible(m_storesOpen && m_storeRowTarget < m_shownStores.size());
        updateTabOrder();
    });
    connect(m_allFiles, &QAbstractButton::clicked, this, &ProfileSidebarView::selectAllFiles);
    connect(m_notInAnyStore, &QAbstractButton::clicked, this,
            [this] { selectCleanupView(CleanupView::notInAnyStore); });
    connect(m_failedToIndex, &QAbstractButton::clicked, this,
            [this] { selectCleanupView(CleanupView::failedToIndex); });
    connect(&m_viewModel.storeFilesSweep(), &StoreFilesSweep::progressChanged, this,
            &ProfileSidebarView::refreshSweepProgress);
    connect(&m_viewModel.storeFilesSweep(), &StoreFilesSweep::cancelled, this,
            &ProfileSidebarView::refreshSweepProgress);
    connect(m_sweepCancel, &QToolButton::clicked, this, [this] { m_viewModel.storeFilesSweep().cancel(); });
    // Runs after refreshSweepProgress so the error text replaces the subtitles that call has just
    // set.
    connect(&m_viewModel.storeFilesSweep(), &StoreFilesSweep::finished, this, [this](const QString &error) {
        refreshSweepProgress();
        if (!error.isEmpty()) {
            const QString text = tr("Could not list every store: %1").arg(error);
            m_notInAnyStore->setSubtitle(text);
            m_failedToIndex->setSubtitle(text);
        }
    });
    connect(&m_viewModel, &ViewModel::cleanupViewChanged, this, &ProfileSidebarView::updateHighlights);
    connect(m_refresh, &QToolButton::clicked, this, &ProfileSidebarView::refreshStores);
    // rebuildSections also disables the gear with no selection; the check covers a click
    // regardless.
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (m_viewModel.selectedProfileId())
            requestEditProfile(false);
    });
    // Arrow-key navigation for the fixed buttons. Store rows are hooked up as addStoreRows creates
    // them.
    for (SidebarButton *button :
         {static_cast<SidebarButton *>(m_menuButton), static_cast<SidebarButton *>(m_filesHeader),
          static_cast<SidebarButton *>(m_allFiles), static_cast<SidebarButton *>(m_notInAnyStore),
          static_cast<SidebarButton *>(m_failedToIndex), static_cast<SidebarButton *>(m_storesHeader)})
        connectNavigation(button);

    // The name comes first, then the menu, whose checkmark depends on the selection, then the
    // sections.
    connect(&m_viewModel, &ViewModel::selectedProfileIdChanged, this, [this] {
        resolveDisplayedName(m_viewModel.selectedProfileId());
        rebuildMenu();
        rebuildSections();
    });
    connect(&m_viewModel, &ViewModel::profilesChanged, this, &ProfileSidebarView::onProfilesChanged);
    connect(&m_viewModel, &ViewModel::vectorStoresChanged, this, &ProfileSidebarView::rebuildStoreRows);
    // selectedProfileIdChanged is in this list too, so a selection change also reruns the total,
    // after the lambda above, in connection order.
    for (auto signal : {&ViewModel::profileFilesChanged, &ViewModel::hasMoreProfileFilesChanged,
                        &ViewModel::isLoadingProfileFilesChanged, &ViewModel::isLoadingMoreProfileFilesChanged,
                        &ViewModel::selectedProfileIdChanged})
        connect(&m_viewModel, signal, this, &ProfileSidebarView::refreshAccountTotal);
    // Only a successful listing of an account's files marks the profile in m_listedAccounts, which
    // refreshAccountTotal needs before it shows a total.
    connect(&m_viewModel, &ViewModel::listingSucceeded, this,
            [this](ListingFailure::Kind kind, const QUuid &profileId, const QString &) {
                if (kind != ListingFailure::Kind::ProfileFiles)
                    return;
                m_listedAccounts.insert(profileId);
                refreshAccountTotal();
            });
    connect(&m_viewModel, &ViewModel::listingFailed, this, [this](const ListingFailure &failure) {
        if (failure.kind != ListingFailure::Kind::ProfileFiles)
            return;
        // What is listed now may be a part or an older state of the account: no total is better.
        m_listedAccounts.remove(failure.profileId);
        refreshAccountTotal();
    });
    connect(&m_viewModel.failedListings(), &FailedListings::changed, this, &ProfileSidebarView::refreshNoStoresText);
    connect(&m_viewModel, &ViewModel::selectedVectorStoreChanged, this, &ProfileSidebarView::updateHighlights);
    connect(&m_viewModel, &ViewModel::isProfileFilesSelectedChanged, this, &ProfileSidebarView::updateHighlights);
    connect(&m_viewModel, &ViewModel::isLoadingStoresChanged, this,
            [this] { m_overlay->setActive(m_viewModel.isLoadingStores()); });
    // A closed editor sheet may have renamed the profile, so its name is looked up again.
    connect(&m_sheet, &ProfileEditorState::sheetDismissCountChanged, this, [this] {
        if (m_viewModel.selectedProfileId())
            resolveDisplayedName(m_viewModel.selectedProfileId());
    });

    // Initial state is taken from the ViewModel as it is now. Later changes arrive through the
    // signals connected above.
    rebuildMenu();
    // The menu's icons are drawn in the text colour.
    connect(&Theme::notifier(), &Theme::Notifier::changed, this, &ProfileSidebarView::rebuildMenu);
    rebuildSections();
    refreshAccountTotal();
    m_overlay->setActive(m_viewModel.isLoadingStores());
}

ProfileSidebarView::~ProfileSidebarView() = default;

// Each show reads the name again and resets the baseline that onProfilesChanged compares profile
// counts against. Stores are fetched for every profile only while m_loadedProfiles is empty,
// normally on the first show that finds profiles.
void ProfileSidebarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    resolveDisplayedName(m_viewModel.selectedProfileId());
    // Resetting here means a change in count while hidden is not treated as an addition or
    // removal.
    m_previousProfilesCount = static_cast<int>(m_viewModel.profiles().size());
    if (!m_viewModel.profiles().isEmpty() && m_loadedProfiles.isEmpty()) {
        logLine(QStringLiteral("DEBUG: Initial loading of all profiles from ContentView"));
        const QList<ApiProfile> profiles = m_viewModel.profiles();
        for (const ApiProfile &profile : profiles) {
            m_viewModel.fetchVectorStores(profile.id);
            m_loadedProfiles.insert(profile.id);
        }
    }
}

// Without an id, or with an id no longer among the profiles, the last shown name stays.
void ProfileSidebarView::resolveDisplayedName(const std::optional<QUuid> &id)
{
    if (!id)
        return;
    if (const std::optional<ApiProfile> profile = m_viewModel.profileWithId(*id))
        setSelectedProfile(profile->name);
}

void ProfileSidebarView::setSelectedProfile(const QString &name)
{
    m_selectedProfile = name;
    m_menuButton->setDisplayedText(name);
}

// Only a drop in the number of profiles picks the shown name again. If the selected profile still
// exists, its name is read again; otherwise the first profile's name is shown, without changing
// the ViewModel's selection. For example, going from 3 profiles to 2 with the selected one deleted
// shows profiles().first().name. A rise only moves the baseline.
void ProfileSidebarView::onProfilesChanged()
{
    const int count = static_cast<int>(m_viewModel.profiles().size());
    if (count != m_previousProfilesCount) {
        if (count < m_previousProfilesCount) {
            const std::optional<QUuid> selected = m_viewModel.selectedProfileId();
            if (selected && m_viewModel.hasProfile(*selected))
                resolveDisplayedName(selected);
            else if (!m_viewModel.profiles().isEmpty())
                setSelectedProfile(m_viewModel.profiles().first().name);
        }
        m_previousProfilesCount = count;
    }
    rebuildMenu();
    rebuildSections();
}

// The items are rebuilt from scratch each time; clear deletes the old actions and with them their
// connections.
void ProfileSidebarView::rebuildMenu()
{
    QMenu *menu = m_menuButton->menu();
    menu->clear();
    const std::optional<QUuid> selected = m_viewModel.selectedProfileId();
    for (const ApiProfile &profile : m_viewModel.profiles()) {
        QAction *item = menu->addAction(profile.name);
        const bool isSelected = selected && *selected == profile.id;
        // Every item gets an icon slot so the names line up with or without the checkmark.
        item->setIcon(isSelected ? Icons::icon(Icons::Name::Checkmark, WindowStyle::primaryText()) : QIcon());
        item->setIconVisibleInMenu(true);
        item->setCheckable(false);
        // The id is captured by value, not through profile, which refers into the ViewModel's
        // list.
        const QUuid id = profile.id;
        connect(item, &QAction::triggered, this, [this, id] { chooseProfile(id); });
    }
    menu->addSeparator();
    QAction *add = menu->addAction(Icons::icon(Icons::Name::Plus, WindowStyle::primaryText()), tr("Add Profile"));
    connect(add, &QAction::triggered, this, [this] { requestAddProfile(true); });
    // Edit Current Profile appears only when at least one profile exists.
    if (!m_viewModel.profiles().isEmpty()) {
        menu->addSeparator();
        QAction *edit =
            menu->addAction(Icons::icon(Icons::Name::Pencil, WindowStyle::primaryText()), tr("Edit Current Profile"));
        connect(edit, &QAction::triggered, this, [this] { requestEditProfile(true); });
    }
}

// The selection decides which content state shows and whether the gear is usable, then the sweep
// subtitles and store rows follow the new profile.
void ProfileSidebarView::rebuildSections()
{
    const bool hasSelection = m_viewModel.selectedProfileId().has_value();
    m_noProfile->setVisible(!hasSelection);
    m_sections->setVisible(hasSelection);
    m_edit->setEnabled(hasSelection);
    refreshSweepProgress();
    rebuildStoreRows();
}

// For example, count 1 gives "1 file · " followed by formatByteSize(bytes), and count 1234 gives
// "1,234 files · ..." in an English locale, since the number is grouped by the default QLocale.
QString ProfileSidebarView::filesTotal(qint64 count, qint64 bytes)
{
    const QLocale locale;
    const QString files = count == 1 ? tr("1 file") : tr("%1 files").arg(locale.toString(count));
    return tr("%1 · %2").arg(files, formatByteSize(bytes));
}

// A store with no file count gives an empty string, which refreshStoreTotals treats as showing the
// id alone.
QString ProfileSidebarView::storeTotals(const VectorStore &store)
{
    return store.fileCount ? filesTotal(*store.fileCount, store.usageBytes) : QString();
}

// With totals present, the visible subtitle is the totals, and a second text joining id and totals
// is passed alongside.
void ProfileSidebarView::refreshStoreTotals(SidebarRow *row, const VectorStore &store)
{
    const QString totals = storeTotals(store);
    if (totals.isEmpty())
        row->setSubtitle(store.id);
    else
        row->setSubtitle(totals, tr("%1, %2").arg(store.id, totals));
}

// A total is shown only when the listing is known to be complete: the profile has had a successful
// listing, no further pages remain and nothing is loading. Only files of the selected profile are
// counted, because profileFiles may hold others. Otherwise the label is emptied and hidden rather
// than showing a partial count.
void ProfileSidebarView::refreshAccountTotal()
{
    const std::optional<QUuid> profileId = m_viewModel.selectedProfileId();
    const bool complete = profileId && m_listedAccounts.contains(*profileId) && !m_viewModel.hasMoreProfileFiles() &&
                          !m_viewModel.isLoadingProfileFiles() && !m_viewModel.isLoadingMoreProfileFiles();
    qint64 count = 0;
    qint64 bytes = 0;
    if (complete) {
        for (const ProfileFile &file : m_viewModel.profileFiles()) {
            if (file.profileId == *profileId) {
                ++count;
                bytes += file.bytes;
            }
        }
    }
    m_accountTotal->setText(complete ? filesTotal(count, bytes) : QString());
    m_accountTotal->setVisible(complete);
}

// Collects the selected profile's stores, keeps the longest unchanged leading run of rows,
// relabels counts within that run, deletes the rows after it and lets addStoreRows rebuild from
// there.
void ProfileSidebarView::rebuildStoreRows()
{
    QList<VectorStore> stores;
    // With no profile selected, stores stays empty, which removes every row.
    if (const std::optional<QUuid> selected = m_viewModel.selectedProfileId()) {
        const QList<VectorStore> &all = m_viewModel.vectorStores();
        const auto ofProfile = [&selected](const VectorStore &store) { return store.profileId == *selected; };
        if (std::all_of(all.cbegin(), all.cend(), ofProfile)) {
            // The usual case, one profile's stores: the list is shared, not copied.
            stores = all;
        } else {
            // Room made once: growing by doubling would copy tens of thousands of stores several times.
            stores.reserve(all.size());
            std::copy_if(all.cbegin(), all.cend(), std::back_inserter(stores), ofProfile);
        }
    }
    // Rows are rebuilt only from the first store that changed, so focus and scroll position survive
    // unrelated updates of the list, and a listing that grows page by page only adds the new rows.
    // An account may hold more stores than rows can be made for in good time and memory: the sidebar
    // shows the first ones and says how many it leaves out.
    const qsizetype rowCount = std::min(stores.size(), maxStoreRows);
    qsizetype kept = 0;
    // Also bounded by m_storeRows, which can be shorter than m_shownStores while slices are
    // pending. For example, with 5 rows shown and a new list whose fourth store was renamed, kept
    // ends at 3, rows 3 and 4 are deleted, and addStoreRows builds rows again from index 3.
    const qsizetype common = std::min({rowCount, stores.size(), m_shownStores.size(), m_storeRows.size()});
    // Read through const references: a shared list written to would be copied whole.
    const QList<VectorStore> &next = stores;
    const QList<VectorStore> &shown = m_shownStores;
    // Only id and name are compared, as they make up a row's title; counts and bytes are handled
    // just below.
    while (kept < common && next[kept].id == shown[kept].id && next[kept].name == shown[kept].name)
        ++kept;
    // Counts change without the list changing (files added or removed): those rows only relabel.
    for (qsizetype i = 0; i < kept; ++i) {
        if (next[i].fileCount != shown[i].fileCount || next[i].usageBytes != shown[i].usageBytes)
            refreshStoreTotals(m_storeRows[i], next[i]);
    }
    // Checked before the rows go, so focus can be put back into the list afterwards.
    const bool hadFocus = std::any_of(m_storeRows.cbegin() + kept, m_storeRows.cend(),
                                      [](const SidebarRow *row) { return row->hasFocus(); });
    if (kept < m_storeRows.size())
        removeStoreRowsFrom(kept);
    // Assigned after the removal and before addStoreRows, which reads the stores for new rows from
    // m_shownStores.
    m_shownStores = stores;
    m_storeRowTarget = rowCount;
    // The first rows are there at once (the keys can reach them); the others follow in slices.
    addStoreRows();
    if (hadFocus)
        (m_storeRows.isEmpty() ? static_cast<QWidget *>(m_storesHeader) : m_storeRows.first())->setFocus();
    m_noStores->setVisible(stores.isEmpty());
    refreshNoStoresText();
    const bool capped = rowCount < stores.size();
    if (capped)
        m_moreStores->setText(tr("Showing the first %1 of %2 vector stores")
                                  .arg(QLocale().toString(rowCount), QLocale().toString(stores.size())));
    m_moreStores->setVisible(capped && m_storesOpen);
    updateHighlights();
}

// Rows i of a block b satisfy i / storeRowsPerSlice == b. For example, with storeRowsPerSlice = 50
// and first = 120: keptBlocks is 3, blocks 3 and up are deleted together with their rows, and rows
// 120 up to partialEnd - 1 are taken out of block 2 at positions i % 50. With first = 100,
// keptBlocks is 2 and partialEnd is at most 100, so only whole blocks go.
void ProfileSidebarView::removeStoreRowsFrom(qsizetype first)
{
    // Whole blocks after the one holding `first` go with their rows; that one loses its last rows.
    const qsizetype keptBlocks = (first + storeRowsPerSlice - 1) / storeRowsPerSlice;
    for (qsizetype b = m_storeBlocks.size() - 1; b >= keptBlocks; --b)
        delete m_storeBlocks[b];
    m_storeBlocks.resize(keptBlocks);
    const qsizetype partialEnd = std::min(m_storeRows.size(), keptBlocks * storeRowsPerSlice);
    if (first < partialEnd) {
        // m_storeBlocks cannot be empty here, because first < partialEnd requires keptBlocks to be
        // at least 1.
        QLayout *layout = m_storeBlocks.last()->layout();
        // Taken from the end, each removal is cheap; a disabled layout would not notice a deleted
        // widget by itself.
        layout->setEnabled(false);
        for (qsizetype i = partialEnd - 1; i >= first; --i) {
            // Deleting the layout item leaves its widget alone, so the row is deleted separately.
            delete layout->takeAt(int(i % storeRowsPerSlice));
            delete m_storeRows[i];
        }
        layout->setEnabled(true);
        layout->activate();
    }
    // Whole deleted blocks took their rows with them; this drops those pointers along with the
    // ones deleted above.
    m_storeRows.resize(first);
}

// Adds at most one slice of rows per call, from m_storeRows.size() toward m_storeRowTarget, and
// schedules itself through a zero-delay timer until the target is met, so a long list is built
// across several turns of the event loop. For example, a target of 120 with slices of 50 builds
// rows 0 to 49, then 50 to 99, then 100 to 119.
void ProfileSidebarView::addStoreRows()
{
    // Cleared on every entry, including direct calls from rebuildStoreRows. A timer still pending
    // from earlier then finds either nothing to add or the next slice.
    m_storeRowsScheduled = false;
    const qsizetype end = std::min(m_storeRowTarget, m_storeRows.size() + storeRowsPerSlice);
    // Nothing is left to add once the target is reached, for example after rows were only removed.
    if (m_storeRows.size() >= end)
        return;
    // Rows live in blocks of storeRowsPerSlice, each with a layout of its own: a new slice lays out
    // the block or two it fills, while the blocks before it only keep their places.
    QList<QWidget *> filled;
    for (qsizetype i = m_storeRows.size(); i < end; ++i) {
        // Row i belongs to block i / storeRowsPerSlice. A block is created only when i reaches the
        // first row past the existing blocks.
        const qsizetype b = i / storeRowsPerSlice;
        if (b == m_storeBlocks.size()) {
            auto *block = new QWidget(m_storesBox);
            auto *layout = new QVBoxLayout(block);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            m_storesLayout->addWidget(block);
            m_storeBlocks.append(block);
        }
        QWidget *block = m_storeBlocks[b];
        // Rows are added in index order, so each block's rows are consecutive and comparing with
        // the last filled block is enough.
        if (filled.isEmpty() || filled.last() != block) {
            // One layout pass for the slice instead of one per row added.
            block->layout()->setEnabled(false);
            filled.append(block);
        }
        // The reference into m_shownStores stays valid through this loop, since nothing in it
        // changes the list.
        const VectorStore &store = m_shownStores.at(i);
        auto *row = new SidebarRow(Icons::Name::Store, storeDisplayName(store), store.id, block);
        // Reached by Tab through focusNextPrevChild, and by the arrows.
        row->setFocusPolicy(Qt::ClickFocus);
        refreshStoreTotals(row, store);
        row->setHighlighted(isChosenStore(store.id));
        block->layout()->addWidget(row);
        // Shown now rather than on the layout's next pass, so the keys can reach a row at once.
        row->show();
        m_storeRows.append(row);
        // The row acts on the store as currently listed, looked up by its id.
        const QString id = store.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            if (const std::optional<VectorStore> current = shownStore(id))
                selectStore(*current);
        });
        connect(row, &SidebarRow::contextMenuRequested, this, [this, id](const QPoint &pos) {
            if (const std::optional<VectorStore> current = shownStore(id))
                createStoreMenu(*current)->popup(pos);
        });
        connectNavigation(row);
    }
    // Layouts are enabled again and laid out once per filled block, and a new block is shown,
    // which it needs because its parent is already visible.
    for (QWidget *block : std::as_const(filled)) {
        block->layout()->setEnabled(true);
        block->layout()->activate();
        block->show();
    }
    m_storesLayout->activate();
    // Another slice is due only when rows are still missing and no timer is pending.
    if (m_storeRows.size() < m_storeRowTarget && !m_storeRowsScheduled) {
        m_storeRowsScheduled = true;
        QTimer::singleShot(0, this, &ProfileSidebarView::addStoreRows);
    }
}

void ProfileSidebarView::refreshNoStoresText()
{
    // "No vector stores" says the account has none; after a failed listing that is not known.
    const std::optional<QUuid> profileId = m_viewModel.selectedProfileId();
    const bool failed = profileId && m_viewModel.failedListings().contains(ListingFailure::Kind::Stores, *profileId);
    m_noStores->setText(failed ? tr("Vector stores not loaded") : tr("No vector stores"));
}

// The three FILES rows reflect the cleanup view while account files are selected, and store rows
// reflect the chosen store. m_shownStores.at(i) is in range because rows are only ever made for
// its leading entries.
void ProfileSidebarView::updateHighlights()
{
    const bool filesSelected = m_viewModel.isProfileFilesSelected();
    const CleanupView cleanup = m_viewModel.cleanupView();
    m_allFiles->setHighlighted(filesSelected && cleanup == CleanupView::none);
    m_notInAnyStore->setHighlighted(filesSelected && cleanup == CleanupView::notInAnyStore);
    m_failedToIndex->setHighlighted(filesSelected && cleanup == CleanupView::failedToIndex);
    for (qsizetype i = 0; i < m_storeRows.size(); ++i)
        m_storeRows[i]->setHighlighted(isChosenStore(m_shownStores.at(i).id));
}

// A store counts as chosen only while account files are not selected, so a FILES row and a store
// row are never highlighted together.
bool ProfileSidebarView::isChosenStore(const QString &storeId) const
{
    const std::optional<VectorStore> &store = m_viewModel.selectedVectorStore();
    return !m_viewModel.isProfileFilesSelected() && store && store->id == storeId;
}

// Qt's tab chain for the fixed widgets only. Store rows have ClickFocus and are reached through
// focusNextPrevChild instead.
void ProfileSidebarView::updateTabOrder()
{
    const QList<QWidget *> chain{m_menuButton,    m_noProfileAdd, m_filesHeader, m_allFiles, m_notInAnyStore,
                                 m_failedToIndex, m_storesHeader, m_refresh,     m_edit};
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// The list that focusNextPrevChild walks: the fixed widgets, then every built row when VECTOR
// STORES is open, then refresh and edit, with anything hidden or disabled removed. The reserve's
// extra 2 covers refresh and edit.
QList<QWidget *> ProfileSidebarView::keyboardOrder() const
{
    QList<QWidget *> order{m_menuButton,    m_noProfileAdd,  m_filesHeader, m_allFiles,
                           m_notInAnyStore, m_failedToIndex, m_sweepCancel, m_storesHeader};
    if (m_storesOpen) {
        order.reserve(order.size() + m_storeRows.size() + 2);
        for (SidebarRow *row : m_storeRows)
            order.append(row);
    }
    order << m_refresh << m_edit;
    order.removeIf([](const QWidget *widget) { return !widget->isVisible() || !widget->isEnabled(); });
    return order;
}

// Tab and Backtab inside the sidebar. With focus on the last store row, Tab moves to refresh. With
// focus on edit, target equals order.size() and the base class takes over, as it also does when
// the focused widget is not in the list.
bool ProfileSidebarView::focusNextPrevChild(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    const QList<QWidget *> order = keyboardOrder();
    const qsizetype index = order.indexOf(focus);
    const qsizetype target = index + (next ? 1 : -1);
    // Leaving the sidebar at either end follows the window's own chain.
    if (index < 0 || target < 0 || target >= order.size())
        return QWidget::focusNextPrevChild(next);
    order[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Only rows inside the stores box need scrolling into view, kept with an 8-pixel vertical
    // margin.
    if (m_storesBox->isAncestorOf(order[target]))
        m_scroll->ensureWidgetVisible(order[target], 0, 8);
    return true;
}

// The direction the button reports is added to its index in the order built by focusNeighbour.
void ProfileSidebarView::connectNavigation(SidebarButton *button)
{
    connect(button, &SidebarButton::focusNeighbourRequested, this,
            [this, button](int direction) { focusNeighbour(button, direction); });
}

// Arrow navigation over SidebarButtons only. Unlike keyboardOrder, it leaves out the cancel,
// refresh and edit buttons, and it stops at either end instead of leaving the sidebar. For
// example, direction -1 from the VECTOR STORES header with FILES open lands on Failed to Index.
void ProfileSidebarView::focusNeighbour(SidebarButton *from, int direction)
{
    QList<SidebarButton *> order{m_menuButton};
    if (m_sections->isVisible()) {
        order << m_filesHeader;
        if (m_filesOpen)
            order << m_allFiles << m_notInAnyStore << m_failedToIndex;
        order << m_storesHeader;
        if (m_storesOpen) {
            for (SidebarRow *row : std::as_const(m_storeRows))
                order << row;
        }
    }
    const qsizetype index = order.indexOf(from);
    const qsizetype next = index + direction;
    if (index < 0 || next < 0 || next >= order.size())
        return;
    order[next]->setFocus(direction > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    m_scroll->ensureWidgetVisible(order[next], 0, 8);
}

// Any previous store menu held in m_storeMenu is deleted first, so only the newest remains.
// WA_DeleteOnClose frees each menu once it closes.
QMenu *ProfileSidebarView::createStoreMenu(const VectorStore &store)
{
    delete m_storeMenu.data();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copy =
        menu->addAction(Icons::icon(Icons::Name::CopyDocument, WindowStyle::primaryText()), tr("Copy Vector Store ID"));
    // store is captured by value, so Copy uses the id as it was when the menu was made.
    connect(copy, &QAction::triggered, this, [this, store] { copyVectorStoreId(store); });
    // The extender set through setStoreMenuExtender can add further actions for the same store
    // after Copy.
    if (m_storeMenuExtender)
        m_storeMenuExtender(menu, store);
    m_storeMenu = menu;
    return menu;
}

void ProfileSidebarView::setStoreMenuExtender(std::function<void(QMenu *, const VectorStore &)> extender)
{
    m_storeMenuExtender = std::move(extender);
}

// Clearing first leaves the id as the clipboard's only content.
void ProfileSidebarView::copyVectorStoreId(const VectorStore &store)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(store.id);
}

// A linear search by id returning a copy. nullopt for a store no longer listed makes a click or
// context menu on a stale row do nothing.
std::optional<VectorStore> ProfileSidebarView::shownStore(const QString &id) const
{
    for (const VectorStore &store : m_shownStores) {
        if (store.id == id)
            return store;
    }
    return std::nullopt;
}

// A store without a name is titled by its id.
QString ProfileSidebarView::storeDisplayName(const VectorStore &store)
{
    return shownText(store.name.isEmpty() ? store.id : store.name);
}

void ProfileSidebarView::chooseProfile(const QUuid &id)
{
    // The name is set directly after writing the selection, without waiting on any signal.
    m_viewModel.setSelectedProfileId(id);
    if (const std::optional<ApiProfile> profile = m_viewModel.profileWithId(id))
        setSelectedProfile(profile->name);
}

void ProfileSidebarView::requestAddProfile(bool logIt)
{
    // The add mode is set before the sheet is asked to show, and edit mode is set the same way in
    // requestEditProfile.
    m_sheet.setIsCreatingNewProfile(true);
    if (logIt)
        logLine(QStringLiteral("DEBUG: Set isCreatingNewProfile = true for Add Profile"));
    m_sheet.setShowingLoginSheet(true);
}

void ProfileSidebarView::requestEditProfile(bool logIt)
{
    m_sheet.setIsCreatingNewProfile(false);
    if (logIt)
        logLine(QStringLiteral("DEBUG: Set isCreatingNewProfile = false for Edit Profile"));
    m_sheet.setShowingLoginSheet(true);
}

// Fetches the stores of every profile, not only the selected one, and records each in
// m_loadedProfiles, so showEvent does not fetch them again.
void ProfileSidebarView::refreshStores()
{
    const QList<ApiProfile> profiles = m_viewModel.profiles();
    for (const ApiProfile &profile : profiles) {
        m_viewModel.fetchVectorStores(profile.id);
        m_loadedProfiles.insert(profile.id);
    }
}

// Needs a selected profile. It switches to account files with the given cleanup view and fetches
// the account files when coming from a store or when none are loaded. It then starts a sweep over
// the profile's stores unless membership already knows every one or a sweep is running.
void ProfileSidebarView::selectCleanupView(CleanupView view)
{
    const std::optional<QUuid> profileId = m_viewModel.selectedProfileId();
    if (!profileId)
        return;
    const bool wasAccount = m_viewModel.isProfileFilesSelected();
    m_viewModel.setSelectedVectorStore(std::nullopt);
    m_viewModel.setIsProfileFilesSelected(true);
    m_viewModel.setCleanupView(view);
    // Both views need the account's files and every store's files.
    if (!wasAccount || m_viewModel.profileFiles().isEmpty())
        m_viewModel.fetchProfileFiles(*profileId, false);
    QStringList storeIds;
    for (const VectorStore &store : m_viewModel.vectorStores()) {
        if (store.profileId == *profileId)
            storeIds.append(store.id);
    }
    StoreFilesSweep &sweep = m_viewModel.storeFilesSweep();
    StoreMembership &membership = m_viewModel.storeMembership();
    // keepStores is handed the current ids before each is checked with hasStore. With no stores at
    // all, all_of is true and no sweep starts.
    membership.keepStores(*profileId, QSet<QString>(storeIds.cbegin(), storeIds.cend()));
    const bool known = std::all_of(storeIds.cbegin(), storeIds.cend(),
                                   [&](const QString &id) { return membership.hasStore(*profileId, id); });
    // A sweep that is already running is left alone, whichever profile it was started for.
    if (!known && !sweep.isRunning()) {
        const RequestProfile request = m_viewModel.currentRequestProfile();
        sweep.start(*profileId, request.baseUrl, request.apiKey, storeIds);
    }
}

// Sets both cleanup subtitles. While a sweep runs they read, for example, "Listing stores: 3 of
// 10". After a cancel for the selected profile they read "Cancelled: 3 of 10 stores listed".
// Otherwise they are empty, which also clears any error text the finished handler set.
void ProfileSidebarView::refreshSweepProgress()
{
    const StoreFilesSweep &sweep = m_viewModel.storeFilesSweep();
    const QLocale locale;
    QString progress;
    if (sweep.isRunning())
        progress = tr("Listing stores: %1 of %2")
                       .arg(locale.toString(sweep.storesDone()), locale.toString(sweep.storesTotal()));
    else if (sweep.wasCancelled() && m_viewModel.selectedProfileId() == sweep.profileId())
        // What was listed is not the whole account, so the views stay incomplete until listed again.
        progress = tr("Cancelled: %1 of %2 stores listed")
                       .arg(locale.toString(sweep.storesDone()), locale.toString(sweep.storesTotal()));
    m_sweepBar->setVisible(sweep.isRunning() && m_filesOpen);
    m_notInAnyStore->setSubtitle(progress);
    m_failedToIndex->setSubtitle(progress);
}

// Any sweep is cancelled first, since All Files needs none. The subtitles are refreshed and the
// cleanup view reset before account files are selected, and the files are always fetched again.
void ProfileSidebarView::selectAllFiles()
{
    m_viewModel.storeFilesSweep().cancel();
    refreshSweepProgress();
    m_viewModel.setCleanupView(CleanupView::none);
    m_viewModel.setSelectedVectorStore(std::nullopt);
    m_viewModel.setIsProfileFilesSelected(true);
    if (const std::optional<QUuid> id = m_viewModel.selectedProfileId())
        m_viewModel.fetchProfileFiles(*id, false);
}

// Cancels the sweep the same way as selectAllFiles, then selects the store in place of account
// files.
void ProfileSidebarView::selectStore(const VectorStore &store)
{
    m_viewModel.storeFilesSweep().cancel();
    refreshSweepProgress();
    m_viewModel.setCleanupView(CleanupView::none);
    m_viewModel.setSelectedVectorStore(store);
    m_viewModel.setIsProfileFilesSelected(false);
}

const QString &ProfileSidebarView::selectedProfile() const
{
    return m_selectedProfile;
}
bool ProfileSidebarView::filesOpen() const
{
    return m_filesOpen;
}
bool ProfileSidebarView::storesOpen() const
{
    return m_storesOpen;
}
int ProfileSidebarView::previousProfilesCount() const
{
    return m_previousProfilesCount;
}
const QSet<QUuid> &ProfileSidebarView::loadedProfiles() const
{
    return m_loadedProfiles;
}
ProfileMenuButton *ProfileSidebarView::profileMenuButton() const
{
    return m_menuButton;
}
QLabel *ProfileSidebarView::accountTotalLabel() const
{
    return m_accountTotal;
}
QMenu *ProfileSidebarView::profileMenu() const
{
    return m_menuButton->menu();
}
SidebarSectionHeader *ProfileSidebarView::filesHeader() const
{
    return m_filesHeader;
}
SidebarSectionHeader *ProfileSidebarView::storesHeader() const
{
    return m_storesHeader;
}
SidebarRow *ProfileSidebarView::allFilesRow() const
{
    return m_allFiles;
}

SidebarRow *ProfileSidebarView::notInAnyStoreRow() const
{
    return m_notInAnyStore;
}

SidebarRow *ProfileSidebarView::failedToIndexRow() const
{
    return m_failedToIndex;
}

QAbstractButton *ProfileSidebarView::sweepCancelButton() const
{
    return m_sweepCancel;
}
QList<SidebarRow *> ProfileSidebarView::storeRows() const
{
    return m_storeRows;
}
// The store is found by id in m_shownStores. A store past the built rows, whether still pending or
// beyond the row cap, returns null, as does an unknown id.
SidebarRow *ProfileSidebarView::storeRow(const QString &storeId) const
{
    for (qsizetype i = 0; i < m_shownStores.size(); ++i) {
        if (m_shownStores.at(i).id == storeId)
            return i < m_storeRows.size() ? m_storeRows[i] : nullptr;
    }
    return nullptr;
}
QLabel *ProfileSidebarView::moreStoresLabel() const
{
    return m_moreStores;
}

QLabel *ProfileSidebarView::noStoresLabel() const
{
    return m_noStores;
}
QWidget *ProfileSidebarView::noProfileState() const
{
    return m_noProfile;
}
QAbstractButton *ProfileSidebarView::noProfileAddButton() const
{
    return m_noProfileAdd;
}
QToolButton *ProfileSidebarView::refreshButton() const
{
    return m_refresh;
}
QToolButton *ProfileSidebarView::editButton() const
{
    return m_edit;
}
LoadingOverlay *ProfileSidebarView::loadingOverlay() const
{
    return m_overlay;
}

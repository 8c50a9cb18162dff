/*
 * Builds the main window's content: a splitter holding the profile sidebar and a detail pane,
 * where message bars sit above either the file-table page or an empty state. ViewModel signals
 * drive updateDetail, which picks the page, the title and the loading veil. They also feed the
 * message bars with start-up key problems, listing failures, clean-up sweep failures and batch
 * outcomes, each under its own source key, so that a later success can find and close its bar. The
 * profile editor opens when the ProfileEditorState asks for the login sheet, and it reports back
 * through dismissed() when it finishes.
 */
#include "ui/window/MainContent.h"

#include "ui/common/LoadingOverlay.h"
#include "ui/common/MessageBarStack.h"
#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"
#include "ui/common/icons/Icons.h"
#include "ui/window/BatchDetailsDialog.h"
#include "ui/window/ProfileEditor.h"
#include "ui/window/ProfileEditorState.h"
#include "ui/window/ProfileSidebarView.h"
#include "ui/window/WindowTitleManager.h"
#include "viewmodel/BatchOutcome.h"
#include "viewmodel/FailedListings.h"
#include "viewmodel/StoreFilesSweep.h"
#include "viewmodel/ViewModel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// Takes the colour as a function rather than a value and hands it to Theme::followRole for the
// label's WindowText role.
QLabel *coloredLabel(const QString &text, const QFont &font, std::function<QColor()> color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    Theme::followRole(label, QPalette::WindowText, std::move(color));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Source keys of the message bars: showMessage, bar and close look up a bar by these keys.
const QString listingSource = QStringLiteral("listing");
const QString batchSource = QStringLiteral("batch");
const QString startupSource = QStringLiteral("startup");
const QString sweepSource = QStringLiteral("sweep");

// A profile whose key is empty counts as keyless; the profiles keep their order, so the first one
// is the one the startup bar's editor opens.
QList<ApiProfile> profilesWithoutKey(const QList<ApiProfile> &profiles)
{
    QList<ApiProfile> keyless;
    for (const ApiProfile &profile : profiles) {
        if (profile.apiKey.isEmpty())
            keyless.append(profile);
    }
    return keyless;
}

// "Work", or "Work" and "Home", or "Work", "Home" and "Lab".
QString quotedNames(const QList<ApiProfile> &profiles)
{
    // With no profiles the result is an empty string, and with one it is just that name. With
    // three, "Lab" is taken off as the last name and the rest are joined with ", ", giving "Work",
    // "Home" and "Lab".
    QStringList names;
    for (const ApiProfile &profile : profiles)
        names.append(QLatin1Char('"') + profile.name + QLatin1Char('"'));
    if (names.size() < 2)
        return names.join(QString());
    const QString last = names.takeLast();
    return QCoreApplication::translate("MainContent", "%1 and %2").arg(names.join(QStringLiteral(", ")), last);
}

// A sentence ends once, whether or not the quoted text brought its own full stop.
QString sentence(const QString &text)
{
    // Text that does not end in "." gains one, so "timed out" becomes "timed out." and an empty
    // text becomes ".".
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

// The service quotes a masked key in some messages; a bar shows none of it.
QString withoutKeys(QString text, const QString &apiKey)
{
    // The profile's own key is replaced first, wherever it appears in full.
    if (!apiKey.isEmpty())
        text.replace(apiKey, QStringLiteral("(key hidden)"));
    // The pattern matches a word starting with "sk-" up to whitespace, a comma or a semicolon, and
    // its last character cannot be a full stop. For example, "key sk-ab12. Retry" becomes "key
    // (key hidden). Retry", so the sentence keeps its full stop.
    static const QRegularExpression keyLike(QStringLiteral("\\bsk-[^\\s,;]*[^\\s,;.]"));
    text.replace(keyLike, QStringLiteral("(key hidden)"));
    // The word Bearer is removed together with the token after it, in any letter case.
    text.remove(QRegularExpression(QStringLiteral("Bearer\\s+\\S+"), QRegularExpression::CaseInsensitiveOption));
    return text;
}

} // namespace

// m_sheet is made in the initializer list because the sidebar, built below, is given it.
MainContent::MainContent(ViewModel &viewModel, WindowTitleManager &titleManager, const FileViewFactory &makeFileView,
                         QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel), m_titleManager(titleManager), m_sheet(new ProfileEditorState(this))
{
    setAutoFillBackground(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);
    layout->addWidget(m_split);

    m_sidebar = new ProfileSidebarView(m_viewModel, *m_sheet, m_split);
    m_split->addWidget(m_sidebar);

    m_detailPane = new QWidget(m_split);
    auto *paneLayout = new QVBoxLayout(m_detailPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    m_messageBars = new MessageBarStack(m_detailPane);
    paneLayout->addWidget(m_messageBars);
    m_detail = new QStackedWidget(m_detailPane);
    paneLayout->addWidget(m_detail, 1);
    m_detail->setAccessibleName(tr("Detail"));

    m_tablePage = new QWidget(m_detail);
    auto *tableLayout = new QVBoxLayout(m_tablePage);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    m_paneTitle = new QLabel(m_tablePage);
    m_paneTitle->setFont(WindowStyle::headline());
    m_paneTitle->setTextFormat(Qt::PlainText);
    m_paneTitle->setContentsMargins(16, 10, 16, 10);
    tableLayout->addWidget(m_paneTitle);
    // The factory is called exactly once, here, and the table's parent is the table page.
    m_fileView = makeFileView(m_tablePage);
    tableLayout->addWidget(m_fileView, 1);
    // Made after the file view and as a child of the same page, so it sits over the title and the
    // table together.
    m_profileFilesOverlay = new LoadingOverlay(tr("Loading files..."), m_tablePage);
    m_detail->addWidget(m_tablePage);

    m_empty = new QWidget(m_detail);
    auto *emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setSpacing(20);
    emptyLayout->addStretch(1);
    auto *folder = new QLabel(m_empty);
    // The folder pixmap is drawn at 64 pixels in the secondary text colour and at the label's
    // device pixel ratio, inside Theme::follow.
    Theme::follow(folder, [=] {
        folder->setPixmap(
            Icons::pixmap(Icons::Name::Folder, 64, WindowStyle::secondaryText(), folder->devicePixelRatioF()));
    });
    folder->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(folder);
    emptyLayout->addWidget(
        coloredLabel(tr("No Selection"), WindowStyle::headline(), &WindowStyle::primaryText, m_empty));
    emptyLayout->addWidget(coloredLabel(tr("Select a vector store or files from the sidebar"),
                                        WindowStyle::subheadline(), &WindowStyle::secondaryText, m_empty));
    emptyLayout->addStretch(1);
    m_detail->addWidget(m_empty);

    m_split->addWidget(m_detailPane);
    // Only the detail pane takes extra width when the window grows; 260 and 840 are the starting
    // widths.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({260, 840});

    // Selection, loading and clean-up view changes all go through updateDetail, which works out
    // the whole pane again on each call.
    connect(&m_viewModel, &ViewModel::isProfileFilesSelectedChanged, this, &MainContent::updateDetail);
    connect(&m_viewModel, &ViewModel::selectedVectorStoreChanged, this, &MainContent::updateDetail);
    connect(&m_viewModel, &ViewModel::isLoadingProfileFilesChanged, this, &MainContent::updateDetail);
    connect(&m_viewModel, &ViewModel::cleanupViewChanged, this, &MainContent::updateDetail);
    // Only a change to true opens the editor; a change to false needs nothing here.
    connect(m_sheet, &ProfileEditorState::showingLoginSheetChanged, this, [this] {
        if (m_sheet->showingLoginSheet())
            openProfileEditor();
    });
    connect(&m_viewModel, &ViewModel::listingFailed, this, &MainContent::showListingFailure);
    // An empty error means the sweep succeeded, so any sweep failure bar still showing is closed.
    connect(&m_viewModel.storeFilesSweep(), &StoreFilesSweep::finished, this, [this](const QString &error) {
        if (error.isEmpty())
            m_messageBars->close(sweepSource);
        else
            showSweepFailure(error);
    });
    // A success closes the listing bar only when it is about the same kind, profile and store that
    // the bar names; a success of any other listing leaves the bar in place.
    connect(&m_viewModel, &ViewModel::listingSucceeded, this,
            [this](ListingFailure::Kind kind, const QUuid &profileId, const QString &storeId) {
                if (m_messageBars->bar(listingSource) &&
                    m_listingBarSubject == FailedListings::subjectOf(kind, profileId, storeId))
                    m_messageBars->close(listingSource);
            });
    // Each profile change may be the one that fills in the last missing key.
    connect(&m_viewModel, &ViewModel::profilesChanged, this, &MainContent::closeStartupBarOnceResolved);
    // The first call sets m_detailShown and picks the starting page; the start-up problems are
    // checked once, after that.
    updateDetail();
    showStartupProblems();
}

MainContent::~MainContent() = default;

void MainContent::showStartupProblems()
{
    // There are three cases: the store is unreadable with no keyless profiles, the store is
    // unreadable with some, or the store is readable but some keys are missing. With the store
    // readable and no key missing, no bar is shown.
    const QList<ApiProfile> keyless = profilesWithoutKey(m_viewModel.profiles());
    const bool storeAvailable = m_viewModel.isSecretStoreAvailable();
    if (storeAvailable && keyless.isEmpty())
        return;
    const bool one = keyless.size() == 1;
    const QString names = quotedNames(keyless);
    QString text;
    if (!storeAvailable && keyless.isEmpty())
        text = tr("The secret store could not be read. API keys entered now are kept for this session only.");
    else if (!storeAvailable)
        text = (one ? tr("The secret store could not be read, so the API key of %1 is missing. API keys entered now "
                         "are kept for this session only.")
                    : tr("The secret store could not be read, so the API keys of %1 are missing. API keys entered "
                         "now are kept for this session only."))
                   .arg(names);
    else
        text = (one ? tr("The API key of %1 could not be read. Enter it again with Edit Profile\u2026")
                    : tr("The API keys of %1 could not be read. Enter them again with Edit Profile\u2026"))
                   .arg(names);
    // The bar only gets an action when there is a profile to edit.
    MessageBar *bar = m_messageBars->showMessage(startupSource, MessageBar::Kind::Warning, text);
    if (keyless.isEmpty())
        return;
    // The profile id is captured rather than the profile, and hasProfile is checked at click time
    // in case the profile was deleted meanwhile.
    const QUuid first = keyless.first().id;
    bar->addAction(tr("Edit Profile\u2026"), [this, first] {
        // The editor opens on the first profile without its key.
        if (m_viewModel.hasProfile(first))
            m_viewModel.setSelectedProfileId(first);
        m_sheet->setIsCreatingNewProfile(false);
        m_sheet->setShowingLoginSheet(true);
    });
}

void MainContent::closeStartupBarOnceResolved()
{
    // The bar stays until the store is readable and every profile has a key again.
    if (!m_messageBars->bar(startupSource) || !m_viewModel.isSecretStoreAvailable())
        return;
    if (profilesWithoutKey(m_viewModel.profiles()).isEmpty())
        m_messageBars->close(startupSource);
}

void MainContent::showSweepFailure(const QString &error)
{
    // The current profile's key is used to scrub the error text.
    const RequestProfile request = m_viewModel.currentRequestProfile();
    const QString text = withoutKeys(
        tr("Could not list the files of every vector store, so \"Not in Any Store\" and \"Failed to Index\" are "
           "not shown: %1")
            .arg(sentence(error)),
        request.apiKey);
    MessageBar *bar = m_messageBars->showMessage(sweepSource, MessageBar::Kind::Error, text);
    // Retry selects the clean-up view again; with no view selected it chooses Not in Any Store.
    bar->addAction(tr("Retry"), [this] {
        const CleanupView view = m_viewModel.cleanupView();
        m_sidebar->selectCleanupView(view == CleanupView::none ? CleanupView::notInAnyStore : view);
    });
}

void MainContent::showListingFailure(const ListingFailure &failure)
{
    // The profile may be gone; the key is then empty, and the subject falls back to the profile id
    // without braces.
    const std::optional<ApiProfile> profile = m_viewModel.profileWithId(failure.profileId);
    const QString apiKey = profile ? profile->apiKey : QString();

    QString subject;
    // A store is named by its display name, taken from the selection or from the store list; if
    // neither has it, the raw store id is used.
    if (failure.kind != ListingFailure::Kind::StoreFiles) {
        subject = profile ? profile->name : failure.profileId.toString(QUuid::WithoutBraces);
    } else {
        subject = failure.storeId;
        const std::optional<VectorStore> &selected = m_viewModel.selectedVectorStore();
        if (selected && selected->id == failure.storeId) {
            subject = ProfileSidebarView::storeDisplayName(*selected);
        } else {
            for (const VectorStore &store : m_viewModel.vectorStores()) {
                if (store.id == failure.storeId)
                    subject = ProfileSidebarView::storeDisplayName(store);
            }
        }
    }

    QString text;
    if (failure.connectionError) {
        const QUrl &url = failure.url;
        const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
        text =
            tr("Could not reach %1:%2: %3").arg(url.host(), QString::number(port), sentence(failure.error.description));
    } else {
        // The reason is chosen in order: the service's message, then the HTTP status when it is
        // 400 or above, then the error description. For example, a 502 response without a body
        // reads "The service answered with status 502".
        QString reason = failure.serviceMessage;
        // An answer without the service's error body (a proxy's page, say) is named by its status.
        if (reason.isEmpty() && failure.httpStatus >= 400)
            reason = tr("The service answered with status %1").arg(failure.httpStatus);
        if (reason.isEmpty())
            reason = failure.error.description;
        const QString what = failure.kind == ListingFailure::Kind::Stores ? tr("the vector stores") : tr("the files");
        text = tr("Could not load %1 of \"%2\": %3").arg(what, subject, sentence(reason));
    }
    // The scrubbing is done on the whole composed text, so the reason is covered as well.
    text = withoutKeys(text, apiKey);

    MessageBar *bar = m_messageBars->showMessage(listingSource, MessageBar::Kind::Error, text);
    // The bar's subject is updated to the newest failure, which listingSucceeded compares against.
    m_listingBarSubject = FailedListings::subjectOf(failure);
    // Plain values are copied for the action lambdas instead of capturing the failure reference.
    const ListingFailure::Kind kind = failure.kind;
    const QUuid profileId = failure.profileId;
    const QString shownSubject = m_listingBarSubject;
    bar->addAction(tr("Retry"), [this, shownSubject] {
        // Every listing that failed and has not succeeded since, so a failure the bar no longer shows
        // (the stores, before the files failed) is not left behind.
        const QHash<QString, ListingFailure> failed = m_viewModel.failedListings().all();
        for (auto it = failed.cbegin(); it != failed.cend(); ++it)
            retryListing(it.value(), it.key() == shownSubject);
    });
    // Only an authentication or permission status offers to edit the profile's key.
    if (failure.httpStatus == 401 || failure.httpStatus == 403) {
        bar->addAction(tr("Edit Profile\u2026"), [this, kind, profileId] {
            // The stores of any profile are listed, not only the selected one's: edit the one that failed.
            if (kind == ListingFailure::Kind::Stores && m_viewModel.hasProfile(profileId) &&
                m_viewModel.selectedProfileId() != profileId)
                m_viewModel.setSelectedProfileId(profileId);
            // As the sidebar's edit button does: the editor on the selected profile.
            m_sheet->setIsCreatingNewProfile(false);
            m_sheet->setShowingLoginSheet(true);
        });
    }
}

void MainContent::retryListing(const ListingFailure &failure, bool shownOnTheBar)
{
    // What the bar shows is tried again as it stands; a failure it no longer shows only while it still
    // belongs to what is on screen (another profile's files or another store's are not fetched into it).
    switch (failure.kind) {
    case ListingFailure::Kind::ProfileFiles:
        if (shownOnTheBar || m_viewModel.selectedProfileId() == failure.profileId)
            m_viewModel.fetchProfileFiles(failure.profileId, false);
        break;
    case ListingFailure::Kind::StoreFiles: {
        const std::optional<VectorStore> &selected = m_viewModel.selectedVectorStore();
        if (shownOnTheBar || (selected && selected->id == failure.storeId))
            m_viewModel.fetchVectorFiles(failure.storeId, false);
        break;
    }
    // A stores listing is tried again only while its profile still exists, unless the bar shows
    // that failure.
    case ListingFailure::Kind::Stores:
        if (shownOnTheBar || m_viewModel.hasProfile(failure.profileId))
            m_viewModel.fetchVectorStores(failure.profileId);
        break;
    }
}

void MainContent::showBatchOutcome(const BatchOutcome &shown)
{
    // Reasons quote what the service said, which may name a key.
    BatchOutcome outcome = shown;
    for (BatchFailure &failure : outcome.failures)
        failure.reason = withoutKeys(failure.reason, outcome.sender.apiKey);

    // Failures with no successes give Error, and failures with some successes give Warning. No
    // failures but a cancelled run gives Information; otherwise the kind is Success.
    MessageBar::Kind kind = MessageBar::Kind::Success;
    if (!outcome.failures.isEmpty())
        kind = outcome.succeeded == 0 ? MessageBar::Kind::Error : MessageBar::Kind::Warning;
    else if (outcome.cancelled)
        kind = MessageBar::Kind::Information;
    MessageBar *bar = m_messageBars->showMessage(batchSource, kind, outcome.summaryText());
    if (outcome.failures.isEmpty())
        return;
    // The outcome with scrubbed reasons is captured by value, so both actions work on it after
    // this call returns.
    bar->addAction(tr("Show Details"), [this, outcome] {
        // Any dialog still open from an earlier click is deleted first; once a dialog has closed,
        // the QPointer is null and the delete does nothing.
        delete m_batchDetails.data();
        auto *dialog = new BatchDetailsDialog(outcome, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog is window-modal and opened without blocking, and it deletes itself when
        // closed.
        dialog->setWindowModality(Qt::WindowModal);
        m_batchDetails = dialog;
        dialog->open();
    });
    bar->addAction(tr("Retry Failed"), [this, outcome] {
        // The new run brings its own summary.
        m_messageBars->close(batchSource);
        Q_EMIT retryFailedRequested(outcome);
    });
}

BatchDetailsDialog *MainContent::batchDetails() const
{
    return m_batchDetails;
}

void MainContent::updateDetail()
{
    // Profile files win over a selected store, and with neither the pane shows the empty state.
    Detail detail = Detail::StoreFiles;
    if (m_viewModel.isProfileFilesSelected())
        detail = Detail::ProfileFiles;
    else if (!m_viewModel.selectedVectorStore())
        detail = Detail::Empty;

    // Only the store-files page has a store id, so moving between two stores still counts as a
    // change.
    const QString storeId = detail == Detail::StoreFiles ? m_viewModel.selectedVectorStore()->id : QString();
    // m_detailShown makes the first call count as a change.
    const bool changed = !m_detailShown || detail != m_currentDetail || storeId != m_shownStoreId;
    m_detailShown = true;
    m_currentDetail = detail;
    m_shownStoreId = storeId;

    switch (detail) {
    case Detail::ProfileFiles:
        // The clean-up views show account files too; the title says which of them is shown.
        switch (m_viewModel.cleanupView()) {
        case CleanupView::notInAnyStore:
            m_paneTitle->setText(tr("Not in Any Store"));
            break;
        case CleanupView::failedToIndex:
            m_paneTitle->setText(tr("Failed to Index"));
            break;
        case CleanupView::none:
            m_paneTitle->setText(tr("Profile Files"));
            break;
        }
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
    // The veil covers only the profile files while they load, and never during an upload.
    m_profileFilesOverlay->setActive(detail == Detail::ProfileFiles && m_viewModel.isLoadingProfileFiles() &&
                                     !m_uploadInProgress);
    // The window keeps the tagline whatever the pane shows.
    if (changed)
        m_titleManager.updateTitle();
}

void MainContent::openProfileEditor()
{
    // At most one editor exists; the QPointer becomes null once the editor deletes itself on
    // close.
    if (m_profileEditor)
        return;
    auto *sheet = new ProfileEditor(m_viewModel, m_sheet->isCreatingNewProfile(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Any way the editor finishes resets the sheet state through dismissed().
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
void MainContent::setUploadInProgress(bool uploading)
{
    m_uploadInProgress = uploading;
    // updateDetail runs again at once, so the veil hides or returns as soon as an upload starts or
    // ends.
    updateDetail();
}

LoadingOverlay *MainContent::profileFilesOverlay() const
{
    return m_profileFilesOverlay;
}
ProfileEditor *MainContent::profileEditor() const
{
    return m_profileEditor;
}
MessageBarStack *MainContent::messageBars() const
{
    return m_messageBars;
}

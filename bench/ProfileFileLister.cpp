#include "ProfileFileLister.h"

#include "viewmodel/ViewModel.h"

ProfileFileLister::ProfileFileLister(ViewModel &viewModel, QObject *parent) : QObject(parent), m_viewModel(viewModel)
{
    // The flags are published on every assignment, equal values included, so each handler checks
    // the state itself instead of trusting that a change happened.
    connect(&m_viewModel, &ViewModel::isLoadingProfileFilesChanged, this, &ProfileFileLister::onLoadingChanged);
    connect(&m_viewModel, &ViewModel::isLoadingMoreProfileFilesChanged, this, &ProfileFileLister::onLoadingChanged);
    connect(&m_viewModel, &ViewModel::errorChanged, this, &ProfileFileLister::onErrorChanged);
}

void ProfileFileLister::start(const QUuid &profileId)
{
    // Answers always arrive later through the event loop; whatever the call publishes while it
    // prepares the request is not an answer, so the lister only starts listening after it.
    m_viewModel.fetchProfileFiles(profileId, false);
    if (!m_viewModel.isLoadingProfileFiles()) {
        // Refused before anything was sent (unknown profile, no network).
        QMetaObject::invokeMethod(
            this, [this] { finish(false); }, Qt::QueuedConnection);
        return;
    }
    m_running = true;
}

void ProfileFileLister::onLoadingChanged()
{
    if (!m_running || m_viewModel.isLoadingProfileFiles() || m_viewModel.isLoadingMoreProfileFiles()) {
        return;
    }
    if (!m_viewModel.hasMoreProfileFiles()) {
        finish(true);
        return;
    }
    m_running = false;
    m_viewModel.loadMoreProfileFiles();
    if (!m_viewModel.isLoadingMoreProfileFiles()) {
        // The view model refused the next page (no cursor): nothing more will arrive.
        finish(false);
        return;
    }
    m_running = true;
}

void ProfileFileLister::onErrorChanged()
{
    if (m_running && m_viewModel.error().has_value()) {
        finish(false);
    }
}

void ProfileFileLister::finish(bool ok)
{
    m_running = false;
    Q_EMIT finished(ok);
}

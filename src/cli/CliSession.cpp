/*
 * Opens one run of the tool against the stored profiles. It builds a view model set up for a
 * single run, then chooses one profile by id, by name or by the remembered selection, and keeps a
 * copy of it for requests. m_viewModel stays null until loadProfiles runs, so viewModel() and
 * client() need loadProfiles or open to have run first. sender, profile and baseUrl read the copy
 * that open takes, and see a default ApiProfile until open has returned true.
 */
#include "cli/CliSession.h"

#include "cli/Console.h"
#include "model/BaseUrl.h"
#include "util/Branding.h"

CliSession::CliSession(const CommandLine &commandLine) : m_commandLine(commandLine) {}

CliSession::~CliSession() = default;

QString CliSession::secretServiceName()
{
    // Trimmed, so a value made only of spaces falls back to the branded name rather than naming an
    // empty service.
    const QString fromEnvironment = qEnvironmentVariable("QUENFOLD_SECRET_SERVICE").trimmed();
    return fromEnvironment.isEmpty() ? Branding::secretServiceName() : fromEnvironment;
}

void CliSession::loadProfiles()
{
    // Repeated calls keep the first view model, so calling open after loadProfiles does not build
    // a second one.
    if (m_viewModel)
        return;
    ViewModelConfig config;
    config.secretServiceName = secretServiceName();
    // A single run has no use for reachability tracking, so the monitor is left off.
    config.useReachabilityMonitor = false;
    config.rememberSelection = false;
    m_viewModel = std::make_unique<ViewModel>(config);
}

bool CliSession::open(QString *problem)
{
    loadProfiles();
    const QList<ApiProfile> &profiles = m_viewModel->profiles();
    if (profiles.isEmpty()) {
        *problem = tr("No profiles. Add one in Quenfold first.");
        if (!m_viewModel->isSecretStoreAvailable())
            *problem += u' ' + tr("The Secret Service did not answer.");
        return false;
    }

    std::optional<ApiProfile> chosen;
    const QString wanted = m_commandLine.profile;
    // With no --profile, a profile whose id matches the remembered selection is used; when none
    // matches (no selection, or a stale id), the first profile in the list is used.
    if (wanted.isEmpty()) {
        const std::optional<QUuid> selected = m_viewModel->selectedProfileId();
        for (const ApiProfile &profile : profiles) {
            if (selected && profile.id == *selected)
                chosen = profile;
        }
        if (!chosen)
            chosen = profiles.constFirst();
    } else {
        // The wanted text is tried both as an id and as a name. A match by id wins over any number
        // of name matches, so two profiles named "work" are ambiguous only when the text is not
        // the id of one of them.
        const std::optional<QUuid> id = uuidFromText(wanted);
        QList<ApiProfile> named;
        for (const ApiProfile &profile : profiles) {
            if (id && profile.id == *id)
                chosen = profile;
            if (profile.name == wanted)
                named.append(profile);
        }
        if (!chosen && named.size() > 1) {
            *problem = tr("%n profiles are named '%1'; give the profile's id instead.", nullptr, int(named.size()))
                           .arg(wanted);
            return false;
        }
        if (!chosen && named.size() == 1)
            chosen = named.constFirst();
        if (!chosen) {
            *problem = tr("No profile named '%1'. Run '%2 profiles' to see them.").arg(wanted, Console::programName());
            return false;
        }
    }
    // Checked after the choice, so a profile that exists but has no key in the secret store gets
    // its own message rather than "no profile".
    if (chosen->apiKey.isEmpty()) {
        *problem = tr("Profile '%1' has no API key stored. Enter it in Quenfold.").arg(chosen->name);
        return false;
    }
    if (isBaseUrlTooLong(chosen->baseUrl)) {
        *problem = tr("The base URL of profile '%1' is too long.").arg(chosen->name);
        return false;
    }
    // Copied so the accessors below keep returning this profile whatever later happens to the view
    // model's list.
    m_profile = *chosen;
    // The selection of this run only: the view model writes nothing back (rememberSelection).
    m_viewModel->setSelectedProfileId(m_profile.id);
    return true;
}

const CommandLine &CliSession::commandLine() const
{
    return m_commandLine;
}

ViewModel &CliSession::viewModel() const
{
    return *m_viewModel;
}

HttpClient &CliSession::client() const
{
    return m_viewModel->httpClient();
}

const ApiProfile &CliSession::profile() const
{
    return m_profile;
}

RequestProfile CliSession::sender() const
{
    return RequestProfile{m_profile.id, m_profile.apiKey, m_profile.baseUrl};
}

QString CliSession::baseUrl() const
{
    return cleanBaseUrl(m_profile.baseUrl);
}

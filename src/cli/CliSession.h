#pragma once

#include "cli/CommandLine.h"
#include "model/ApiProfile.h"
#include "viewmodel/ViewModel.h"

#include <QCoreApplication>
#include <QString>

#include <memory>

class HttpClient;

// One run of the tool: the view model over the same profile store as the window (the secret store
// and the settings file), and the profile this run sends its requests for.
class CliSession final
{
    Q_DECLARE_TR_FUNCTIONS(CliSession)
    Q_DISABLE_COPY_MOVE(CliSession)

public:
    explicit CliSession(const CommandLine &commandLine);
    ~CliSession();

    // Loads the profiles and picks the one asked for (or the selected one). False, with the reason,
    // when there is none to use: no profiles, an unknown or ambiguous name, a profile without a key.
    bool open(QString *problem);
    // Loads the profiles only (listing them needs no key).
    void loadProfiles();

    const CommandLine &commandLine() const;
    ViewModel &viewModel() const;
    HttpClient &client() const;
    const ApiProfile &profile() const;
    // The key and base URL every request of this run is sent with.
    RequestProfile sender() const;
    // The base URL request paths are appended to.
    QString baseUrl() const;

    // The secret-store service name profiles are read under: the window's, unless
    // QUENFOLD_SECRET_SERVICE names another set.
    static QString secretServiceName();

private:
    const CommandLine &m_commandLine;
    std::unique_ptr<ViewModel> m_viewModel;
    ApiProfile m_profile;
};

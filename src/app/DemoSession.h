#pragma once

#include "viewmodel/ViewModel.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// The --demo mode: a local quenfold-testserver seeded with sample accounts, and the view model pointed
// at it through its own settings file and secret-store name, so a person's real profiles and keys are
// never read or touched. The server stops with this object (and on its own when our process dies,
// since its standard input then closes).
class DemoSession final
{
public:
    DemoSession();
    ~DemoSession();
    DemoSession(const DemoSession &) = delete;
    DemoSession &operator=(const DemoSession &) = delete;

    // Starts the server and waits for its address. Call before the event loop runs.
    bool start();
    QString errorString() const { return m_error; }
    QString baseUrl() const { return m_baseUrl; }

    // The demo's own storage: never the user's settings file or secret-store items.
    ViewModelConfig config() const;

    // Adds the demo profiles, or points them at this run's server when they exist from an earlier run.
    void prepareProfiles(ViewModel &viewModel) const;

    static QString serverProgram();

private:
    std::unique_ptr<QProcess> m_server;
    QTemporaryDir m_scratch;
    QString m_baseUrl;
    QString m_error;
};

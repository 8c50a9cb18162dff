/*
 * Runs the demo mode. start locates the test server program, copies the bundled seed JSON into a
 * temporary directory, launches the server with that seed and port 0, and reads the base URL from
 * its first output line. config and prepareProfiles then point a view model at that URL, with
 * demo-only settings and a separate secret-service name. The destructor stops the server, first
 * with terminate and then with kill. prepareProfiles relies on the URL that only a successful
 * start sets.
 */
#include "app/DemoSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

// Resources of a static library must be registered by hand.
static void initDemoResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this file-scope helper.
    Q_INIT_RESOURCE(demo);
}

namespace {

struct DemoProfile
{
    QString name;
    QString key;
};

// Added in this order, so the first one ends up selected on a first run.
const QList<DemoProfile> &demoProfiles()
{
    static const QList<DemoProfile> profiles{
        {QStringLiteral("Support Team"), QStringLiteral("sk-demo-support-00000000000000000")},
        {QStringLiteral("Research Lab"), QStringLiteral("sk-demo-research-0000000000000000")},
    };
    return profiles;
}

} // namespace

DemoSession::DemoSession() = default;

DemoSession::~DemoSession()
{
    // Gives the server three seconds to exit after terminate, then kills it and waits one more
    // second.
    if (m_server && m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(3000)) {
            m_server->kill();
            m_server->waitForFinished(1000);
        }
    }
}

QString DemoSession::serverProgram()
{
    const QString dir = QCoreApplication::applicationDirPath();
    // Looks beside the executable first, then in the tools subdirectory, then on PATH; an empty
    // result means no program was found.
    const QStringList candidates{dir + QStringLiteral("/quenfold-testserver"),
                                 dir + QStringLiteral("/tools/testserver/quenfold-testserver")};
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return QStandardPaths::findExecutable(QStringLiteral("quenfold-testserver"));
}

bool DemoSession::start()
{
    initDemoResources();
    const QString program = serverProgram();
    if (program.isEmpty()) {
        m_error = QStringLiteral("quenfold-testserver was not found next to quenfold or on the PATH.");
        return false;
    }
    if (!m_scratch.isValid()) {
        m_error = QStringLiteral("Could not create a temporary directory: %1").arg(m_scratch.errorString());
        return false;
    }
    const QString seedPath = m_scratch.filePath(QStringLiteral("demo-seed.json"));
    QFile resource(QStringLiteral(":/demo/demo-seed.json"));
    QFile seed(seedPath);
    if (!resource.open(QIODevice::ReadOnly) || !seed.open(QIODevice::WriteOnly) || seed.write(resource.readAll()) < 0) {
        m_error = QStringLiteral("Could not write the demo data to %1").arg(seedPath);
        return false;
    }
    seed.close();

    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 is passed instead of a fixed port, so the address is known only from what the server
    // prints.
    m_server->start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"), seedPath});
    if (!m_server->waitForStarted(5000)) {
        m_error = QStringLiteral("Could not start %1: %2").arg(program, m_server->errorString());
        return false;
    }
    // The first line of the server's output is its base URL.
    while (!m_server->canReadLine()) {
        // Each wait lasts up to ten seconds; the loop ends only once a complete line is buffered.
        if (!m_server->waitForReadyRead(10000)) {
            m_error = QStringLiteral("The demo server did not report its address.");
            return false;
        }
    }
    m_baseUrl = QString::fromUtf8(m_server->readLine()).trimmed();
    // Only a loopback http address is accepted, so the demo profiles never point anywhere else.
    if (!m_baseUrl.startsWith(QLatin1String("http://127.0.0.1:"))) {
        m_error = QStringLiteral("The demo server reported an unexpected address.");
        return false;
    }
    return true;
}

ViewModelConfig DemoSession::config() const
{
    ViewModelConfig config;
    config.secretServiceName = QStringLiteral("app.vestrova.quenfold.demo");
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Creates the config directory so the settings file can be written on a first run.
    QDir().mkpath(dir);
    config.settingsPath = dir + QStringLiteral("/demo.ini");
    return config;
}

void DemoSession::prepareProfiles(ViewModel &viewModel) const
{
    for (const DemoProfile &demo : demoProfiles()) {
        // The list is read again for each demo entry because addProfile changes it. An existing
        // profile with the same name is updated only when its URL or key differs, for example when
        // a later run gets a different port.
        const QList<ApiProfile> profiles = viewModel.profiles();
        const auto existing = std::find_if(profiles.cbegin(), profiles.cend(),
                                           [&](const ApiProfile &profile) { return profile.name == demo.name; });
        if (existing == profiles.cend())
            viewModel.addProfile(demo.name, demo.key, m_baseUrl);
        else if (existing->baseUrl != m_baseUrl || existing->apiKey != demo.key)
            viewModel.updateProfile(existing->id, demo.name, demo.key, m_baseUrl);
    }
}

// quenfold-cli: the files and vector stores of Quenfold's profiles from a terminal, on the same
// profile store and the same request engine as the window.

#include "cli/CliSession.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/FileCommands.h"
#include "cli/RecordLines.h"
#include "cli/StoreCommands.h"
#include "model/BaseUrl.h"
#include "util/Log.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

int listProfiles(CliSession &session)
{
    session.loadProfiles();
    const ViewModel &vm = session.viewModel();
    if (vm.profiles().isEmpty()) {
        Console::message(CliSession::tr("No profiles. Add one in Quenfold first."));
        return ExitStatus::usage;
    }
    for (const ApiProfile &profile : vm.profiles())
        Console::data(RecordLines::profile(profile, cleanBaseUrl(profile.baseUrl),
                                           vm.selectedProfileId() && *vm.selectedProfileId() == profile.id,
                                           session.commandLine().json));
    return ExitStatus::success;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The window's names: the same settings file and the same secret-store items.
    QCoreApplication::setApplicationName(QStringLiteral("Quenfold"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vestrova"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("vestrova.app"));

    const CommandLine commandLine = CommandLine::parse(QCoreApplication::arguments());
    switch (commandLine.outcome) {
    case CommandLine::Outcome::usageError:
        Console::message(commandLine.text);
        return ExitStatus::usage;
    case CommandLine::Outcome::help:
    case CommandLine::Outcome::version:
        Console::data(commandLine.text.endsWith(u'\n') ? commandLine.text.chopped(1) : commandLine.text);
        return ExitStatus::success;
    case CommandLine::Outcome::run:
        break;
    }

    // The diagnostic log belongs on standard error, and only when asked for: standard output is data.
    const bool verbose = commandLine.verbose;
    const LogSink logSink([verbose](const QString &line) {
        if (!verbose)
            return;
        const QByteArray bytes = line.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    });

    CliSession session(commandLine);
    if (commandLine.command.constFirst() == QLatin1String("profiles"))
        return listProfiles(session);

    QString problem;
    if (!session.open(&problem)) {
        Console::message(problem);
        return ExitStatus::usage;
    }

    int exitStatus = ExitStatus::success;
    auto finished = [&exitStatus](int status) {
        exitStatus = status;
        // Later, so the command that called this has returned before the loop ends.
        QTimer::singleShot(0, QCoreApplication::instance(), [status] { QCoreApplication::exit(status); });
    };
    std::unique_ptr<FileCommands> fileCommands;
    std::unique_ptr<StoreCommands> storeCommands;
    if (commandLine.command.constFirst() == QLatin1String("files")) {
        fileCommands = std::make_unique<FileCommands>(session, finished);
        QTimer::singleShot(0, fileCommands.get(), &FileCommands::start);
    } else {
        storeCommands = std::make_unique<StoreCommands>(session, finished);
        QTimer::singleShot(0, storeCommands.get(), &StoreCommands::start);
    }
    QCoreApplication::exec();
    return exitStatus;
}

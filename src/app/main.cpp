#include "app/Application.h"
#include "app/CommandLineOptions.h"
#include "app/DemoSession.h"
#include "app/Translations.h"
#include "app/UnixSignalWatcher.h"
#include "viewmodel/ViewModel.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLineOptions options = CommandLineOptions::parse(arguments);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "quenfold: %s\n%s", qPrintable(options.error), qPrintable(CommandLineOptions::helpText()));
        return 2;
    }
    if (options.showHelp) {
        std::fputs(qPrintable(CommandLineOptions::helpText()), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("%s\n", qPrintable(CommandLineOptions::versionText()));
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenfold"));
    QApplication::setOrganizationName(QStringLiteral("Vestrova"));
    QApplication::setOrganizationDomain(QStringLiteral("vestrova.app"));
    // The window's app id on Wayland (and its WM class hint on X11): the name of the desktop entry,
    // so the compositor and the dock show the right icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.vestrova.quenfold"));
    if (!Translations::install(application)) {
        std::fprintf(stderr, "quenfold: could not load the translation %s\n",
                     qPrintable(qEnvironmentVariable("QUENFOLD_TRANSLATION")));
        return 1;
    }

    // SIGTERM and SIGINT end the event loop normally, so the process exits with status 0.
    UnixSignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, &application,
                     [] { QCoreApplication::quit(); });

    // The demo runs against a local stand-in service with its own settings file and secret-store
    // name, so the user's real profiles and keys are never read or touched.
    std::unique_ptr<DemoSession> demo;
    ViewModelConfig config;
    if (options.demo) {
        demo = std::make_unique<DemoSession>();
        if (!demo->start()) {
            std::fprintf(stderr, "quenfold: could not start the demo: %s\n", qPrintable(demo->errorString()));
            return 1;
        }
        config = demo->config();
    }
    Application app(config);
    if (demo)
        demo->prepareProfiles(app.viewModel());
    app.start();
    return QApplication::exec();
}

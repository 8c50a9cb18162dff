// Prepares the start-up benchmark: saves one profile (name, key, base URL) through the view model,
// exactly as the profile editor does, into the settings and secret store that the application
// reads at its next start. Refuses to run outside the private session that scripts/bench sets up,
// so it can never add a profile to a person's real settings or keyring.

#include "BenchRun.h"
#include "viewmodel/ViewModel.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto run = BenchRun::fromArguments(
        app.arguments(), {QStringLiteral("base-url"), QStringLiteral("key"), QStringLiteral("result")});
    if (!run) {
        return 2;
    }
    if (qEnvironmentVariable("QUENFOLD_BENCH_SESSION") != QLatin1String("private")) {
        std::fputs("refusing to write a profile outside the benchmark's private session\n", stderr);
        return 2;
    }

    ViewModelConfig config;
    config.useReachabilityMonitor = false;
    ViewModel viewModel(config);
    viewModel.addProfile(QStringLiteral("Bench"), run->key(), run->baseUrl());

    // addProfile also lists the new profile's stores; wait for that answer so the process ends
    // with nothing in flight, then report what was saved.
    QObject::connect(&viewModel, &ViewModel::isLoadingStoresChanged, &app, [&] {
        if (viewModel.isLoadingStores()) {
            return;
        }
        const bool saved = viewModel.isSecretStoreAvailable() && viewModel.selectedProfileId().has_value();
        const bool written = run->writeResult(QJsonObject{
            {QStringLiteral("saved"), saved}, {QStringLiteral("stores"), int(viewModel.vectorStores().size())}});
        app.exit(saved && written ? 0 : 1);
    });
    if (!viewModel.isLoadingStores()) {
        return 1;
    }
    return app.exec();
}

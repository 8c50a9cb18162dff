// Writes one profile into Quenfold's stored state the way the application itself does, so the
// end-to-end test starts the real binary on state it did not have to fake.
// Usage: e2e_seed_profile NAME KEY BASE_URL

#include "viewmodel/ViewModel.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fputs("usage: e2e_seed_profile NAME KEY BASE_URL\n", stderr);
        return 2;
    }
    ViewModelConfig config;
    config.useReachabilityMonitor = false;
    ViewModel viewModel(config);
    viewModel.addProfile(args.at(1), args.at(2), args.at(3));
    const bool saved = viewModel.profiles().size() == 1 && viewModel.isSecretStoreAvailable();
    return saved ? 0 : 1;
}

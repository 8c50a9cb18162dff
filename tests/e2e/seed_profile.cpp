// Writes profiles into Quenfold's stored state the way the application itself does, so the
// end-to-end tests start the real binary on state they did not have to fake.
// Usage: e2e_seed_profile NAME KEY BASE_URL [NAME KEY BASE_URL ...]
// The first profile named is the selected one when the application starts.

#include "viewmodel/ViewModel.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || (args.size() - 1) % 3 != 0) {
        std::fputs("usage: e2e_seed_profile NAME KEY BASE_URL [NAME KEY BASE_URL ...]\n", stderr);
        return 2;
    }
    ViewModelConfig config;
    config.useReachabilityMonitor = false;
    ViewModel viewModel(config);
    const qsizetype count = (args.size() - 1) / 3;
    // Adding a profile makes it the selected one and stores that choice at once, so the first profile
    // is added last.
    for (qsizetype index = count - 1; index >= 0; --index)
        viewModel.addProfile(args.at(1 + 3 * index), args.at(2 + 3 * index), args.at(3 + 3 * index));
    const bool saved = viewModel.profiles().size() == count && viewModel.isSecretStoreAvailable();
    return saved ? 0 : 1;
}

// Our side of the batch delete benchmark: the view model lists the account (not timed), then the
// application's batch delete removes every listed file, 200 requests in flight at a time. Prints
// nothing of its own; the result record goes to --result.

#include "BenchRun.h"
#include "ProfileFileLister.h"
#include "viewmodel/DeleteBatchRunner.h"
#include "viewmodel/ViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto run = BenchRun::fromArguments(
        app.arguments(), {QStringLiteral("base-url"), QStringLiteral("key"), QStringLiteral("result")});
    if (!run) {
        return 2;
    }

    // Holds the view model's settings file for this run only.
    QTemporaryDir scratch;
    ViewModel viewModel(BenchRun::viewModelConfig(scratch));
    const QUuid profileId = run->addProfile(viewModel);

    ProfileFileLister lister(viewModel);
    // Created only once the listing has finished, because the ids to delete are known only then.
    // Kept outside the handler so it lives until the loop ends.
    std::unique_ptr<DeleteBatchRunner> runner;
    QElapsedTimer timer;
    int status = 1;

    QObject::connect(&lister, &ProfileFileLister::finished, &app, [&](bool ok) {
        if (!ok) {
            std::fputs("listing the account failed\n", stderr);
            app.exit(1);
            return;
        }
        QStringList ids;
        ids.reserve(viewModel.profileFiles().size());
        for (const ProfileFile &file : viewModel.profileFiles()) {
            ids.append(file.id);
        }
        runner = std::make_unique<DeleteBatchRunner>(viewModel, ids, DeleteTarget::profile(profileId));
        // Captures locals by reference; they stay alive because main does not return before
        // app.exec() does.
        QObject::connect(runner.get(), &DeleteBatchRunner::ended, &app, [&](bool completed) {
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            const bool written = run->writeResult(QJsonObject{{QStringLiteral("seconds"), seconds},
                                                              {QStringLiteral("count"), runner->total()},
                                                              {QStringLiteral("succeeded"), runner->succeeded()},
                                                              {QStringLiteral("completed"), completed}});
            // Exits with 0 only when the record was written and the batch completed.
            status = written && completed ? 0 : 1;
            app.exit(status);
        });
        // Started here, after the listing, so only the deletion is timed.
        timer.start();
        runner->start();
    });
    lister.start(profileId);

    // Takes whatever code the handlers passed to app.exit.
    status = app.exec();
    // Removes the benchmark profile again after the loop ends, whether listing and deletion
    // succeeded or not.
    viewModel.deleteProfile(profileId);
    return status;
}

// Our side of the upload benchmark: the view model's account upload of a file already on disk
// (--file), timed from the call to its completion, with the growth of the resident set over the
// upload measured by the kernel. The result record goes to --result.

#include "BenchRun.h"
#include "viewmodel/ViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto run = BenchRun::fromArguments(app.arguments(), {QStringLiteral("base-url"), QStringLiteral("key"),
                                                               QStringLiteral("result"), QStringLiteral("file")});
    if (!run) {
        return 2;
    }

    QTemporaryDir scratch;
    ViewModel viewModel(BenchRun::viewModelConfig(scratch));
    const QUuid profileId = run->addProfile(viewModel);

    QElapsedTimer timer;
    qint64 residentBefore = 0;
    const QString purpose = run->value(QStringLiteral("purpose"), QStringLiteral("assistants"));

    // Starts once the event loop runs, after the start-up work of the view model has settled.
    QMetaObject::invokeMethod(
        &app,
        [&] {
            BenchRun::resetPeak();
            residentBefore = BenchRun::residentKiB();
            timer.start();
            viewModel.uploadProfileFile(run->value(QStringLiteral("file")), purpose, [&](bool ok) {
                const double seconds = double(timer.nsecsElapsed()) / 1e9;
                const qint64 peak = BenchRun::peakResidentKiB();
                const bool written = run->writeResult(QJsonObject{{QStringLiteral("seconds"), seconds},
                                                                  {QStringLiteral("ok"), ok},
                                                                  {QStringLiteral("rss_before_kib"), residentBefore},
                                                                  {QStringLiteral("peak_kib"), peak}});
                app.exit(written && ok ? 0 : 1);
            });
        },
        Qt::QueuedConnection);

    const int status = app.exec();
    viewModel.deleteProfile(profileId);
    return status;
}

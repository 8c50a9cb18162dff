// Our side of the listing benchmark: the application's file table in account mode, shown on the
// offscreen platform, while the view model lists the first page and then every next page until
// the service reports no more. Every answer rebuilds the table's rows, as in the application. The
// timed span ends when the last page's rows are in the table model; memory is the growth of the
// resident set over that span.

#include "BenchRun.h"
#include "ProfileFileLister.h"
#include "StallMeter.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/browser/FileTableModel.h"
#include "viewmodel/ViewModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const auto run = BenchRun::fromArguments(
        app.arguments(), {QStringLiteral("base-url"), QStringLiteral("key"), QStringLiteral("result")});
    if (!run) {
        return 2;
    }

    QTemporaryDir scratch;
    ViewModel viewModel(BenchRun::viewModelConfig(scratch));
    const QUuid profileId = run->addProfile(viewModel);
    viewModel.setIsProfileFilesSelected(true);

    ColumnFileView table(viewModel);
    table.resize(900, 700);
    table.show();

    ProfileFileLister lister(viewModel);
    StallMeter stalls;
    QElapsedTimer timer;
    qint64 residentBefore = 0;
    QObject::connect(&lister, &ProfileFileLister::finished, &app, [&](bool ok) {
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const qint64 peak = BenchRun::peakResidentKiB();
        const bool written =
            run->writeResult(QJsonObject{{QStringLiteral("seconds"), seconds},
                                         {QStringLiteral("ok"), ok},
                                         {QStringLiteral("count"), table.model()->fileCount()},
                                         {QStringLiteral("listed"), int(viewModel.profileFiles().size())},
                                         {QStringLiteral("rss_before_kib"), residentBefore},
                                         {QStringLiteral("peak_kib"), peak},
                                         {QStringLiteral("longest_stall_ms"), stalls.longestStallMs()}});
        app.exit(written && ok ? 0 : 1);
    });

    // Starts once the window is up and the view model's start-up work has settled.
    QMetaObject::invokeMethod(
        &app,
        [&] {
            BenchRun::resetPeak();
            residentBefore = BenchRun::residentKiB();
            timer.start();
            stalls.start();
            lister.start(profileId);
        },
        Qt::QueuedConnection);

    const int status = app.exec();
    viewModel.deleteProfile(profileId);
    return status;
}

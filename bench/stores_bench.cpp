// The window while an account's stores arrive: the profile sidebar (and the file table beside it, which
// shows a store's facts) on the offscreen platform, while the view model lists the stores page by page
// until the service says there are no more or the listing's page limit ends it. Not run by
// scripts/bench; run by hand against `quenfold-testserver --generate KEY:0:STORES`. Writes one JSON
// record: the stores listed, the time of the listing and of the sidebar's rows, the peak resident set and
// the longest event-loop stall.

#include "BenchRun.h"
#include "StallMeter.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/window/ProfileEditorState.h"
#include "ui/window/ProfileSidebarView.h"
#include "viewmodel/ViewModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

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
    viewModel.setSelectedProfileId(profileId);

    ProfileEditorState sheet;
    ProfileSidebarView sidebar(viewModel, sheet);
    sidebar.resize(300, 700);
    sidebar.show();
    ColumnFileView table(viewModel);
    table.resize(900, 700);
    table.show();

    StallMeter stalls;
    QElapsedTimer timer;
    qint64 residentBefore = 0;
    bool started = false;
    // The run ends when the listing is over and the sidebar has made every row it shows (later rows
    // come in slices, in later turns of the event loop, and their stalls count too).
    double listingSeconds = -1;
    QTimer rowsDone;
    rowsDone.setInterval(0);
    QObject::connect(&rowsDone, &QTimer::timeout, &app, [&] {
        const qsizetype expected = std::min(viewModel.vectorStores().size(), ProfileSidebarView::maxStoreRows);
        if (sidebar.storeRows().size() < expected)
            return;
        rowsDone.stop();
        const bool ok = !viewModel.error().has_value();
        const bool written =
            run->writeResult(QJsonObject{{QStringLiteral("seconds"), listingSeconds},
                                         {QStringLiteral("rows_seconds"), double(timer.nsecsElapsed()) / 1e9},
                                         {QStringLiteral("ok"), ok},
                                         {QStringLiteral("stores"), int(viewModel.vectorStores().size())},
                                         {QStringLiteral("rows"), int(sidebar.storeRows().size())},
                                         {QStringLiteral("rss_before_kib"), residentBefore},
                                         {QStringLiteral("peak_kib"), BenchRun::peakResidentKiB()},
                                         {QStringLiteral("longest_stall_ms"), stalls.longestStallMs()}});
        app.exit(written && ok ? 0 : 1);
    });
    QObject::connect(&viewModel, &ViewModel::isLoadingStoresChanged, &app, [&] {
        if (!started || viewModel.isLoadingStores())
            return;
        listingSeconds = double(timer.nsecsElapsed()) / 1e9;
        rowsDone.start();
    });

    QMetaObject::invokeMethod(
        &app,
        [&] {
            BenchRun::resetPeak();
            residentBefore = BenchRun::residentKiB();
            timer.start();
            stalls.start();
            started = true;
            viewModel.fetchVectorStores(profileId);
        },
        Qt::QueuedConnection);

    const int status = app.exec();
    viewModel.deleteProfile(profileId);
    return status;
}

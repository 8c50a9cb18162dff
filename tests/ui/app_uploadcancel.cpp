// In the main window, an upload to the account shows its progress and a Cancel that the mouse can
// reach: the account pane's "Loading files..." veil stays down while the upload runs.

#include "ServiceFixture.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/browser/flows/FileBrowserFlows.h"
#include "ui/browser/flows/PurposePickerView.h"
#include "ui/browser/flows/UploadFlow.h"
#include "ui/browser/flows/UploadProgressPanel.h"
#include "ui/common/LoadingOverlay.h"
#include "ui/window/MainContent.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString key = QStringLiteral("sk-upload-cancel");
} // namespace

class AppUploadCancelTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accountUpload_cancelIsReachableAndStopsIt();
};

void AppUploadCancelTest::accountUpload_cancelIsReachableAndStopsIt()
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    ServiceFixture fixture(QJsonObject{{"accounts", QJsonArray{QJsonObject{{"key", key}}}}});
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    // The service holds its answer, so the upload is still running when Cancel is clicked.
    QVERIFY(fixture.server.setFaults(QJsonObject{
        {"rules", QJsonArray{QJsonObject{{"method", "POST"}, {"path", "/v1/files"}, {"latency_ms", 4000}}}}}));
    Application app(fixture.env.config());
    ViewModel &vm = app.viewModel();
    const ApiProfile profile = ApiProfile::create(QStringLiteral("Work"), key, fixture.server.baseUrlText());
    vm.setProfiles({profile});
    vm.setSelectedProfileId(profile.id);
    app.start();
    MainWindow &window = app.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    vm.setIsProfileFilesSelected(true);
    vm.fetchProfileFiles(profile.id, false);
    QTRY_VERIFY(!vm.isLoadingProfileFiles());

    QTemporaryDir sources;
    const QString path = sources.filePath(QStringLiteral("notes.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(256 * 1024, 'x'));
    file.close();
    UploadFlow &flow = window.fileView()->flows().upload();
    flow.handleFileImport({QUrl::fromLocalFile(path)});
    QVERIFY(flow.purposePicker());
    flow.purposePicker()->uploadButton()->click();

    UploadProgressPanel *panel = window.fileView()->uploadProgress();
    QTRY_VERIFY(panel->isVisible());
    QTRY_VERIFY(vm.isLoadingProfileFiles());
    QPushButton *cancel = panel->cancelButton();
    QVERIFY(cancel->isVisible() && cancel->isEnabled());
    // What a click at the button's centre reaches: the button, not a veil over it.
    const QPoint centre = cancel->mapTo(&window, cancel->rect().center());
    QCOMPARE(window.childAt(centre), static_cast<QWidget *>(cancel));
    QVERIFY(!window.mainContent()->profileFilesOverlay()->isVisible());

    QTest::mouseClick(window.childAt(centre), Qt::LeftButton);
    QTRY_VERIFY(!flow.isUploading());
    // Nothing stays on the service, also once its held answer would have come.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.server.accountState(key).value(QStringLiteral("files")).toArray().size(), 0,
                              10000);
}

QTEST_MAIN(AppUploadCancelTest)
#include "app_uploadcancel.moc"

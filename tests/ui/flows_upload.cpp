// The upload flows against quenfold-testserver: the picker and drop paths, the purpose sheet, the
// batch counting and the private temporary copies.

#include "ContrastRatio.h"
#include "LogCapture.h"
#include "flows_fixture.h"
#include "ui/browser/flows/ColumnFileViewState.h"
#include "ui/browser/flows/FlowDialogHooks.h"
#include "ui/browser/flows/PurposePickerView.h"
#include "ui/browser/flows/UploadFlow.h"
#include "viewmodel/UploadBatch.h"
#include "viewmodel/UploadCacheDirectory.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Every group and other permission bit. Masking a path's permissions with it must give nothing for
// an owner-only path.
constexpr auto kGroupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                               QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

// Every test gets a fresh bench from init(), and cleanup() checks that it leaves no upload copies
// behind.
class FlowsUploadTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Points the cache location into the test's temporary directory before any flow exists, and
    // checks that it took effect.
    void initTestCase();
    // Fresh server, view model and flows per test: no files, one empty store, profile files
    // selected, host shown.
    void init();
    // Destroys the bench, then requires an empty upload cache.
    void cleanup();

    void openFilePicker_opensSeveralFilePickerAndCancelReportsNothing();
    void openFilePicker_typedPathAndReturn_opensPurposeSheet_data();
    void openFilePicker_typedPathAndReturn_opensPurposeSheet();
    void purposeSheet_chosenRowStaysReadable();
    void purposeSheet_wording_data();
    void purposeSheet_wording();
    void purposeSheet_keepsLastPurposeAndPendingFilesOnCancel();
    void handleFileDrop_whilePurposeSheetWaits_isRefused();
    void handleFileDrop_withoutUsableFileUrl_endsTheUpload();
    void handleFileImport_storeModeWithoutStore_uploadsNothing();
    void uploadPendingProfileFiles_oneUnreadable_uploadsTheOthersInPrivateCopies();
    void uploadPendingProfileFiles_everyCopyFails_endsAtOnceAndReloads();
    void handleFileDrop_storeMode_uploadsIntoTheStore();

private:
    // Returns the written file's path, or an empty string when the file could not be opened or
    // fully written.
    QString writeFile(const QString &relativePath, const QByteArray &content);
    // Every entry left in the cache root, hidden ones included.
    QStringList uploadDirectoriesLeft() const;
    // Picks the files in profile mode; the purpose sheet is then open.
    PurposePickerView *pickForProfile(const QStringList &paths);

    // Holds the cache location for the whole test case.
    QTemporaryDir m_tmp;
    // Source files the tests create and pick or drop.
    QTemporaryDir m_sources;
    // Rebuilt in init() and reset in cleanup(), so no server state leaks between tests.
    std::unique_ptr<FlowsBench> m_bench;
};

void FlowsUploadTest::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    QVERIFY(m_sources.isValid());
    // Upload copies land in the cache location, here, where the test can see that none is left.
    qputenv("XDG_CACHE_HOME", m_tmp.path().toUtf8());
    QVERIFY(UploadCacheDirectory::defaultRoot().startsWith(m_tmp.path() + QLatin1Char('/')));
}

void FlowsUploadTest::init()
{
    FlowDialogHooks::clear();
    // One empty store, so the store-mode tests have a real store id to select.
    m_bench = std::make_unique<FlowsBench>(generatedAccountSeed(0, 1));
    QVERIFY2(m_bench->waitUntilReady(), qPrintable(m_bench->fixture.errorString()));
    m_bench->fixture.vm->setIsProfileFilesSelected(true);
    // Shown so the window-modal picker and sheet have a visible window.
    m_bench->host.show();
}

void FlowsUploadTest::cleanup()
{
    // The bench is destroyed before the cache check, so whatever it tears down is done when the
    // check runs.
    m_bench.reset();
    QCOMPARE(uploadDirectoriesLeft(), QStringList());
}

QString FlowsUploadTest::writeFile(const QString &relativePath, const QByteArray &content)
{
    const QString path = m_sources.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write also counts as failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

QStringList FlowsUploadTest::uploadDirectoriesLeft() const
{
    return QDir(UploadCacheDirectory::defaultRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// With an answer queued for the file picker, openFilePicker() goes on to the purpose sheet without
// showing a dialog. The sheet's pointer is returned, and it is null if the sheet did not open.
PurposePickerView *FlowsUploadTest::pickForProfile(const QStringList &paths)
{
    UploadFlow &flow = m_bench->flows->upload();
    FlowDialogHooks::setNextFilePickerAnswer(paths);
    flow.openFilePicker();
    return flow.purposePicker();
}

// With no queued answer a real QFileDialog opens. Cancelling it must leave no upload and no log
// line.
void FlowsUploadTest::openFilePicker_opensSeveralFilePickerAndCancelReportsNothing()
{
    UploadFlow &flow = m_bench->flows->upload();
    LogCapture log;
    flow.openFilePicker();
    QFileDialog *picker = flow.filePicker();
    QVERIFY(picker);
    QVERIFY(flow.showFilePicker());
    QCOMPARE(picker->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(picker->windowModality(), Qt::WindowModal);
    QTRY_VERIFY(picker->isVisible());
    // Escape cancels the dialog. The flow then drops its picker and logs nothing.
    QTest::keyClick(picker, Qt::Key_Escape);
    QTRY_VERIFY(!flow.filePicker());
    QVERIFY(!flow.showFilePicker());
    QVERIFY(!flow.isUploading());
    QVERIFY(log.lines().isEmpty());
}

// Runs the typed-path test with one file and with two.
void FlowsUploadTest::openFilePicker_typedPathAndReturn_opensPurposeSheet_data()
{
    QTest::addColumn<int>("fileCount");
    QTest::newRow("one file") << 1;
    QTest::newRow("two files") << 2;
}

// The picker is Qt's own dialog here (no platform dialog offscreen), answered the way a person
// does it: type the path into its name field and press Return.
void FlowsUploadTest::openFilePicker_typedPathAndReturn_opensPurposeSheet()
{
    QFETCH(int, fileCount);
    const QString first = writeFile(QStringLiteral("typed/report-1.txt"), "first");
    const QString second = writeFile(QStringLiteral("typed/report-2.txt"), "second");
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    UploadFlow &flow = m_bench->flows->upload();
    LogCapture log;
    flow.openFilePicker();
    QFileDialog *picker = flow.filePicker();
    QVERIFY(picker);
    QTRY_VERIFY(picker->isVisible());
    auto *nameField = picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameField);
    nameField->setFocus();
    // One file is typed as its full path. Two are typed as quoted names relative to the directory
    // set just below.
    const QString typed =
        fileCount == 1 ? first
                       : QStringLiteral("\"%1\" \"%2\"").arg(QFileInfo(first).fileName(), QFileInfo(second).fileName());
    // The quoted names only resolve once the dialog is in their folder.
    if (fileCount > 1)
        picker->setDirectory(QFileInfo(first).path());
    // Pasted in one piece: typed key by key, the dialog follows each "/" into that folder while
    // its folder listing loads in the background, which a test types faster than.
    nameField->setText(typed);
    QTest::keyClick(nameField, Qt::Key_Return);

    QTRY_VERIFY(!flow.filePicker());
    QTRY_VERIFY(flow.purposePicker());
    QVERIFY(flow.showPurposePicker());
    QVERIFY(flow.isUploading());
    // The pending list holds one URL per typed file, with the first file first.
    QCOMPARE(flow.pendingUploadURLs().size(), fileCount);
    QCOMPARE(flow.pendingUploadURLs().first().toLocalFile(), first);
    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: Selected %1 files").arg(fileCount)));
    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: Setting %1 files for purpose selection").arg(fileCount)));

    // The sheet's Upload sends the file that was typed.
    flow.purposePicker()->uploadButton()->click();
    // Up to 10 s for the upload to finish.
    QTRY_VERIFY_WITH_TIMEOUT(!flow.isUploading(), 10000);
    const QList<TestServer::Request> uploads = m_bench->requestsWithMethod(QStringLiteral("POST"));
    QCOMPARE(uploads.size(), fileCount);
    // The first upload's body carries the first file's content.
    QVERIFY(uploads.first().body.contains("first"));
}

// Checks the purpose list's palette, where the selected row keeps the normal text colour.
void FlowsUploadTest::purposeSheet_chosenRowStaysReadable()
{
    const QString path = writeFile(QStringLiteral("readable.txt"), "x");
    PurposePickerView *sheet = pickForProfile({path});
    QVERIFY(sheet);
    auto *list = sheet->findChild<QListWidget *>();
    QVERIFY(list);
    const QPalette palette = list->palette();
    // The chosen row's labels keep the text colour on the selection colour: they must stay readable.
    const double contrast = contrastRatio(palette.color(QPalette::Active, QPalette::Highlight),
                                          palette.color(QPalette::Active, QPalette::Text));
    QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("contrast %1").arg(contrast)));
    // The selected row's text colour is the same as the unselected one.
    QCOMPARE(palette.color(QPalette::Active, QPalette::HighlightedText),
             palette.color(QPalette::Active, QPalette::Text));
    sheet->cancelButton()->click();
    QTRY_VERIFY(!m_bench->flows->upload().purposePicker());
}

// The sheet's wording switches between singular and plural with the file count.
void FlowsUploadTest::purposeSheet_wording_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("button");

    QTest::newRow("one file") << 1
                              << QStringLiteral("Select the purpose for this file. This determines how the file can be "
                                                "used in the OpenAI API.")
                              << QStringLiteral("Upload File");
    QTest::newRow("two files") << 2
                               << QStringLiteral("Select the purpose for these 2 files. This determines how the files "
                                                 "can be used in the OpenAI API.")
                               << QStringLiteral("Upload 2 Files");
}

void FlowsUploadTest::purposeSheet_wording()
{
    QFETCH(int, count);
    QFETCH(QString, message);
    QFETCH(QString, button);

    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(writeFile(QStringLiteral("wording-%1.txt").arg(i), "text"));
    LogCapture log;
    PurposePickerView *sheet = pickForProfile(paths);
    QVERIFY(sheet);
    QVERIFY(m_bench->flows->upload().isUploading());
    // Exactly one "Setting" line, carrying the file count.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Setting ")),
             QStringList{QStringLiteral("DEBUG: Setting %1 files for purpose selection").arg(count)});
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Select File Purpose"));
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->messageLabel()->text(), message);
    QCOMPARE(sheet->uploadButton()->text(), button);
    // The shared view state holds the same pending files the sheet was opened for.
    QCOMPARE(ColumnFileViewState::shared().pendingUploadURLs().size(), count);

    // Each purpose is announced by its value, with its description.
    QTRY_VERIFY(sheet->isVisible());
    // Reads the purpose list as assistive technology would.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(sheet->purposeList());
    QVERIFY(list);
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) {
        // Only list-item children count, so any other accessible child of the list is skipped.
        QAccessibleInterface *child = list->child(i);
        if (child && child->role() == QAccessible::ListItem)
            names.append(child->text(QAccessible::Name) + QLatin1Char('=') + child->text(QAccessible::Description));
    }
    // Six purposes in a fixed order, each named by its value and described by its text.
    QCOMPARE(names, (QStringList{QStringLiteral("assistants=Used in the Assistants API"),
                                 QStringLiteral("batch=Used in the Batch API"),
                                 QStringLiteral("fine-tune=Used for fine-tuning"),
                                 QStringLiteral("vision=Images used for vision fine-tuning"),
                                 QStringLiteral("user_data=Flexible file type for any purpose"),
                                 QStringLiteral("evals=Used for eval data sets")}));
    // Escape closes the sheet and ends the upload without sending anything.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!m_bench->flows->upload().purposePicker());
    QVERIFY(!m_bench->flows->upload().isUploading());
}

void FlowsUploadTest::purposeSheet_keepsLastPurposeAndPendingFilesOnCancel()
{
    UploadFlow &flow = m_bench->flows->upload();
    const QString path = writeFile(QStringLiteral("purpose.txt"), "text");
    PurposePickerView *sheet = pickForProfile({path});
    QVERIFY(sheet);
    // The first purpose is the default when the sheet first opens.
    QCOMPARE(sheet->selectedPurpose(), QStringLiteral("assistants"));
    QCOMPARE(sheet->purposeList()->currentRow(), 0);
    // Choosing a row updates the flow's purpose at once, before any upload.
    sheet->purposeList()->setCurrentRow(1);
    QCOMPARE(flow.selectedPurpose(), QStringLiteral("batch"));
    sheet->cancelButton()->click();
    QTRY_VERIFY(!flow.purposePicker());
    QVERIFY(!flow.isUploading());
    // Cancelling keeps the pending file.
    QCOMPARE(flow.pendingUploadURLs(), QList<QUrl>{QUrl::fromLocalFile(path)});

    // Reopening restores the purpose chosen last time, row 1.
    sheet = pickForProfile({path});
    QVERIFY(sheet);
    QCOMPARE(sheet->selectedPurpose(), QStringLiteral("batch"));
    QCOMPARE(sheet->purposeList()->currentRow(), 1);
    sheet->cancelButton()->click();
    QTRY_VERIFY(!flow.purposePicker());
    // Two cancels sent nothing to the server.
    QVERIFY(m_bench->requestsWithMethod(QStringLiteral("POST")).isEmpty());
}

// While the purpose sheet waits, a second drop must be refused.
void FlowsUploadTest::handleFileDrop_whilePurposeSheetWaits_isRefused()
{
    UploadFlow &flow = m_bench->flows->upload();
    const QString path = writeFile(QStringLiteral("waiting.txt"), "text");
    QVERIFY(pickForProfile({path}));
    LogCapture log;
    // The refused drop returns false and logs exactly one line.
    QVERIFY(!flow.handleFileDrop({QUrl::fromLocalFile(path)}));
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral("DEBUG: Drag and drop - profile not selected or already uploading")});
    // The waiting upload is still in progress.
    QVERIFY(flow.isUploading());
    flow.purposePicker()->cancelButton()->click();
    QTRY_VERIFY(!flow.purposePicker());
}

// In store mode, a drop holding only a web URL is accepted at first and then ends by itself.
void FlowsUploadTest::handleFileDrop_withoutUsableFileUrl_endsTheUpload()
{
    m_bench->fixture.vm->setIsProfileFilesSelected(false);
    m_bench->fixture.selectStore(QStringLiteral("vs_drop"), m_bench->profile);
    UploadFlow &flow = m_bench->flows->upload();
    LogCapture log;
    QVERIFY(flow.handleFileDrop({QUrl(QStringLiteral("https://example.com/report.pdf"))}));
    QVERIFY(flow.isUploading());
    QTRY_VERIFY(!flow.isUploading());
    // The filter keeps the lines containing "drop" (case-sensitive), which yields these three in
    // order.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: ")).filter(QStringLiteral("drop")),
             (QStringList{QStringLiteral("DEBUG: Drag and drop - processing for vector store vs_drop"),
                          QStringLiteral("DEBUG: Invalid data from dropped file"),
                          QStringLiteral("DEBUG: No valid files were dropped")}));
}

// Store mode with no store selected: the file is read, but nothing is uploaded.
void FlowsUploadTest::handleFileImport_storeModeWithoutStore_uploadsNothing()
{
    m_bench->fixture.vm->setIsProfileFilesSelected(false);
    m_bench->fixture.vm->setSelectedVectorStore(std::nullopt);
    UploadFlow &flow = m_bench->flows->upload();
    QSignalSpy uploading(&flow, &UploadFlow::isUploadingChanged);
    const QString path = writeFile(QStringLiteral("nowhere.txt"), "text");
    LogCapture log;
    FlowDialogHooks::setNextFilePickerAnswer({path});
    flow.openFilePicker();
    QCOMPARE(log.lines(), (QStringList{QStringLiteral("DEBUG: Selected 1 files"),
                                       QStringLiteral("DEBUG: Successfully accessed file at ") + path,
                                       QStringLiteral("DEBUG: No target selected for upload")}));
    // Two changes: the upload state turns on and then off again.
    QCOMPARE(uploading.size(), 2);
    QVERIFY(!flow.isUploading());
    QVERIFY(flow.runningBatches().isEmpty());
}

// One of three picked paths cannot be copied. The other two, with equal names, are uploaded from
// owner-only copies.
void FlowsUploadTest::uploadPendingProfileFiles_oneUnreadable_uploadsTheOthersInPrivateCopies()
{
    UploadFlow &flow = m_bench->flows->upload();
    const QString first = writeFile(QStringLiteral("a/report.txt"), "first report");
    const QString second = writeFile(QStringLiteral("b/report.txt"), "second report, longer");
    // A directory passes the access check (it exists and is readable) but cannot be copied.
    const QString unreadable = m_sources.filePath(QStringLiteral("folder.txt"));
    // A directory passes the access check but fails the copy.
    QVERIFY(QDir().mkpath(unreadable));

    PurposePickerView *sheet = pickForProfile({first, unreadable, second});
    QVERIFY(sheet);
    QSignalSpy ended(&flow, &UploadFlow::batchEnded);
    LogCapture log;
    // Return on the sheet starts the upload, as the later log lines show.
    QTest::keyClick(sheet, Qt::Key_Return);

    // The copies exist until their uploads answer: private directories, original names.
    QCOMPARE(flow.runningBatches().size(), 1);
    const QString batchDir = flow.runningBatches().first()->batchDirectory();
    QVERIFY(!batchDir.isEmpty());
    // The batch directory is owner-only.
    QCOMPARE(QFileInfo(batchDir).permissions() & kGroupOrOther, QFileDevice::Permissions());
    QStringList copies;
    // Two files both named report.txt can only sit in different slot directories. Each slot must
    // also be owner-only.
    for (const QFileInfo &slot : QDir(batchDir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QCOMPARE(slot.permissions() & kGroupOrOther, QFileDevice::Permissions());
        for (const QString &name : QDir(slot.filePath()).entryList(QDir::Files))
            copies.append(name);
    }
    QCOMPARE(copies, (QStringList{QStringLiteral("report.txt"), QStringLiteral("report.txt")}));
    QVERIFY(flow.isUploading());

    // Up to 20 s for the two uploads.
    QVERIFY(ended.wait(20000));
    QVERIFY(!flow.isUploading());
    // The whole batch directory is removed once the batch ends.
    QVERIFY(!QFileInfo::exists(batchDir));
    // The start line counts all three picked paths, the unreadable one included.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Starting upload")),
             QStringList{QStringLiteral("DEBUG: Starting upload of 3 profile files with purpose: assistants")});
    const QStringList errors = log.linesStartingWith(QStringLiteral("DEBUG: Error processing profile file "));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().startsWith(QStringLiteral("DEBUG: Error processing profile file folder.txt: ")));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Profile file uploaded successfully: ")),
             (QStringList{QStringLiteral("DEBUG: Profile file uploaded successfully: report.txt"),
                          QStringLiteral("DEBUG: Profile file uploaded successfully: report.txt")}));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: All profile file uploads")),
             QStringList{QStringLiteral("DEBUG: All profile file uploads completed")});
    // A finished upload clears the pending files.
    QVERIFY(flow.pendingUploadURLs().isEmpty());

    QList<QByteArray> sizes;
    // Both requests upload under the original name. They are told apart by their content.
    for (const TestServer::Request &request : m_bench->requestsWithMethod(QStringLiteral("POST"))) {
        QCOMPARE(request.path, QStringLiteral("/v1/files"));
        QVERIFY(request.body.contains("filename=\"report.txt\""));
        sizes.append(request.body.contains("second report, longer") ? "second" : "first");
    }
    // Sorted because the order in which the uploads complete is not fixed.
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, (QList<QByteArray>{"first", "second"}));
}

// When every copy fails, the batch ends within the click itself and the profile files are
// reloaded.
void FlowsUploadTest::uploadPendingProfileFiles_everyCopyFails_endsAtOnceAndReloads()
{
    UploadFlow &flow = m_bench->flows->upload();
    const QString one = m_sources.filePath(QStringLiteral("dir-one"));
    const QString two = m_sources.filePath(QStringLiteral("dir-two"));
    QVERIFY(QDir().mkpath(one));
    QVERIFY(QDir().mkpath(two));
    PurposePickerView *sheet = pickForProfile({one, two});
    QVERIFY(sheet);
    QSignalSpy ended(&flow, &UploadFlow::batchEnded);
    LogCapture log;
    sheet->uploadButton()->click();

    // Already idle when the click returns.
    QVERIFY(!flow.isUploading());
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Error processing profile file ")).size(), 2);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: All profile file uploads")),
             QStringList{QStringLiteral("DEBUG: All profile file uploads completed with errors")});
    QVERIFY(!log.linesStartingWith(QStringLiteral("DEBUG: Loading initial set of profile files")).isEmpty());
    // batchEnded arrives after the click has returned, since the spy has to see it while waiting.
    QVERIFY(ended.wait(5000));
    // Nothing reached the server.
    QVERIFY(m_bench->requestsWithMethod(QStringLiteral("POST")).isEmpty());
}

// In store mode, each dropped file is first uploaded and then attached to the selected store.
void FlowsUploadTest::handleFileDrop_storeMode_uploadsIntoTheStore()
{
    const QJsonArray stores =
        m_bench->fixture.server.accountState(kFlowsKey).value(QStringLiteral("vector_stores")).toArray();
    // The seed from init() created exactly one store.
    QCOMPARE(stores.size(), 1);
    const QString storeId = stores.first().toObject().value(QStringLiteral("id")).toString();
    m_bench->fixture.vm->setIsProfileFilesSelected(false);
    m_bench->fixture.selectStore(storeId, m_bench->profile);

    UploadFlow &flow = m_bench->flows->upload();
    QSignalSpy ended(&flow, &UploadFlow::batchEnded);
    const QString first = writeFile(QStringLiteral("drop/one.md"), "# one");
    const QString second = writeFile(QStringLiteral("drop/two.md"), "# two");
    LogCapture log;
    // The drop is accepted at once. The uploads go straight to the store without a purpose sheet.
    QVERIFY(flow.handleFileDrop({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    QVERIFY(ended.wait(20000));
    QVERIFY(!flow.isUploading());

    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: Uploading 2 dropped files to vector store ") + storeId));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: File uploaded successfully: ")).size(), 2);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: All uploads completed")),
             QStringList{QStringLiteral("DEBUG: All uploads completed")});
    int uploads = 0;
    int attaches = 0;
    // Sorts the POSTs into file uploads and store attachments by their path.
    for (const TestServer::Request &request : m_bench->requestsWithMethod(QStringLiteral("POST"))) {
        if (request.path == QLatin1String("/v1/files"))
            ++uploads;
        else if (request.path == QStringLiteral("/v1/vector_stores/%1/files").arg(storeId))
            ++attaches;
    }
    // Two uploads and two attachments: one of each per dropped file.
    QCOMPARE(uploads, 2);
    QCOMPARE(attaches, 2);
}

QTEST_MAIN(FlowsUploadTest)
#include "flows_upload.moc"

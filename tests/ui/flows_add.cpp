// The add-to-vector-store flow against quenfold-testserver: the files offered, the store picker,
// the batch with its checks, counters, reload and error.

#include "LogCapture.h"
#include "app/Translations.h"
#include "flows_fixture.h"
#include "ui/browser/flows/AddToVectorStoreFlow.h"
#include "ui/browser/flows/FlowDialogHooks.h"
#include "ui/browser/flows/FlowProgressOverlay.h"
#include "ui/browser/flows/VectorStorePickerView.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// API key of the second seeded account. Server state is looked up by key, and init registers a
// profile "Other" with this key.
const QString kOtherKey = QStringLiteral("sk-flows-other");

// Shape of a file in the server seed: its id plus a "filename".
QJsonObject fileEntry(const QString &id, const QString &name)
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("filename"), name}};
}

// Shape of a vector store in the server seed. It has no "files" array, so each store starts with
// nothing attached.
QJsonObject storeEntry(const QString &id, const QString &name)
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

// Main: files f1-f3 and stores "Alpha" and "Beta"; Other: file o1 and store "Gamma".
QJsonObject twoAccountSeed()
{
    const QJsonObject main{
        {QStringLiteral("key"), kFlowsKey},
        {QStringLiteral("files"), QJsonArray{fileEntry(QStringLiteral("file-f1"), QStringLiteral("one.txt")),
                                             fileEntry(QStringLiteral("file-f2"), QStringLiteral("two.txt")),
                                             fileEntry(QStringLiteral("file-f3"), QStringLiteral("three.txt"))}},
        {QStringLiteral("vector_stores"), QJsonArray{storeEntry(QStringLiteral("vs_alpha"), QStringLiteral("Alpha")),
                                                     storeEntry(QStringLiteral("vs_beta"), QStringLiteral("Beta"))}}};
    const QJsonObject other{
        {QStringLiteral("key"), kOtherKey},
        {QStringLiteral("files"), QJsonArray{fileEntry(QStringLiteral("file-o1"), QStringLiteral("other.txt"))}},
        {QStringLiteral("vector_stores"), QJsonArray{storeEntry(QStringLiteral("vs_gamma"), QStringLiteral("Gamma"))}}};
    // Both accounts go under "accounts"; the server tells them apart by their "key".
    return QJsonObject{{QStringLiteral("accounts"), QJsonArray{main, other}}};
}

// View-model row for an account file. It is tied to a profile by profileId, which the flow
// compares with the store's profileId before it attaches anything.
ProfileFile profileFile(const QString &id, const QString &name, const QUuid &profileId)
{
    ProfileFile file;
    file.id = id;
    file.name = name;
    file.purpose = QStringLiteral("assistants");
    file.profileId = profileId;
    file.createdAt = QDateTime::fromSecsSinceEpoch(1700000000);
    return file;
}

// View-model row for a store. It copies the profile's id and name: the picker shows the name
// ("profile 'Main'"), and the flow resolves the id against the configured profiles.
VectorStore vectorStore(const QString &id, const QString &name, const ApiProfile &profile)
{
    VectorStore store;
    store.id = id;
    store.name = name;
    store.profileId = profile.id;
    store.profileName = profile.name;
    store.createdAt = QDateTime::fromSecsSinceEpoch(1700000000);
    return store;
}

// Files attached to a store, as the server holds them.
QSet<QString> attachedFiles(TestServer &server, const QString &key, const QString &storeId)
{
    // Empty if the account has no store with this id.
    QSet<QString> ids;
    const QJsonArray stores = server.accountState(key).value(QStringLiteral("vector_stores")).toArray();
    for (const QJsonValue &store : stores) {
        if (store.toObject().value(QStringLiteral("id")).toString() != storeId)
            continue;
        for (const QJsonValue &file : store.toObject().value(QStringLiteral("files")).toArray()) {
            const QJsonObject object = file.toObject();
            // An attached entry is read by "file_id" when it has one, otherwise by "id".
            ids.insert(object
                           .value(object.contains(QStringLiteral("file_id")) ? QStringLiteral("file_id")
                                                                             : QStringLiteral("id"))
                           .toString());
        }
    }
    return ids;
}

} // namespace

class FlowsAddTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // As the application starts: the English catalogue carries the plural forms ("1 file", "2 files").
    void initTestCase() { QVERIFY(Translations::install(*QCoreApplication::instance())); }
    void init();
    void cleanup();

    void addToVectorStoreFromRow_offersRowOrSelection_data();
    void addToVectorStoreFromRow_offersRowOrSelection();
    void picker_showsSpinnerThenHighlightsFirstStore();
    void picker_texts_data();
    void picker_texts();
    void picker_escapeCancels();
    void picker_arrowKeysMoveTheChoice();
    void addFilesToVectorStore_allSucceed_reloadsStoreOnScreen();
    void addFilesToVectorStore_oneOfThreeRefused_reportsErrorAndReloadsNothing();
    void addFilesToVectorStore_usesTheStoresOwnProfile();
    void addFilesToVectorStore_refusals_data();
    void addFilesToVectorStore_refusals();

private:
    // Lists the accounts' files and stores in the view model the way the listings would.
    void publish();

    // Built in init and destroyed in cleanup, so each test starts from a fresh two-account server
    // and view model.
    std::unique_ptr<FlowsBench> m_bench;
    // Profile of the second account. publish ties file-o1 and vs_gamma to it.
    ApiProfile m_other;
};

// Order matters here: the bench must be ready before addProfile runs, and publish needs m_other's
// id.
void FlowsAddTest::init()
{
    FlowDialogHooks::clear();
    m_bench = std::make_unique<FlowsBench>(twoAccountSeed());
    QVERIFY2(m_bench->waitUntilReady(), qPrintable(m_bench->fixture.errorString()));
    m_other = m_bench->fixture.addProfile(QStringLiteral("Other"), kOtherKey);
    // Puts the view model on account files, the file type the flow is tested with.
    m_bench->fixture.vm->setIsProfileFilesSelected(true);
    m_bench->host.show();
    publish();
}

void FlowsAddTest::cleanup()
{
    m_bench.reset();
}

void FlowsAddTest::publish()
{
    // The ids match the server seed, so a row on screen and its server object carry the same id.
    // Main owns f1–f3, Alpha and Beta; Other owns o1 and Gamma.
    ViewModel &vm = *m_bench->fixture.vm;
    const ApiProfile &main = m_bench->profile;
    vm.setProfileFiles({profileFile(QStringLiteral("file-f1"), QStringLiteral("one.txt"), main.id),
                        profileFile(QStringLiteral("file-f2"), QStringLiteral("two.txt"), main.id),
                        profileFile(QStringLiteral("file-f3"), QStringLiteral("three.txt"), main.id),
                        profileFile(QStringLiteral("file-o1"), QStringLiteral("other.txt"), m_other.id)});
    vm.setVectorStores({vectorStore(QStringLiteral("vs_alpha"), QStringLiteral("Alpha"), main),
                        vectorStore(QStringLiteral("vs_beta"), QStringLiteral("Beta"), main),
                        vectorStore(QStringLiteral("vs_gamma"), QStringLiteral("Gamma"), m_other)});
}

void FlowsAddTest::addToVectorStoreFromRow_offersRowOrSelection_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("choiceLine");

    const QStringList three{QStringLiteral("file-f1"), QStringLiteral("file-f2"), QStringLiteral("file-f3")};
    // Worked cases: right-clicking f2 inside the selection {f1, f2, f3} offers all three files and
    // logs "3 files". Right-clicking f3 outside {f1, f2} offers only f3. Right-clicking f1 when it
    // is the only selected file offers f1 as a single file.
    QTest::newRow("row inside a multi-selection") << QStringLiteral("file-f2") << three << three
                                                  << QStringLiteral("DEBUG: Using multiple selected files: 3 files");
    QTest::newRow("row outside the selection")
        << QStringLiteral("file-f3") << QStringList{QStringLiteral("file-f1"), QStringLiteral("file-f2")}
        << QStringList{QStringLiteral("file-f3")} << QStringLiteral("DEBUG: Using single file: file-f3");
    QTest::newRow("row selected alone") << QStringLiteral("file-f1") << QStringList{QStringLiteral("file-f1")}
                                        << QStringList{QStringLiteral("file-f1")}
                                        << QStringLiteral("DEBUG: Using single file: file-f1");
}

void FlowsAddTest::addToVectorStoreFromRow_offersRowOrSelection()
{
    QFETCH(QString, row);
    QFETCH(QStringList, selection);
    QFETCH(QStringList, offered);
    QFETCH(QString, choiceLine);

    AddToVectorStoreFlow &flow = m_bench->flows->addToVectorStore();
    LogCapture log;
    flow.addToVectorStoreFromRow(row, QSet<QString>(selection.cbegin(), selection.cend()));

    const QStringList expectedLines{
        QStringLiteral("DEBUG: Context menu - Add to Vector Store - right-clicked file ID: ") + row, choiceLine,
        QStringLiteral("DEBUG: Set selectedFilesForVectorStore with %1 files").arg(offered.size()),
        QStringLiteral("DEBUG: Presenting sheet")};
    // The first four log lines must come in this exact order: the clicked id, the choice between
    // row and selection, the count kept, then the sheet.
    QCOMPARE(log.lines().mid(0, 4), expectedLines);
    QVERIFY(flow.showVectorStorePicker());
    QVERIFY(flow.selectedFilesForVectorStore().has_value());
    QStringList ids;
    for (const auto &[id, type] : *flow.selectedFilesForVectorStore()) {
        ids.append(id);
        QCOMPARE(type, FileType::profileFile);
    }
    // Sorted before comparing, so the order in which the flow keeps its files does not matter. The
    // offered lists in the data are already sorted.
    ids.sort();
    QCOMPARE(ids, offered);
    VectorStorePickerView *picker = flow.picker();
    QVERIFY(picker);
    QCOMPARE(picker->windowModality(), Qt::WindowModal);
    // The title is singular for one file and plural for more than one.
    QCOMPARE(picker->titleText(), offered.size() > 1 ? QStringLiteral("Add Files to Vector Store")
                                                     : QStringLiteral("Add File to Vector Store"));

    // Cancelling must undo the whole presentation: the picker is gone, the flag is off, the
    // pending files are cleared, and no batch has started.
    picker->cancelButton()->click();
    QTRY_VERIFY(!flow.picker());
    QVERIFY(!flow.showVectorStorePicker());
    QVERIFY(!flow.selectedFilesForVectorStore().has_value());
    QVERIFY(!flow.isAddingToVectorStore());
}

void FlowsAddTest::picker_showsSpinnerThenHighlightsFirstStore()
{
    AddToVectorStoreFlow &flow = m_bench->flows->addToVectorStore();
    LogCapture log;
    flow.presentPicker({{QStringLiteral("file-f1"), FileType::profileFile}});
    VectorStorePickerView *picker = flow.picker();
    QVERIFY(picker);
    QTRY_VERIFY(picker->isVisible());
    // Right after presenting, the picker shows its spinner with no store chosen. By this point the
    // log already counts 2 stores for Main, because Gamma belongs to Other.
    QVERIFY(picker->isLoading());
    QVERIFY(!picker->selectedStoreId().has_value());
    QCOMPARE(log.lines(), (QStringList{QStringLiteral("DEBUG: VectorStorePicker appeared - 1 files selected"),
                                       QStringLiteral("DEBUG: Files belong to profile: Main"),
                                       QStringLiteral("DEBUG: Found 2 vector stores in this profile")}));

    // Loading ends later, and then the first listed store (Alpha) is chosen automatically.
    QTRY_VERIFY(!picker->isLoading());
    QCOMPARE(picker->selectedStoreId(), std::optional<QString>(QStringLiteral("vs_alpha")));
    QCOMPARE(log.lines().last(), QStringLiteral("DEBUG: Auto-selected vector store: Alpha"));
    QVERIFY(picker->addButton()->isVisible());
    QVERIFY(picker->addButton()->isEnabled());
    // Singular title, because a single file is offered.
    QCOMPARE(picker->addButton()->text(), QStringLiteral("Add File"));
    QCOMPARE(picker->subtitleLabel()->text(), QStringLiteral("Select a vector store from profile 'Main'"));
    QCOMPARE(picker->storeList()->count(), 2);
    QCOMPARE(picker->storeList()->currentRow(), 0);

    // Screen readers hear each store by its name, and the two buttons by their titles.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(picker->storeList());
    QVERIFY(list);
    QStringList names;
    // Only children with the ListItem role are counted, so the names come from the store rows
    // alone.
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *child = list->child(i);
        if (child && child->role() == QAccessible::ListItem)
            names.append(child->text(QAccessible::Name));
    }
    QCOMPARE(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    QAccessibleInterface *add = QAccessible::queryAccessibleInterface(picker->addButton());
    QCOMPARE(add->role(), QAccessible::Button);
    QCOMPARE(add->text(QAccessible::Name), QStringLiteral("Add File"));

    picker->cancelButton()->click();
    QTRY_VERIFY(!flow.picker());
}

void FlowsAddTest::picker_texts_data()
{
    QTest::addColumn<QStringList>("fileIds");
    QTest::addColumn<bool>("forgetOther");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("addShown");
    QTest::addColumn<QString>("emptyText");
    QTest::addColumn<QString>("addTitle");

    // Worked cases. When the files are unknown to the view model, no profile can be found: the
    // subtitle counts the files, the Add button is hidden and the empty text is generic. o1 is
    // listed, but with Other forgotten its profile is unknown: the subtitle names the file and Add
    // is still shown. Three of Main's files name Main in both the subtitle and the empty text.
    QTest::newRow("two unlisted files") << QStringList{QStringLiteral("file-x"), QStringLiteral("file-y")} << false
                                        << QStringLiteral("Select where to add 2 files") << false
                                        << QStringLiteral("No vector stores found for this file")
                                        << QStringLiteral("Add 2 Files");
    QTest::newRow("one unlisted file") << QStringList{QStringLiteral("file-x")} << false
                                       << QStringLiteral("Select where to add 1 file") << false
                                       << QStringLiteral("No vector stores found for this file")
                                       << QStringLiteral("Add File");
    QTest::newRow("one listed file of an unknown profile")
        << QStringList{QStringLiteral("file-o1")} << true << QStringLiteral("Select where to add 'other.txt'") << true
        << QStringLiteral("No vector stores found for this file") << QStringLiteral("Add File");
    QTest::newRow("three files of a known profile")
        << QStringList{QStringLiteral("file-f1"), QStringLiteral("file-f2"), QStringLiteral("file-f3")} << false
        << QStringLiteral("Select a vector store from profile 'Main'") << true
        << QStringLiteral("No vector stores found in profile 'Main'") << QStringLiteral("Add 3 Files");
}

void FlowsAddTest::picker_texts()
{
    QFETCH(QStringList, fileIds);
    QFETCH(bool, forgetOther);
    QFETCH(QString, subtitle);
    QFETCH(bool, addShown);
    QFETCH(QString, emptyText);
    QFETCH(QString, addTitle);

    ViewModel &vm = *m_bench->fixture.vm;
    // Leaves only Main configured, so Other's profile id no longer resolves.
    if (forgetOther)
        vm.setProfiles({m_bench->profile});
    QList<AddToVectorStoreFlow::PendingFile> pending;
    for (const QString &id : fileIds)
        pending.append({id, FileType::profileFile});
    AddToVectorStoreFlow &flow = m_bench->flows->addToVectorStore();
    flow.presentPicker(pending);
    VectorStorePickerView *picker = flow.picker();
    QVERIFY(picker);
    // The texts are only checked once the picker is shown and has finished loading.
    QTRY_VERIFY(picker->isVisible() && !picker->isLoading());
    QCOMPARE(picker->subtitleLabel()->text(), subtitle);
    QCOMPARE(picker->addButton()->isVisible(), addShown);
    QCOMPARE(picker->emptyStateText(), emptyText);
    QCOMPARE(picker->addButtonTitle(), addTitle);
    QVERIFY(picker->cancelButton()->isVisible());
    picker->cancelButton()->click();
    QTRY_VERIFY(!flow.picker());
}

void FlowsAddTest::picker_escapeCancels()
{
    AddToVectorStoreFlow &flow = m_bench->flows->addToVectorStore();
    QSignalSpy shown(&flow, &AddToVectorStoreFlow::showVectorStorePickerChanged);
    flow.presentPicker({{QStringLiteral("file-f1"), FileType::profileFile}});
    VectorStorePickerView *picker = flow.picker();
    QVERIFY(picker);
    QTRY_VERIFY(picker->isVisible() && !picker->isLoading());
    QTest::keyClick(picker, Qt::Key_Escape);
    QTRY_VERIFY(!flow.picker());
    // Two changes: the picker flag goes on when the picker is presented and off after Escape.
    QCOMPARE(shown.size(), 2);
    QVERIFY(!flow.selectedFilesForVectorStore().has_value());
    // Escape must not start any attach request.
    QVERIFY(m_bench->requestsWithMethod(QStringLiteral("POST")).isEmpty());
}

void FlowsAddTest::picker_arrowKeysMoveTheChoice()
{
    AddToVectorStoreFlow &flow = m_bench->flows->addToVectorStore();
    flow.presentPicker({{QStringLiteral("file-f1"), FileType::profileFile}});
    VectorStorePickerView *picker = flow.picker();
    QVERIFY(picker);
    // Activating the window lets the store list take keyboard focus, which the key clicks below
    // depend on.
    picker->activateWindow();
    QTRY_VERIFY(picker->isVisible() && !picker->isLoading());
    QCOMPARE(picker->selectedStoreId(), std::optional<QString>(QStringLiteral("vs_alpha")));
    QTRY_VERIFY(QApplication::focusWidget() == picker->storeList());
    // Key clicks go to whichever widget has focus, here the store list. Down moves the choice from
    // Alpha to Beta, and Up moves it back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(picker->selectedStoreId(), std::optional<QString>(QStringLiteral("vs_beta")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(picker->selectedStoreId(), std::optional<QString>(QStringLiteral("vs_alpha")));
    picker->cancelButton()->click();
    QTRY_VERIFY(!flow.picker());
}

void FlowsAddTest::addFilesToVectorStore_allSucceed_reloadsStoreOnScreen()
{
    // Puts Alpha on screen. After the batch the flow is expected to reload the files of the store
    // on screen.
    m_bench->fixture.selectStore(QStringLiteral("vs_alpha"), m_bench->profile);
    AddToVectorStoreFlow &flow = m_bench->flows->addToVectorStore();
    FlowProgressOverlay &overlay = m_bench->flows->progressOverlay();
    QStringList overlayTexts;
    // Records the overlay text at the moment adding turns on, or an empty string if the overlay is
    // still hidden then. Exactly one entry is expected.
    connect(&flow, &AddToVectorStoreFlow::isAddingToVectorStoreChanged, &flow, [&](bool adding) {
        if (adding)
            overlayTexts.append(overlay.isHidden() ? QString() : overlay.progressLabel()->text());
    });
    QSignalSpy ended(&flow, &AddToVectorStoreFlow::batchEnded);
    LogCapture log;

    flow.presentPicker(
        {{QStringLiteral("file-f1"), FileType::profileFile}, {QStringLiteral("file-f2"), FileType::profileFile}});
    VectorStorePickerView *picker = flow.picker();
    QVERIFY(picker);
    QTRY_VERIFY(picker->isVisible() && !picker->isLoading());
    // Return presses Add with the auto-selected Alpha.
    QTest::keyClick(picker, Qt::Key_Return);
    QVERIFY(ended.wait(20000));

    QCOMPARE(overlayTexts, QStringList{QStringLiteral("Adding 2 files to vector store...")});
    QVERIFY(!flow.isAddingToVectorStore());
    QVERIFY(overlay.isHidden());
    QTRY_VERIFY(!flow.picker());
    const QStringList lines = log.lines();
    QVERIFY(lines.contains(QStringLiteral("DEBUG: Store selected: Alpha")));
    QVERIFY(lines.contains(QStringLiteral("DEBUG: Adding 2 files to vector store - Type: profileFile, Store: Alpha")));
    QVERIFY(
        lines.contains(QStringLiteral("DEBUG: Verified that files and vector store belong to the same profile: Main")));
    QVERIFY(lines.contains(QStringLiteral("DEBUG: File file-f1 successfully added to vector store")));
    QVERIFY(lines.contains(QStringLiteral("DEBUG: Add file to vector store HTTP status code: 200 for file file-f2")));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: All ")),
             QStringList{QStringLiteral("DEBUG: All 2 files processed. Successfully added: 2")});

    const QList<TestServer::Request> requests = m_bench->fixture.requests();
    QSet<QString> sentIds;
    // Index of the last POST. The reload must be a GET that comes after it, not the listing that
    // was loaded earlier.
    qsizetype lastPost = -1;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const TestServer::Request &request = requests.at(i);
        if (request.method != QLatin1String("POST"))
            continue;
        lastPost = i;
        QCOMPARE(request.path, QStringLiteral("/v1/vector_stores/vs_alpha/files"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer ") + kFlowsKey.toUtf8());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Each POST carries one file id in its JSON body, so two files produce two requests.
        sentIds.insert(QJsonDocument::fromJson(request.body).object().value(QStringLiteral("file_id")).toString());
    }
    QCOMPARE(sentIds, (QSet<QString>{QStringLiteral("file-f1"), QStringLiteral("file-f2")}));
    // The reload is started when the batch ends and reaches the server a moment later.
    const auto reloadedAfterPosts = [&] {
        const QList<TestServer::Request> now = m_bench->fixture.requests();
        for (qsizetype i = lastPost + 1; i < now.size(); ++i) {
            if (now.at(i).method == QLatin1String("GET") &&
                now.at(i).path == QLatin1String("/v1/vector_stores/vs_alpha/files"))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(reloadedAfterPosts(), 10000);
    // Alpha had no files in the seed, so the server must now hold exactly the ids that were sent.
    QCOMPARE(attachedFiles(m_bench->fixture.server, kFlowsKey, QStringLiteral("vs_alpha")), sentIds);
    QVERIFY(!m_bench->fixture.vm->error().has_value());
}

void FlowsAddTest::addFilesToVectorStore_oneOfThreeRefused_reportsErrorAndReloadsNothing()
{
    // The second attach is refused with a 400 whose body is no service error.
    QVERIFY(m_bench->fixture.server.setFaults(
        QJsonObject{{QStringLiteral("rules"),
                     QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("POST")},
                                            {QStringLiteral("path"), QStringLiteral("/v1/vector_stores/*/files")},
                                            {QStringLiteral("fault"), QStringLiteral("status")},
                                            {QStringLiteral("status"), 400},
                                            {QStringLiteral("skip"), 1},
                                            {QStringLiteral("times"), 1}}}}}));
    // Beta is on screen while the batch targets Alpha, so no reload is expected.
    m_bench->fixture.selectStore(QStringLiteral("vs_beta"), m_bench->profile);

    AddToVectorStoreFlow &flow = m_bench->flows->addToVectorStore();
    QSignalSpy ended(&flow, &AddToVectorStoreFlow::batchEnded);
    LogCapture log;
    // publish lists Alpha first.
    const VectorStore alpha = m_bench->fixture.vm->vectorStores().first();
    QCOMPARE(alpha.id, QStringLiteral("vs_alpha"));
    flow.addFilesToVectorStore({QStringLiteral("file-f1"), QStringLiteral("file-f2"), QStringLiteral("file-f3")},
                               FileType::profileFile, alpha);
    // The adding flag is already on when the call returns, before any request has finished.
    QVERIFY(flow.isAddingToVectorStore());
    QVERIFY(ended.wait(20000));

    // Only one of the three files fails, and its log line ends with the refused status.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Failed to add file ")).size(), 1);
    QVERIFY(log.linesStartingWith(QStringLiteral("DEBUG: Failed to add file "))
                .first()
                .endsWith(QStringLiteral(" to vector store with status code: 400")));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: All ")),
             QStringList{QStringLiteral("DEBUG: All 3 files processed. Successfully added: 2")});
    // One aggregate error carries the count of failures out of the total (1 of 3) with code 1001.
    // Code and message are both compared exactly.
    QCOMPARE(m_bench->fixture.vm->error(), std::optional<ServiceError>(ServiceError{
                                               QStringLiteral("com.vestrova"), 1001,
                                               QStringLiteral("Failed to add 1 of 3 files to the vector store")}));
    // The other two attachments reached the server.
    QCOMPARE(attachedFiles(m_bench->fixture.server, kFlowsKey, QStringLiteral("vs_alpha")).size(), 2);
    // vs_alpha is not on screen: its files are not listed again.
    for (const TestServer::Request &request : m_bench->fixture.requests())
        QVERIFY2(request.method == QLatin1String("POST") ||
                     !request.path.startsWith(QStringLiteral("/v1/vector_stores/vs_alpha")),
                 qPrintable(request.path));
    QVERIFY(!flow.isAddingToVectorStore());
}

void FlowsAddTest::addFilesToVectorStore_usesTheStoresOwnProfile()
{
    // Main is selected; the store and its file are Other's.
    AddToVectorStoreFlow &flow = m_bench->flows->addToVectorStore();
    QSignalSpy ended(&flow, &AddToVectorStoreFlow::batchEnded);
    // publish lists Gamma last; the test checks its id before relying on that.
    const VectorStore gamma = m_bench->fixture.vm->vectorStores().last();
    QCOMPARE(gamma.id, QStringLiteral("vs_gamma"));
    flow.addFilesToVectorStore({QStringLiteral("file-o1")}, FileType::profileFile, gamma);
    QVERIFY(ended.wait(20000));

    const QList<TestServer::Request> posts = m_bench->requestsWithMethod(QStringLiteral("POST"));
    QCOMPARE(posts.size(), 1);
    // The request is authorized with Other's key: the flow takes the profile from the store's
    // profileId, not from the selected profile Main.
    QCOMPARE(posts.first().header("Authorization"), QByteArray("Bearer ") + kOtherKey.toUtf8());
    QCOMPARE(attachedFiles(m_bench->fixture.server, kOtherKey, QStringLiteral("vs_gamma")),
             QSet<QString>{QStringLiteral("file-o1")});
}

void FlowsAddTest::addFilesToVectorStore_refusals_data()
{
    QTest::addColumn<QString>("fileId");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("storeId");
    QTest::addColumn<bool>("forgetOther");
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("errorCode");

    // Worked cases. A vectorFile is refused before any profile check, with no error set. f1 (Main)
    // sent to Gamma (Other) sets a 403 error. Gamma with Other forgotten has no resolvable profile
    // and is refused without an error. Code 0 means no error is expected.
    QTest::newRow("not an account file") << QStringLiteral("file-f1") << int(FileType::vectorFile)
                                         << QStringLiteral("vs_alpha") << false
                                         << QStringLiteral("DEBUG: Only profile files can be added to vector stores")
                                         << qint64(0);
    QTest::newRow("file and store of different profiles")
        << QStringLiteral("file-f1") << int(FileType::profileFile) << QStringLiteral("vs_gamma") << false
        << QStringLiteral("DEBUG: Security error - Files and vector store belong to different profiles") << qint64(403);
    QTest::newRow("store of a profile no longer configured")
        << QStringLiteral("file-unlisted") << int(FileType::profileFile) << QStringLiteral("vs_gamma") << true
        << QStringLiteral("DEBUG: No profile found for vector store") << qint64(0);
}

void FlowsAddTest::addFilesToVectorStore_refusals()
{
    QFETCH(QString, fileId);
    QFETCH(int, fileType);
    QFETCH(QString, storeId);
    QFETCH(bool, forgetOther);
    QFETCH(QString, line);
    QFETCH(qint64, errorCode);

    ViewModel &vm = *m_bench->fixture.vm;
    VectorStore target;
    // QCOMPARE below fails the row if no store has this id.
    for (const VectorStore &store : vm.vectorStores()) {
        if (store.id == storeId)
            target = store;
    }
    QCOMPARE(target.id, storeId);
    // Other is dropped after the store is copied, so target still carries Other's id, which now
    // resolves to no profile.
    if (forgetOther)
        vm.setProfiles({m_bench->profile});
    // Clears any earlier error, so only an error set by this call is checked.
    vm.setError(std::nullopt);

    AddToVectorStoreFlow &flow = m_bench->flows->addToVectorStore();
    QSignalSpy adding(&flow, &AddToVectorStoreFlow::isAddingToVectorStoreChanged);
    LogCapture log;
    flow.addFilesToVectorStore({fileId}, FileType(fileType), target);

    QVERIFY(log.lines().contains(line));
    // Even a refused batch turns adding on and then off: two changes, with the overlay hidden at
    // the end and no POST sent.
    QCOMPARE(adding.size(), 2);
    QVERIFY(!flow.isAddingToVectorStore());
    QVERIFY(m_bench->flows->progressOverlay().isHidden());
    if (errorCode == 403)
        QCOMPARE(vm.error(), std::optional<ServiceError>(ServiceError{
                                 QStringLiteral("com.vestrova"), 403,
                                 QStringLiteral("Security error: Cannot add files across different profiles")}));
    else
        QVERIFY(!vm.error().has_value());
    QVERIFY(m_bench->requestsWithMethod(QStringLiteral("POST")).isEmpty());
}

QTEST_MAIN(FlowsAddTest)
#include "flows_add.moc"

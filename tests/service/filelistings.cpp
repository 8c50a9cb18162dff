/*
 * Tests the view model's paged listings of a store's files and of an account's files against a
 * seeded local test server. Each test seeds the server, adds and selects a profile, and starts a
 * listing through selectStore, fetchVectorFiles, fetchProfileFiles or a load-more call. It then
 * checks the requests the server recorded, the DEBUG lines captured by LogCapture, and the view
 * model's lists, page cursors, loading flags, in-progress set and error. Some tests slow down or
 * break answers through setFaults. They show that only the newest request's answer is applied,
 * that a stored cursor drives the next page as an after= query, and that a long account page is
 * applied in slices and completes once.
 */
#include "ServiceFixture.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

// The paged listings of a store's files and of an account's files.
class FileListingsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storeFiles_firstPage();
    void storeFiles_nextPageAppendsAndAddsToPolling();
    void storeFiles_loadMoreWithoutCursorMergesWithoutDuplicates();
    void storeFiles_answerForAnEarlierStoreIsDropped();
    void storeFiles_outdatedAnswerLeavesTheNewerRequestsFlag();
    void profileFiles_onlyTheNewestAnswerApplies();
    void storeFiles_idsArePercentEncoded();
    void storeFiles_faults_data();
    void storeFiles_faults();
    void storeFiles_emptyKeyOrUnreachableSendsNothing();
    void profileFiles_useTheListedProfileAndKeepOthers();
    void profileFiles_unreachableStillSelectsTheProfile();
    void profileFiles_nextPage();
    void profileFiles_longPageArrivesInSlicesAndCompletesOnce();
    void profileFiles_refreshBetweenSlicesDropsTheRestOfThePage();
};

namespace {

// Seeded key; the store listing logs only its first five characters, "sk-te".
const QString key = QStringLiteral("sk-test-listing");

// Account file entry whose filename is the id plus ".txt"; the profile listing shows that filename
// as the file's name.
QJsonObject file(const QString &id, qint64 createdAt)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("filename"), id + QStringLiteral(".txt")},
                       {QStringLiteral("bytes"), 10},
                       {QStringLiteral("created_at"), createdAt}};
}

// Store attachment; an empty status leaves the status field out altogether.
QJsonObject storeFile(const QString &id, const QString &status)
{
    QJsonObject entry{{QStringLiteral("file_id"), id}};
    if (!status.isEmpty())
        entry.insert(QStringLiteral("status"), status);
    return entry;
}

// Store vs_1 holds `count` files, the newest first; the file statuses cycle through `statuses`.
QJsonObject seed(int count, const QStringList &statuses = {QStringLiteral("completed")},
                 const QString &storeId = QStringLiteral("vs_1"))
{
    QJsonArray files;
    QJsonArray attached;
    for (int i = 0; i < count; ++i) {
        // Ids are zero-padded to at least three digits, so 7 becomes file-007 and ids below 1000
        // sort as their numbers do.
        const QString id = QStringLiteral("file-%1").arg(i, 3, 10, QLatin1Char('0'));
        files.append(file(id, 1700000000 + i));
        // The statuses repeat in turn: with completed and in_progress over 3 files, file-000 is
        // completed, file-001 in_progress and file-002 completed.
        attached.append(storeFile(id, statuses.at(i % statuses.size())));
    }
    // vs_2 holds only file-000, so the two stores' listings can be told apart by their content.
    const QJsonArray stores{QJsonObject{{QStringLiteral("id"), storeId},
                                        {QStringLiteral("name"), QStringLiteral("One")},
                                        {QStringLiteral("files"), attached}},
                            QJsonObject{{QStringLiteral("id"), QStringLiteral("vs_2")},
                                        {QStringLiteral("name"), QStringLiteral("Two")},
                                        {QStringLiteral("files"), QJsonArray{storeFile(QStringLiteral("file-000"),
                                                                                       QStringLiteral("completed"))}}}};
    return QJsonObject{
        {QStringLiteral("accounts"), QJsonArray{QJsonObject{{QStringLiteral("key"), key},
                                                            {QStringLiteral("files"), files},
                                                            {QStringLiteral("vector_stores"), stores}}}}};
}

QStringList fileIds(const QList<VectorFile> &files)
{
    QStringList ids;
    for (const VectorFile &f : files)
        ids.append(f.id);
    return ids;
}

// Returns count lines from the first exact match of from onward, or nothing if from is absent; mid
// returns fewer lines when the match lies near the end.
QStringList lineSlice(const QStringList &lines, const QString &from, int count)
{
    const qsizetype start = lines.indexOf(from);
    return start < 0 ? QStringList() : lines.mid(start, count);
}

} // namespace

void FileListingsTest::storeFiles_firstPage()
{
    ServiceFixture f(seed(3, {QStringLiteral("completed"), QStringLiteral("in_progress")}));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    const QString url = f.server.baseUrlText() + QStringLiteral("/v1/vector_stores/vs_1/files");

    LogCapture log;
    f.selectStore(QStringLiteral("vs_1"), profile);
    // selectStore raises the loading flag and empties the list before any answer comes back.
    QVERIFY(f.vm->isLoadingFiles());
    QVERIFY(f.vm->files().isEmpty());
    QTRY_VERIFY(!f.vm->isLoadingFiles());

    const auto sent = f.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().path, QStringLiteral("/v1/vector_stores/vs_1/files"));
    // The first page is asked for without an after cursor.
    QCOMPARE(sent.first().query, QString());
    QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer ") + key.toUtf8());

    const QStringList lines = log.lines();
    QCOMPARE(
        lineSlice(lines, QStringLiteral("DEBUG: Loading initial set of vector files (clearing existing files)"), 3),
        QStringList({QStringLiteral("DEBUG: Loading initial set of vector files (clearing existing files)"),
                     QStringLiteral("DEBUG: Making files request to: '") + url + QStringLiteral("'"),
                     QStringLiteral("DEBUG: API Key (first 5 chars): 'sk-te...'")}));
    const QString start =
        QStringLiteral("DEBUG: ===================== VECTOR FILES RESPONSE START =====================");
    // Five lines from the start marker: the response body, the end marker, the status, then the
    // headers; the body line must hold the first_id field.
    const QStringList dump = lineSlice(lines, start, 5);
    QCOMPARE(dump.size(), 5);
    QVERIFY(dump.at(1).contains(QStringLiteral("\"first_id\"")));
    QCOMPARE(dump.at(2),
             QStringLiteral("DEBUG: ===================== VECTOR FILES RESPONSE END ====================="));
    QCOMPARE(dump.at(3), QStringLiteral("DEBUG: HTTP status code: 200"));
    QVERIFY(dump.at(4).startsWith(QStringLiteral("DEBUG: Response headers: ")));
    // The server lists the newest first, so with 3 files the first ID is file-002 and the last ID
    // is file-000.
    QCOMPARE(lineSlice(lines, QStringLiteral("DEBUG: Vector files pagination info:"), 4),
             QStringList({QStringLiteral("DEBUG: Vector files pagination info:"),
                          QStringLiteral("DEBUG: - First ID: file-002"), QStringLiteral("DEBUG: - Last ID: file-000"),
                          QStringLiteral("DEBUG: - Has more files: false")}));
    QVERIFY(lines.contains(QStringLiteral("DEBUG: Loaded 3 files. Has more: false")));
    // No line shows more of the key than its first five characters.
    for (const QString &line : lines)
        QVERIFY2(!line.contains(key), qPrintable(line));

    QCOMPARE(fileIds(f.vm->files()),
             QStringList({QStringLiteral("file-002"), QStringLiteral("file-001"), QStringLiteral("file-000")}));
    QCOMPARE(f.vm->files().first().storeId, QStringLiteral("vs_1"));
    // Only file-001, in progress by the status cycle, goes into the polled set, and a status
    // polling timer exists.
    QCOMPARE(f.vm->filesInProgress(), QSet<QString>{QStringLiteral("file-001")});
    QVERIFY(f.vm->hasStatusPollingTimer());
    QCOMPARE(f.vm->currentVectorFilePageFirstId(), std::optional<QString>(QStringLiteral("file-002")));
    QCOMPARE(f.vm->currentVectorFilePageLastId(), std::optional<QString>(QStringLiteral("file-000")));
    QVERIFY(!f.vm->hasMoreVectorFiles());
    // Nothing more to load: the next-page operation does nothing.
    f.vm->loadMoreVectorFiles();
    QVERIFY(!f.vm->isLoadingMoreVectorFiles());
    // Still just the one request.
    QCOMPARE(f.requests().size(), 1);
}

void FileListingsTest::storeFiles_nextPageAppendsAndAddsToPolling()
{
    // 25 files; the oldest five (the second page) are in progress, one on the first page too.
    ServiceFixture f(seed(25, {QStringLiteral("completed")}));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    // Rebuilds vs_1's attachments so that file-000 to file-004 and file-024 are in progress, then
    // seeds the server again with that account.
    QJsonArray attached;
    for (int i = 0; i < 25; ++i) {
        const QString id = QStringLiteral("file-%1").arg(i, 3, 10, QLatin1Char('0'));
        attached.append(storeFile(id, i < 5 || i == 24 ? QStringLiteral("in_progress") : QStringLiteral("completed")));
    }
    QJsonObject accounts = seed(25);
    QJsonObject account = accounts.value(QStringLiteral("accounts")).toArray().first().toObject();
    QJsonArray stores = account.value(QStringLiteral("vector_stores")).toArray();
    QJsonObject first = stores.first().toObject();
    first.insert(QStringLiteral("files"), attached);
    stores.replace(0, first);
    account.insert(QStringLiteral("vector_stores"), stores);
    QVERIFY(f.server.seed(QJsonObject{{QStringLiteral("accounts"), QJsonArray{account}}}));

    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    f.selectStore(QStringLiteral("vs_1"), profile);
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    // The first page holds 20 of the 25 files, newest first, from file-024 down to file-005, so
    // only file-024 is in progress so far and the cursor is file-005.
    QCOMPARE(f.vm->files().size(), 20);
    QVERIFY(f.vm->hasMoreVectorFiles());
    QCOMPARE(f.vm->filesInProgress(), QSet<QString>{QStringLiteral("file-024")});
    const QString cursor = *f.vm->currentVectorFilePageLastId();

    LogCapture log;
    f.vm->loadMoreVectorFiles();
    QVERIFY(f.vm->isLoadingMoreVectorFiles());
    // The next-page load has its own flag; the initial loading flag stays down.
    QVERIFY(!f.vm->isLoadingFiles());
    QTRY_VERIFY(!f.vm->isLoadingMoreVectorFiles());

    // The next-page request carries the first page's last id as its after cursor.
    QCOMPARE(f.requests().last().query, QStringLiteral("after=") + cursor);
    const QString more = QStringLiteral("DEBUG: Loading more vector files with pagination. Using 'after=") + cursor +
                         QStringLiteral("'");
    QCOMPARE(lineSlice(log.lines(), more, 2),
             QStringList({more, QStringLiteral("DEBUG: Current vector files count: 20")}));
    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: Adding 5 unique files out of 5 new files")));
    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: Loaded 5 files. Has more: false")));
    // The 5 oldest files are appended after the first 20, ending with file-000.
    QCOMPARE(f.vm->files().size(), 25);
    QCOMPARE(f.vm->files().last().id, QStringLiteral("file-000"));
    // The first page's file in progress stays polled next to the second page's.
    QCOMPARE(f.vm->filesInProgress(),
             QSet<QString>({QStringLiteral("file-024"), QStringLiteral("file-000"), QStringLiteral("file-001"),
                            QStringLiteral("file-002"), QStringLiteral("file-003"), QStringLiteral("file-004")}));
}

void FileListingsTest::storeFiles_loadMoreWithoutCursorMergesWithoutDuplicates()
{
    ServiceFixture f(seed(3));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    f.selectStore(QStringLiteral("vs_1"), profile);
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    QCOMPARE(f.vm->files().size(), 3);

    LogCapture log;
    // Passing true reloads without clearing: the 3 listed files stay while the loading flag is up.
    f.vm->fetchVectorFiles(QStringLiteral("vs_1"), true);
    QVERIFY(f.vm->isLoadingFiles());
    QCOMPARE(f.vm->files().size(), 3);
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: Loading vector files without clearing existing files")));
    // All 3 files in the answer are listed already, so none is added and the count stays 3.
    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: Adding 0 unique files out of 3 new files")));
    QCOMPARE(f.vm->files().size(), 3);
    // Without a cursor the same first page is asked for again.
    QCOMPARE(f.requests().last().query, QString());
}

void FileListingsTest::storeFiles_answerForAnEarlierStoreIsDropped()
{
    ServiceFixture f(seed(3));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    // The first store's answer is slow; the second's arrives first.
    QVERIFY(f.server.setFaults(
        QJsonObject{{QStringLiteral("rules"),
                     QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/v1/vector_stores/vs_1/files")},
                                            {QStringLiteral("latency_ms"), 400}}}}}));
    LogCapture log;
    f.selectStore(QStringLiteral("vs_1"), profile);
    f.selectStore(QStringLiteral("vs_2"), profile);
    // Waits for both answers; vs_1's answer is delayed by 400 ms and arrives after the vs_2
    // answer, so it must be dropped.
    QTRY_COMPARE(f.server.stats().value(QStringLiteral("answered")).toInt(), 2);
    QTRY_VERIFY(log.lines().contains(QStringLiteral("DEBUG: Ignoring outdated vector files answer for store vs_1")));
    QCOMPARE(fileIds(f.vm->files()), QStringList(QStringLiteral("file-000")));
    QCOMPARE(f.vm->files().first().storeId, QStringLiteral("vs_2"));
    QVERIFY(!f.vm->isLoadingFiles());
    // Only one Loaded line appears, because the dropped answer was never applied.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Loaded ")),
             QStringList(QStringLiteral("DEBUG: Loaded 1 files. Has more: false")));
}

void FileListingsTest::storeFiles_outdatedAnswerLeavesTheNewerRequestsFlag()
{
    ServiceFixture f(seed(3));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    // The newer request is the slow one here, so the outdated answer arrives first.
    QVERIFY(f.server.setFaults(
        QJsonObject{{QStringLiteral("rules"),
                     QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/v1/vector_stores/vs_2/files")},
                                            {QStringLiteral("latency_ms"), 3000}}}}}));
    LogCapture log;
    f.selectStore(QStringLiteral("vs_1"), profile);
    f.selectStore(QStringLiteral("vs_2"), profile);
    QTRY_VERIFY(log.lines().contains(QStringLiteral("DEBUG: Ignoring outdated vector files answer for store vs_1")));
    // Dropping the older answer must leave the loading flag that the newer request raised, and the
    // list stays empty.
    QVERIFY(f.vm->isLoadingFiles());
    QVERIFY(f.vm->files().isEmpty());
    // A longer timeout covers the 3000 ms delay on vs_2's answer.
    QTRY_VERIFY_WITH_TIMEOUT(!f.vm->isLoadingFiles(), 10000);
    QCOMPARE(fileIds(f.vm->files()), QStringList(QStringLiteral("file-000")));
}

void FileListingsTest::profileFiles_onlyTheNewestAnswerApplies()
{
    ServiceFixture f(seed(2));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    // The delay on every request keeps both listings in flight together.
    QVERIFY(f.server.setFaults(QJsonObject{{QStringLiteral("latency_ms"), 200}}));
    LogCapture log;
    f.vm->fetchProfileFiles(profile.id, false);
    f.vm->fetchProfileFiles(profile.id, false);
    QTRY_COMPARE(f.server.stats().value(QStringLiteral("answered")).toInt(), 2);
    QTRY_VERIFY(!f.vm->isLoadingProfileFiles());
    QTRY_COMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Ignoring outdated profile files answer")),
                 QStringList(QStringLiteral("DEBUG: Ignoring outdated profile files answer for profile Main")));
    // The older answer is ignored, so the account's 2 files appear once and only one Loaded line
    // is written.
    QCOMPARE(f.vm->profileFiles().size(), 2);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Loaded ")).size(), 1);
}

void FileListingsTest::storeFiles_idsArePercentEncoded()
{
    ServiceFixture f(seed(1));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    LogCapture log;
    // The id holds dot segments, a slash, and query and fragment characters.
    const QString hostile = QStringLiteral("../x?y=1#z");
    f.selectStore(hostile, profile);
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    // The view model logs the id with every one of these characters escaped, dots included.
    const QString encoded = QStringLiteral("%2E%2E%2Fx%3Fy%3D1%23z");
    // An escaped dot travels as a dot (the same byte to any server); the separators stay escaped.
    QCOMPARE(f.requests().first().path, QStringLiteral("/v1/vector_stores/..%2Fx%3Fy%3D1%23z/files"));
    QCOMPARE(f.requests().first().query, QString());
    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: Making files request to: '") + f.server.baseUrlText() +
                                 QStringLiteral("/v1/vector_stores/") + encoded + QStringLiteral("/files'")));

    // A whole ".." segment could be resolved away on the way; it is refused instead of sent.
    log.clear();
    f.selectStore(QStringLiteral(".."), profile);
    // The loading flag still goes up before the refusal brings it down again.
    QVERIFY(f.vm->isLoadingFiles());
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    QCOMPARE(f.vm->error(), std::optional<ServiceError>(ServiceError::invalidUrl()));
    QCOMPARE(log.linesStartingWith(QStringLiteral("API Error")),
             QStringList(QStringLiteral("API Error fetching files: Invalid URL")));
    // The ".." store produced no request; only the first listing reached the server.
    QCOMPARE(f.requests().size(), 1);
}

void FileListingsTest::storeFiles_faults_data()
{
    QTest::addColumn<QString>("requestKey");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("errorDomain");
    // An answer outside 2xx is the service's refusal, told by its own message, never a body that failed to read.
    QTest::newRow("401 with the service's error body")
        << QStringLiteral("sk-other") << QString() << QStringLiteral("com.vestrova");
    QTest::newRow("500 with an HTML body") << key << QStringLiteral("status") << QStringLiteral("com.vestrova");
    // A body cut short cannot be decoded, so the error carries the decoding domain.
    QTest::newRow("truncated body") << key << QStringLiteral("truncate") << QStringLiteral("DecodingError");
    // A dropped connection gives the network reply's domain.
    QTest::newRow("dropped connection") << key << QStringLiteral("drop") << QStringLiteral("QNetworkReply");
}

void FileListingsTest::storeFiles_faults()
{
    QFETCH(QString, requestKey);
    QFETCH(QString, fault);
    QFETCH(QString, errorDomain);
    ServiceFixture f(seed(2));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    QVERIFY(f.server.addAccount(QStringLiteral("sk-other")));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), requestKey);
    f.select(profile);
    if (!fault.isEmpty()) {
        // The path pattern uses a wildcard for the store id, so the fault hits any store's file
        // listing.
        QVERIFY(f.server.setFaults(
            QJsonObject{{QStringLiteral("rules"),
                         QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/v1/vector_stores/*/files")},
                                                {QStringLiteral("fault"), fault}}}}}));
    }
    LogCapture log;
    f.selectStore(QStringLiteral("vs_1"), profile);
    QTRY_VERIFY(!f.vm->isLoadingFiles());
    QVERIFY(f.vm->error().has_value());
    QCOMPARE(f.vm->error()->domain, errorDomain);
    // The error is logged once, with exactly the published description.
    QCOMPARE(log.linesStartingWith(QStringLiteral("API Error fetching files: ")),
             QStringList(QStringLiteral("API Error fetching files: ") + f.vm->error()->description));
    QVERIFY(f.vm->files().isEmpty());
    // A failed first page leaves no cursor for a next page.
    QVERIFY(!f.vm->currentVectorFilePageLastId());
}

void FileListingsTest::storeFiles_emptyKeyOrUnreachableSendsNothing()
{
    ServiceFixture f(seed(1));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);

    // With an empty key, the listing returns without a log line and without touching the loading
    // flag.
    f.vm->setApiKey(QString());
    QSignalSpy loading(f.vm.get(), &ViewModel::isLoadingFilesChanged);
    LogCapture log;
    f.vm->fetchVectorFiles(QStringLiteral("vs_1"), false);
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(loading.size(), 0);

    f.vm->setApiKey(key);
    f.vm->setIsNetworkReachable(false);
    f.vm->fetchVectorFiles(QStringLiteral("vs_1"), false);
    // When unreachable, it writes a single line, sets the noConnection error with code -1009, and
    // still leaves the loading flag alone.
    QCOMPARE(log.lines(), QStringList(QStringLiteral("DEBUG: Network not reachable, skipping files request")));
    QCOMPARE(f.vm->error(), std::optional<ServiceError>(ServiceError::noConnection()));
    QCOMPARE(f.vm->error()->code, -1009);
    QCOMPARE(loading.size(), 0);
    // The store listing does not consult the flag.
    f.vm->fetchVectorStores(profile.id);
    QTRY_VERIFY(!f.vm->isLoadingStores());
    const auto sent = f.requests();
    // Only the store listing reached the server.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().path, QStringLiteral("/v1/vector_stores"));
}

void FileListingsTest::profileFiles_useTheListedProfileAndKeepOthers()
{
    ServiceFixture f(seed(3));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    // Adds a second account holding a single file, file-b.
    QVERIFY(f.server.seed(QJsonObject{
        {QStringLiteral("accounts"),
         QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("sk-second")},
                                {QStringLiteral("files"), QJsonArray{file(QStringLiteral("file-b"), 1700000100)}}}}}}));
    const ApiProfile first = f.addProfile(QStringLiteral("First"), key);
    const ApiProfile second = f.addProfile(QStringLiteral("Second"), QStringLiteral("sk-second"));
    f.select(first);

    f.vm->fetchProfileFiles(second.id, false);
    // Listing another profile's files also makes that profile the selected one.
    QCOMPARE(f.vm->selectedProfileId(), std::optional<QUuid>(second.id));
    QTRY_VERIFY(!f.vm->isLoadingProfileFiles());
    // The request uses the listed profile's key, not the key of the profile that was selected
    // before.
    QCOMPARE(f.requests().last().header("Authorization"), QByteArray("Bearer sk-second"));
    f.vm->fetchProfileFiles(first.id, false);
    QTRY_VERIFY(!f.vm->isLoadingProfileFiles());
    // 3 files from the first profile plus 1 from the second: listing one profile keeps the entries
    // of the others.
    QCOMPARE(f.vm->profileFiles().size(), 4);

    LogCapture log;
    f.vm->fetchProfileFiles(second.id, false);
    // A first-page load at once clears only this profile's 1 file, so 4 becomes 3 before the
    // answer arrives.
    QCOMPARE(f.vm->profileFiles().size(), 3);
    QTRY_VERIFY(!f.vm->isLoadingProfileFiles());
    const QString url = f.server.baseUrlText() + QStringLiteral("/v1/files");
    const QStringList lines = log.lines();
    QVERIFY(lines.contains(QStringLiteral("DEBUG: Loading initial set of profile files (clearing 1 existing files)")));
    QVERIFY(lines.contains(QStringLiteral("DEBUG: Fetching profile files from: '") + url + QStringLiteral("'")));
    QVERIFY(lines.contains(
        QStringLiteral("DEBUG: ===================== PROFILE FILES RESPONSE START =====================")));
    QVERIFY(lines.contains(QStringLiteral("DEBUG: Profile files pagination info:")));
    QVERIFY(lines.contains(QStringLiteral("DEBUG: Loaded 1 profile files. Has more: false")));
    // Unlike the store listing, the profile listing logs not even the key's first five characters.
    for (const QString &line : lines)
        QVERIFY2(!line.contains(QStringLiteral("sk-se")), qPrintable(line));
    QCOMPARE(f.vm->profileFiles().size(), 4);
    // The second profile's file is appended last, tagged with that profile's id and with its
    // filename as its name.
    QCOMPARE(f.vm->profileFiles().last().id, QStringLiteral("file-b"));
    QCOMPARE(f.vm->profileFiles().last().profileId, second.id);
    QCOMPARE(f.vm->profileFiles().last().name, QStringLiteral("file-b.txt"));
    QCOMPARE(f.vm->profileFiles().first().profileId, first.id);
}

void FileListingsTest::profileFiles_unreachableStillSelectsTheProfile()
{
    ServiceFixture f(seed(1));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile first = f.addProfile(QStringLiteral("First"), key);
    // The second profile has an empty key, and the unreachable check still runs first.
    const ApiProfile second = f.addProfile(QStringLiteral("Second"), QString());
    f.select(first);
    f.vm->setIsNetworkReachable(false);
    LogCapture log;
    f.vm->fetchProfileFiles(second.id, false);
    // The selection changes even though nothing is sent.
    QCOMPARE(f.vm->selectedProfileId(), std::optional<QUuid>(second.id));
    QCOMPARE(log.lines().last(), QStringLiteral("DEBUG: Network not reachable, skipping profile files request"));
    QCOMPARE(f.vm->error()->code, -1009);
    // The loading flag is never raised.
    QVERIFY(!f.vm->isLoadingProfileFiles());
    QVERIFY(f.requests().isEmpty());

    // An unknown profile changes nothing, not even the selection.
    const QUuid unknown = QUuid::createUuid();
    log.clear();
    f.vm->fetchProfileFiles(unknown, false);
    // A single debug line names the unknown id.
    QCOMPARE(log.lines(), QStringList(QStringLiteral("DEBUG: No profile found with ID ") + uuidText(unknown)));
    QCOMPARE(f.vm->selectedProfileId(), std::optional<QUuid>(second.id));
}

void FileListingsTest::profileFiles_nextPage()
{
    // The account listing's default page is larger than any seed here, so the next page is asked
    // for with a cursor set by hand.
    ServiceFixture f(seed(3));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    f.vm->fetchProfileFiles(profile.id, false);
    QTRY_VERIFY(!f.vm->isLoadingProfileFiles());
    QCOMPARE(f.vm->profileFiles().size(), 3);
    QVERIFY(!f.vm->hasMoreProfileFiles());
    // With nothing more, the next-page operation does nothing.
    f.vm->loadMoreProfileFiles();
    QVERIFY(!f.vm->isLoadingMoreProfileFiles());

    // A next page asked with a stored cursor appends only files not listed yet.
    f.vm->setCurrentProfileFilePageLastId(QStringLiteral("file-002"));
    f.vm->setHasMoreProfileFiles(true);
    LogCapture log;
    f.vm->loadMoreProfileFiles();
    QVERIFY(f.vm->isLoadingMoreProfileFiles());
    QTRY_VERIFY(!f.vm->isLoadingMoreProfileFiles());
    // The stored cursor is sent as the after query.
    QCOMPARE(f.requests().last().query, QStringLiteral("after=file-002"));
    const QString more = QStringLiteral("DEBUG: Loading more profile files with pagination. Using 'after=file-002'");
    QCOMPARE(lineSlice(log.lines(), more, 2),
             QStringList({more, QStringLiteral("DEBUG: Current profile files count: 3")}));
    // After file-002, the server returns file-001 and file-000, which are both listed already, so
    // nothing is added.
    QVERIFY(log.lines().contains(QStringLiteral("DEBUG: Adding 0 unique profile files out of 2 new files")));
    QCOMPARE(f.vm->profileFiles().size(), 3);
}

namespace {

// A page far longer than the part of it the view model takes in one go.
constexpr int longPage = 4500;

// Account file ids in the order the view model holds them.
QStringList profileFileIds(const ViewModel &vm)
{
    QStringList ids;
    for (const ProfileFile &f : vm.profileFiles())
        ids.append(f.id);
    return ids;
}

// Ids from count-1 down to 0, which is the server's newest-first order; for 3 that gives file-002,
// file-001, file-000.
QStringList newestFirst(int count)
{
    QStringList ids;
    for (int i = count - 1; i >= 0; --i)
        ids.append(QStringLiteral("file-%1").arg(i, 3, 10, QLatin1Char('0')));
    return ids;
}

} // namespace

void FileListingsTest::profileFiles_longPageArrivesInSlicesAndCompletesOnce()
{
    ServiceFixture f(seed(longPage));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    // What the view model shows each time its files change while the one page is applied.
    QList<qsizetype> sizes;
    QList<bool> loading;
    // Records the list size and the loading flag at each change while the page is applied.
    connect(f.vm.get(), &ViewModel::profileFilesChanged, this, [&] {
        sizes.append(f.vm->profileFiles().size());
        loading.append(f.vm->isLoadingProfileFiles());
    });
    QSignalSpy succeeded(f.vm.get(), &ViewModel::listingSucceeded);
    LogCapture log;
    f.vm->fetchProfileFiles(profile.id, false);
    // Drops whatever the call recorded by itself, such as the clearing of the list, so only the
    // changes made from the answer remain.
    sizes.clear();
    loading.clear();
    QTRY_VERIFY(!f.vm->isLoadingProfileFiles());

    // The page came in several steps, each adding to the last, and the flag stayed up until all were in.
    QVERIFY2(sizes.size() >= 3, qPrintable(QString::number(sizes.size())));
    // The sizes never shrink and the first is above zero, so each slice adds to the list and none
    // clears it.
    QVERIFY(std::is_sorted(sizes.cbegin(), sizes.cend()) && sizes.first() > 0);
    QCOMPARE(sizes.last(), longPage);
    QVERIFY(!loading.contains(false));
    // The whole page signals listingSucceeded only once, and writes a single Loaded line for all
    // 4500 files.
    QCOMPARE(succeeded.size(), 1);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Loaded ")),
             QStringList(QStringLiteral("DEBUG: Loaded 4500 profile files. Has more: false")));
    QCOMPARE(profileFileIds(*f.vm), newestFirst(longPage));
    QVERIFY(!f.vm->hasMoreProfileFiles());
    QCOMPARE(f.vm->currentProfileFilePageLastId(), std::optional<QString>(QStringLiteral("file-000")));
    // The count kept for the profile matches the full page.
    QCOMPARE(f.vm->profileFileCount(profile.id), longPage);
}

void FileListingsTest::profileFiles_refreshBetweenSlicesDropsTheRestOfThePage()
{
    ServiceFixture f(seed(longPage));
    QVERIFY2(f.isReady(), qPrintable(f.errorString()));
    const ApiProfile profile = f.addProfile(QStringLiteral("Main"), key);
    f.select(profile);
    // A refresh asked as soon as the first part of the page is shown, before the rest of it is added.
    bool refreshed = false;
    connect(f.vm.get(), &ViewModel::profileFilesChanged, this, [&] {
        if (refreshed || f.vm->profileFiles().isEmpty())
            return;
        refreshed = true;
        // A zero timer defers the refresh to the event loop, so it starts between two slices
        // instead of inside the change signal.
        QTimer::singleShot(0, f.vm.get(), [&] { f.vm->fetchProfileFiles(profile.id, false); });
    });
    QSignalSpy succeeded(f.vm.get(), &ViewModel::listingSucceeded);
    LogCapture log;
    f.vm->fetchProfileFiles(profile.id, false);
    QTRY_VERIFY(refreshed);
    QTRY_VERIFY(!f.vm->isLoadingProfileFiles());
    // Only one listing reports success; the first one, cut short by the refresh, never does.
    QTRY_COMPARE(succeeded.size(), 1);

    // The first answer's remaining files never join the second's: every file once, in the server's order.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Ignoring outdated profile files answer")),
             QStringList(QStringLiteral("DEBUG: Ignoring outdated profile files answer for profile Main")));
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Loaded ")).size(), 1);
    // Every file appears exactly once, in the server's order, with none of the first answer's
    // remaining files mixed in.
    QCOMPARE(profileFileIds(*f.vm), newestFirst(longPage));
}

QTEST_GUILESS_MAIN(FileListingsTest)
#include "filelistings.moc"

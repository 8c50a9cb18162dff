/*
 * Checks the functions that turn decoded service entries into the app's records. They cover
 * conversion of Unix seconds to UTC dates, defaults for missing fields, the metadata map kept on
 * each file, collecting ids of files still being processed, and the identity rules behind equality
 * and hashing. Each test builds an entry by hand, calls one builder and compares fields. The
 * shared fileEntry helper supplies the creation time and store id that the metadata and identity
 * tests depend on.
 */
#include "model/RecordBuilding.h"

#include <QTest>

#include <limits>

namespace {

// createdAt 1699061776 is the instant 2023-11-04 01:36:16 UTC, as the date rows confirm. The
// entry's store is vs_A, the same store that most tests request.
FileData fileEntry(const QString &id)
{
    FileData entry;
    entry.id = id;
    entry.object = QStringLiteral("vector_store.file");
    entry.createdAt = 1699061776;
    entry.vectorStoreId = QStringLiteral("vs_A");
    return entry;
}

QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    // Built in Qt::UTC, so the expected values carry an offset of zero, which the date test also
    // checks.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

} // namespace

class RecordBuildingTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dateFromUnixSeconds_isExactInstant_data();
    void dateFromUnixSeconds_isExactInstant();
    void dateFromUnixSeconds_beyondDateRangeIsInvalid_data();
    void dateFromUnixSeconds_beyondDateRangeIsInvalid();
    void buildVectorStore_takesProfileIdAndName();
    void buildVectorFile_appliesDefaultsAndMetadata_data();
    void buildVectorFile_appliesDefaultsAndMetadata();
    void buildVectorFile_keepsRequestedStoreAndEntryStoreInMetadata();
    void buildVectorFiles_registersInProgressIdsInOrder();
    void buildProfileFile_mapsEveryField();
    void records_equalAndHashById();
};

void RecordBuildingTest::dateFromUnixSeconds_isExactInstant_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("epoch") << qint64(0) << utc(1970, 1, 1, 0, 0, 0);
    QTest::newRow("service time") << qint64(1699061776) << utc(2023, 11, 4, 1, 36, 16);
    // Negative counts lie before the epoch: -1 is the last second of 1969.
    QTest::newRow("one second before epoch") << qint64(-1) << utc(1969, 12, 31, 23, 59, 59);
    // -86400 is one full day, 24 × 3600 seconds, back to midnight at the start of 31 December
    // 1969.
    QTest::newRow("a day before epoch") << qint64(-86400) << utc(1969, 12, 31, 0, 0, 0);
}

void RecordBuildingTest::dateFromUnixSeconds_isExactInstant()
{
    QFETCH(qint64, seconds);
    QFETCH(QDateTime, expected);
    const QDateTime date = dateFromUnixSeconds(seconds);
    // QDateTime equality compares instants only. The round trip to seconds and the zero offset
    // together pin the result to UTC.
    QCOMPARE(date, expected);
    QCOMPARE(date.toSecsSinceEpoch(), seconds);
    QCOMPARE(date.offsetFromUtc(), 0);
}

void RecordBuildingTest::dateFromUnixSeconds_beyondDateRangeIsInvalid_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("largest") << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min();
}

void RecordBuildingTest::dateFromUnixSeconds_beyondDateRangeIsInvalid()
{
    // Any 64-bit count is accepted by the reader; one whose milliseconds do not fit in 64 bits has no
    // date, and must not overflow on the way.
    QFETCH(qint64, seconds);
    QVERIFY(!dateFromUnixSeconds(seconds).isValid());
}

void RecordBuildingTest::buildVectorStore_takesProfileIdAndName()
{
    StoreData entry;
    entry.id = QStringLiteral("vs_1");
    entry.object = QStringLiteral("vector_store");
    entry.createdAt = 0;
    entry.name = QStringLiteral("Docs");
    entry.usageBytes = 99;
    entry.status = QStringLiteral("completed");
    // With these counts, fileCount must come out as 10.
    entry.fileCounts = FileCounts{1, 2, 3, 4, 10};
    // The store takes its profile id and name from this profile; the empty base URL plays no part.
    const ApiProfile profile = ApiProfile::create(QStringLiteral("Work"), QStringLiteral("sk-x"), QString());

    const VectorStore store = buildVectorStore(entry, profile);
    QCOMPARE(store.id, QStringLiteral("vs_1"));
    QCOMPARE(store.name, QStringLiteral("Docs"));
    // createdAt 0 becomes the epoch.
    QCOMPARE(store.createdAt, utc(1970, 1, 1, 0, 0, 0));
    QCOMPARE(store.profileId, profile.id);
    QCOMPARE(store.profileName, QStringLiteral("Work"));
    QCOMPARE(store.usageBytes, qint64(99));
    QCOMPARE(store.fileCount, std::optional<qint64>(10));
    // With no counts at all, fileCount is nullopt rather than zero.
    entry.fileCounts.reset();
    QCOMPARE(buildVectorStore(entry, profile).fileCount, std::nullopt);
}

void RecordBuildingTest::buildVectorFile_appliesDefaultsAndMetadata_data()
{
    QTest::addColumn<std::optional<QString>>("status");
    QTest::addColumn<std::optional<qint64>>("usageBytes");
    QTest::addColumn<std::optional<QString>>("processingState");
    QTest::addColumn<QString>("expectedStatus");
    QTest::addColumn<qint64>("expectedUsage");
    QTest::addColumn<bool>("inProgress");

    const std::optional<QString> none;
    const auto text = [](const char *s) { return std::optional<QString>(QString::fromLatin1(s)); };
    // A missing status becomes "unknown" and missing usage becomes 0.
    QTest::newRow("no status, no usage") << none << std::optional<qint64>() << none << QStringLiteral("unknown")
                                         << qint64(0) << false;
    QTest::newRow("completed") << text("completed") << std::optional<qint64>(500) << none << QStringLiteral("completed")
                               << qint64(500) << false;
    // An in-progress file with a processing state gets processing_state added to its metadata.
    QTest::newRow("in_progress") << text("in_progress") << std::optional<qint64>(0) << text("chunking")
                                 << QStringLiteral("in_progress") << qint64(0) << true;
    QTest::newRow("chunks_queued") << text("chunks_queued") << std::optional<qint64>() << none
                                   << QStringLiteral("chunks_queued") << qint64(0) << true;
    // Status is matched case-insensitively for progress, but the original text is kept as the
    // status.
    QTest::newRow("case differs, text kept")
        << text("In_Progress") << std::optional<qint64>() << none << QStringLiteral("In_Progress") << qint64(0) << true;
    QTest::newRow("CHUNKS_QUEUED") << text("CHUNKS_QUEUED") << std::optional<qint64>() << none
                                   << QStringLiteral("CHUNKS_QUEUED") << qint64(0) << true;
    QTest::newRow("failed") << text("failed") << std::optional<qint64>() << none << QStringLiteral("failed")
                            << qint64(0) << false;
    // A space instead of the underscore doesn't match, so the file isn't marked as in progress.
    QTest::newRow("near miss") << text("in progress") << std::optional<qint64>() << none
                               << QStringLiteral("in progress") << qint64(0) << false;
}

void RecordBuildingTest::buildVectorFile_appliesDefaultsAndMetadata()
{
    QFETCH(std::optional<QString>, status);
    QFETCH(std::optional<qint64>, usageBytes);
    QFETCH(std::optional<QString>, processingState);
    QFETCH(QString, expectedStatus);
    QFETCH(qint64, expectedUsage);
    QFETCH(bool, inProgress);

    FileData entry = fileEntry(QStringLiteral("file-1"));
    entry.status = status;
    entry.usageBytes = usageBytes;
    entry.processingState = processingState;
    entry.lastError = QStringLiteral("kept");
    entry.batchId = QStringLiteral("dropped");
    entry.chunkingStrategy = QJsonObject{{QStringLiteral("type"), QStringLiteral("auto")}};

    // The flag starts opposite to the expected result, so the check proves the builder writes it
    // both ways, false as well as true.
    bool registered = !inProgress;
    const VectorFile file = buildVectorFile(entry, QStringLiteral("vs_A"), &registered);
    QCOMPARE(registered, inProgress);
    QCOMPARE(file.id, QStringLiteral("file-1"));
    // The name comes out equal to the id.
    QCOMPARE(file.name, QStringLiteral("file-1"));
    QCOMPARE(file.status, expectedStatus);
    QCOMPARE(file.usageBytes, expectedUsage);
    // lastError and chunkingStrategy carry over, and no attributes are produced.
    QCOMPARE(file.lastError, QStringLiteral("kept"));
    QCOMPARE(file.chunkingStrategy.value(QStringLiteral("type")).toString(), QStringLiteral("auto"));
    QVERIFY(file.attributes.isEmpty());
    QCOMPARE(file.createdAt, utc(2023, 11, 4, 1, 36, 16));

    // Metadata holds exactly these five keys, plus processing_state when present. batchId gets no
    // key. Status and usage use their defaulted values, so the empty row stores "unknown" and 0.
    QMap<QString, MetadataValue> expected{
        {QStringLiteral("created_at"), MetadataValue(utc(2023, 11, 4, 1, 36, 16))},
        {QStringLiteral("object"), MetadataValue(QStringLiteral("vector_store.file"))},
        {QStringLiteral("vector_store_id"), MetadataValue(QStringLiteral("vs_A"))},
        {QStringLiteral("status"), MetadataValue(expectedStatus)},
        {QStringLiteral("usage_bytes"), MetadataValue(expectedUsage)},
    };
    if (processingState)
        expected.insert(QStringLiteral("processing_state"), MetadataValue(*processingState));
    // Keys are compared first, so a mismatch shows which key differs, before the values are
    // compared.
    QCOMPARE(file.metadata.keys(), expected.keys());
    QVERIFY(file.metadata == expected);
}

void RecordBuildingTest::buildVectorFile_keepsRequestedStoreAndEntryStoreInMetadata()
{
    FileData entry = fileEntry(QStringLiteral("file-2"));
    entry.vectorStoreId = QStringLiteral("vs_B");
    // storeId takes the requested store, vs_A, while the metadata's vector_store_id keeps the
    // entry's own store, vs_B.
    const VectorFile file = buildVectorFile(entry, QStringLiteral("vs_A"));
    QCOMPARE(file.storeId, QStringLiteral("vs_A"));
    QVERIFY(file.metadata.value(QStringLiteral("vector_store_id")) == MetadataValue(QStringLiteral("vs_B")));
}

void RecordBuildingTest::buildVectorFiles_registersInProgressIdsInOrder()
{
    QList<FileData> entries;
    // An empty string leaves status unset, which gives the "unknown" default.
    for (const char *status : {"completed", "in_progress", "Chunks_Queued", "", "failed"}) {
        FileData entry = fileEntry(QStringLiteral("file-%1").arg(entries.size()));
        if (*status)
            entry.status = QString::fromLatin1(status);
        entries.append(entry);
    }
    // The set is added to, not cleared: an id already in it stays.
    QSet<QString> inProgress{QStringLiteral("kept from before")};
    const QList<VectorFile> files = buildVectorFiles(entries, QStringLiteral("vs_A"), &inProgress);

    QCOMPARE(files.size(), 5);
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(files.at(i).id, entries.at(i).id);
    QCOMPARE(files.at(3).status, QStringLiteral("unknown"));
    // file-1 and file-2, with statuses in_progress and Chunks_Queued, are added; the completed,
    // unset and failed entries are not. Output order matches input order.
    QCOMPARE(inProgress,
             (QSet<QString>{QStringLiteral("kept from before"), QStringLiteral("file-1"), QStringLiteral("file-2")}));
}

void RecordBuildingTest::buildProfileFile_mapsEveryField()
{
    ProfileFileData entry;
    entry.id = QStringLiteral("file-abc123");
    entry.object = QStringLiteral("file");
    entry.filename = QStringLiteral("salesOverview.pdf");
    entry.purpose = QStringLiteral("assistants");
    entry.bytes = 120000;
    // -3600 is one hour before the epoch, 23:00 on 31 December 1969 UTC.
    entry.createdAt = -3600;
    const QUuid profileId = QUuid::createUuid();

    const ProfileFile file = buildProfileFile(entry, profileId);
    QCOMPARE(file.id, QStringLiteral("file-abc123"));
    QCOMPARE(file.name, QStringLiteral("salesOverview.pdf"));
    QCOMPARE(file.purpose, QStringLiteral("assistants"));
    QCOMPARE(file.objectType, QStringLiteral("file"));
    QCOMPARE(file.bytes, 120000);
    QCOMPARE(file.createdAt, utc(1969, 12, 31, 23, 0, 0));
    QCOMPARE(file.profileId, profileId);
}

void RecordBuildingTest::records_equalAndHashById()
{
    const ApiProfile a = ApiProfile::create(QStringLiteral("A"), QStringLiteral("key-1"), QString());
    ApiProfile sameId = a;
    sameId.apiKey = QStringLiteral("key-2");
    sameId.name = QStringLiteral("other");
    QVERIFY(a == sameId);
    // Profiles compare by id alone. Changing key and name keeps them equal, while two creates with
    // the same fields get different ids and differ.
    QVERIFY(!(a == ApiProfile::create(QStringLiteral("A"), QStringLiteral("key-1"), QString())));

    StoreData entry;
    entry.id = QStringLiteral("vs_shared");
    entry.name = QStringLiteral("Shared");
    const VectorStore viaA = buildVectorStore(entry, a);
    const VectorStore viaB =
        buildVectorStore(entry, ApiProfile::create(QStringLiteral("B"), QStringLiteral("key-3"), QString()));
    QVERIFY(viaA.profileId != viaB.profileId);
    // Vector stores match by id alone, even across profiles, and hash alike under seed 7, so a set
    // keeps only one.
    QVERIFY(viaA == viaB);
    QCOMPARE(qHash(viaA, 7), qHash(viaB, 7));
    QCOMPARE(QSet<VectorStore>({viaA, viaB}).size(), 1);

    const VectorFile one = buildVectorFile(fileEntry(QStringLiteral("f")), QStringLiteral("vs_1"));
    const VectorFile two = buildVectorFile(fileEntry(QStringLiteral("f")), QStringLiteral("vs_2"));
    // Files are equal and hash alike by id even when requested for different stores; a different
    // id breaks equality.
    QVERIFY(one == two);
    QCOMPARE(qHash(one), qHash(two));
    QVERIFY(!(one == buildVectorFile(fileEntry(QStringLiteral("g")), QStringLiteral("vs_1"))));
}

// Creates a QCoreApplication and runs each private slot as a test.
QTEST_GUILESS_MAIN(RecordBuildingTest)
#include "recordbuilding.moc"

/*
 * Checks how the optional details of a vector store, namely file counts, last activity, expiry
 * policy, expiry time and metadata, are read both from a store listing and from a single store
 * object, then built into a VectorStore. Each row lists the expected values and, when one member
 * has the wrong shape, the key path that must be dropped. The rest of the store must still be
 * read, and LogCapture must show exactly one DEBUG line naming that path. A file_counts object
 * that lacks one of its counters instead makes the whole decode fail.
 */
#include "LogCapture.h"
#include "model/RecordBuilding.h"
#include "model/ResponseFormats.h"
#include "model/StoreAnswers.h"

#include <QTest>

namespace {

// A store object with the members a sidebar row needs, followed by the detail members given as JSON text.
QByteArray storeObject(const QByteArray &detailMembers)
{
    // The fixed members let every row check id, status, usage and creation time; the comma is
    // added only when detail members are given, so the "missing" row is still valid JSON.
    return R"({"id":"vs_1","object":"vector_store","created_at":1700000000,"name":"Docs","usage_bytes":2048,)"
           R"("status":"completed")" +
           (detailMembers.isEmpty() ? QByteArray() : "," + detailMembers) + "}";
}

QDateTime utcSeconds(qint64 seconds)
{
    // Expected timestamps are built in UTC from epoch seconds, the same form as created_at and the
    // other time members.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

class StoreDetailsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storeDetails_readFromListingAndStoreObject_data();
    void storeDetails_readFromListingAndStoreObject();
    void storeDetails_countsWithoutAMember_rejectTheObject();
};

void StoreDetailsTest::storeDetails_readFromListingAndStoreObject_data()
{
    QTest::addColumn<QByteArray>("members");
    // Counts in_progress, completed, failed, cancelled, total; empty when none.
    QTest::addColumn<QList<qint64>>("counts");
    QTest::addColumn<QDateTime>("lastActiveAt");
    QTest::addColumn<qint64>("expiryDays"); // -1: no expiry
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QDateTime>("expiresAt");
    QTest::addColumn<QStringList>("metadata"); // "key=value", in key order
    // The key path the one DEBUG line names as left out; empty when nothing was left out.
    QTest::addColumn<QString>("leftOut");

    // A default QDateTime is invalid; it is the expected value for a time that is absent, null or
    // dropped.
    const QDateTime none;
    QTest::newRow("full object")
        << QByteArray(R"("file_counts":{"in_progress":1,"completed":5,"failed":2,"cancelled":1,"total":9},)"
                      R"("last_active_at":1700000500,"expires_after":{"anchor":"last_active_at","days":7},)"
                      R"("expires_at":1700605300,"metadata":{"team":"docs","owner":"ana"})")
        << QList<qint64>{1, 5, 2, 1, 9} << utcSeconds(1700000500) << qint64(7) << QStringLiteral("last_active_at")
        << utcSeconds(1700605300) << QStringList{QStringLiteral("owner=ana"), QStringLiteral("team=docs")} << QString();
    // Members that are null are treated like members that are absent: no details and no DEBUG
    // line, because null counts as no value rather than a problem.
    QTest::newRow("nulls") << QByteArray(R"("file_counts":null,"last_active_at":null,"expires_after":null,)"
                                         R"("expires_at":null,"metadata":null)")
                           << QList<qint64>() << none << qint64(-1) << QString() << none << QStringList() << QString();
    QTest::newRow("missing") << QByteArray() << QList<qint64>() << none << qint64(-1) << QString() << none
                             << QStringList() << QString();
    QTest::newRow("empty metadata") << QByteArray(R"("metadata":{})") << QList<qint64>() << none << qint64(-1)
                                    << QString() << none << QStringList() << QString();
    // Only the ill-typed member is dropped; expires_at from the same object is still read.
    QTest::newRow("last_active_at a string")
        << QByteArray(R"("last_active_at":"yesterday","expires_at":1700605300)") << QList<qint64>() << none
        << qint64(-1) << QString() << utcSeconds(1700605300) << QStringList() << QStringLiteral("last_active_at");
    // A fractional number is not accepted as epoch seconds, so expires_at is dropped while
    // last_active_at survives.
    QTest::newRow("expires_at with a fraction")
        << QByteArray(R"("expires_at":1.5,"last_active_at":1700000500)") << QList<qint64>() << utcSeconds(1700000500)
        << qint64(-1) << QString() << none << QStringList() << QStringLiteral("expires_at");
    QTest::newRow("expires_after a number")
        << QByteArray(R"("expires_after":7)") << QList<qint64>() << none << qint64(-1) << QString() << none
        << QStringList() << QStringLiteral("expires_after");
    // A wrongly typed member nested inside expires_after drops the whole expiry, and the log names
    // the nested path expires_after.days.
    QTest::newRow("expiry days a string")
        << QByteArray(R"("expires_after":{"anchor":"last_active_at","days":"7"})") << QList<qint64>() << none
        << qint64(-1) << QString() << none << QStringList() << QStringLiteral("expires_after.days");
    // The anchor is optional: days are kept and the anchor stays empty, with nothing logged.
    QTest::newRow("expiry without anchor") << QByteArray(R"("expires_after":{"days":30})") << QList<qint64>() << none
                                           << qint64(30) << QString() << none << QStringList() << QString();
    QTest::newRow("file_counts an array")
        << QByteArray(R"("file_counts":[1,2],"metadata":{"a":"b"})") << QList<qint64>() << none << qint64(-1)
        << QString() << none << QStringList{QStringLiteral("a=b")} << QStringLiteral("file_counts");
    QTest::newRow("metadata an array") << QByteArray(R"("metadata":["a"])") << QList<qint64>() << none << qint64(-1)
                                       << QString() << none << QStringList() << QStringLiteral("metadata");
    // Inside metadata, only the entry whose value is not a string is dropped, and its path is
    // metadata.size.
    QTest::newRow("metadata value a number")
        << QByteArray(R"("metadata":{"kept":"yes","size":3})") << QList<qint64>() << none << qint64(-1) << QString()
        << none << QStringList{QStringLiteral("kept=yes")} << QStringLiteral("metadata.size");
}

void StoreDetailsTest::storeDetails_readFromListingAndStoreObject()
{
    QFETCH(QByteArray, members);
    QFETCH(QList<qint64>, counts);
    QFETCH(QDateTime, lastActiveAt);
    QFETCH(qint64, expiryDays);
    QFETCH(QString, anchor);
    QFETCH(QDateTime, expiresAt);
    QFETCH(QStringList, metadata);
    QFETCH(QString, leftOut);

    const ApiProfile profile = ApiProfile::create(QStringLiteral("Work"), QStringLiteral("sk-x"), QString());
    // The same store read as a listing entry and as the answer of one store's route.
    for (const bool listed : {true, false}) {
        // In a listing the store is the first element of data, so the logged path gains the
        // data[0]. prefix, as in data[0].expires_at.
        const QString path = listed ? QStringLiteral("data[0].") + leftOut : leftOut;
        // A new capture on each pass means each pass sees only the lines logged by its own decode
        // and build.
        LogCapture log;
        StoreData entry;
        if (listed) {
            const auto page = decodeVectorStoresResponse(R"({"object":"list","has_more":false,"data":[)" +
                                                         storeObject(members) + "]}");
            QVERIFY2(page.ok(), qPrintable(page.error().description));
            QCOMPARE(page->data.size(), 1);
            entry = page->data.first();
        } else {
            const auto single = decodeStoreObject(storeObject(members));
            QVERIFY2(single.ok(), qPrintable(single.error().description));
            entry = single.value();
        }
        const VectorStore store = buildVectorStore(entry, profile);
        QCOMPARE(store.id, QStringLiteral("vs_1"));
        QCOMPARE(store.status, QStringLiteral("completed"));
        QCOMPARE(store.usageBytes, qint64(2048));
        QCOMPARE(store.createdAt, utcSeconds(1700000000));
        QCOMPARE(store.fileCounts.has_value(), !counts.isEmpty());
        if (store.fileCounts) {
            const FileCounts &c = *store.fileCounts;
            QCOMPARE((QList<qint64>{c.inProgress, c.completed, c.failed, c.cancelled, c.total}), counts);
            // The single file count shown for a store must equal the total counter.
            QCOMPARE(store.fileCount, std::optional<qint64>(counts.last()));
        }
        QCOMPARE(store.lastActiveAt, lastActiveAt);
        QCOMPARE(store.expiresAfter.has_value(), expiryDays >= 0);
        if (store.expiresAfter) {
            QCOMPARE(store.expiresAfter->days, expiryDays);
            QCOMPARE(store.expiresAfter->anchor, anchor);
        }
        QCOMPARE(store.expiresAt, expiresAt);
        QStringList shownMetadata;
        for (auto it = store.metadata.constBegin(); it != store.metadata.constEnd(); ++it)
            shownMetadata.append(it.key() + QLatin1Char('=') + it.value());
        QCOMPARE(shownMetadata, metadata);

        // Only DEBUG lines are checked: none when nothing was dropped, otherwise one line whose
        // start names the full key path and whose end says the value was left out, with the detail
        // between them unchecked.
        const QStringList lines = log.linesStartingWith(QStringLiteral("DEBUG: "));
        if (leftOut.isEmpty()) {
            QCOMPARE(lines, QStringList());
        } else {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith(
                         QStringLiteral("DEBUG: Answer read in part, 1 problem repaired: Key '%1': ").arg(path)),
                     qPrintable(lines.first()));
            QVERIFY2(lines.first().endsWith(QStringLiteral(", left out")), qPrintable(lines.first()));
        }
    }
}

// A missing counter is not repaired by dropping file_counts; both decoders fail and report the
// required key, with the data[0] prefix in the listing.
void StoreDetailsTest::storeDetails_countsWithoutAMember_rejectTheObject()
{
    // Counts are all or nothing: a total without its parts would show numbers that do not add up.
    const QByteArray members = R"("file_counts":{"in_progress":0,"completed":1,"failed":0,"total":1})";
    const auto single = decodeStoreObject(storeObject(members));
    QVERIFY(!single.ok());
    QCOMPARE(single.error().description, QStringLiteral("Key 'file_counts.cancelled': required key is missing"));
    const auto page =
        decodeVectorStoresResponse(R"({"object":"list","has_more":false,"data":[)" + storeObject(members) + "]}");
    QVERIFY(!page.ok());
    QCOMPARE(page.error().description, QStringLiteral("Key 'data[0].file_counts.cancelled': required key is missing"));
}

QTEST_GUILESS_MAIN(StoreDetailsTest)
#include "storedetails.moc"
